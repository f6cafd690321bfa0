// Arrays with explicit bounds, one or two dimensions.
//
// Elements are stored first-index-fastest, so growing the last dimension
// (the only growth the system uses: "grow the second index keeping its
// contents") appends storage and keeps every element where it was.
//
// Sizes are computed in 64 bits and held under kMaxElements, both per
// dimension and in total: bounds such as [-2147483648, 2147483647] would
// otherwise overflow the count (and then index outside the storage) or ask
// for more memory than any caller of the system needs.  Such an array fails
// with "Out of memory" (7) before any storage is taken.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/values/index_range.h"
#include "foundation/values/variant.h"

namespace talvo {

class SafeArray {
 public:
  // Largest number of elements of an array and of any one of its dimensions.
  static constexpr int64_t kMaxElements = int64_t{1} << 24;

  // Elements that bounds lower..upper hold (0 when upper < lower), in 64 bits.
  static int64_t CountOf(int32_t lower, int32_t upper) {
    return upper >= lower ? int64_t{upper} - lower + 1 : 0;
  }

  // An array with no elements: one dimension, bounds 0 to -1.
  SafeArray() : SafeArray(0, -1) {}
  SafeArray(int32_t lower, int32_t upper);
  SafeArray(int32_t lower1, int32_t upper1, int32_t lower2, int32_t upper2);

  // A one-dimensional array of the given values starting at `lower`.
  static SafeArray FromList(VariantList values, int32_t lower = 0);

  int Dimensions() const { return dimensions_; }
  int32_t LBound(int dimension = 1) const;
  int32_t UBound(int dimension = 1) const;
  // Number of elements in a dimension (0 for an empty array).
  int32_t Length(int dimension = 1) const;
  // The indexes of a dimension, for loops that must not overflow at the
  // upper bound: `for (int32_t i : array.Indexes(2))`.
  IndexRange Indexes(int dimension = 1) const;
  size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  // Bounds-checked access; fails with "Subscript out of range".
  Variant& At(int32_t index);
  const Variant& At(int32_t index) const;
  Variant& At(int32_t index1, int32_t index2);
  const Variant& At(int32_t index1, int32_t index2) const;

  // Changes the upper bound of the last dimension keeping the contents
  // (elements past a lower new bound are dropped).
  void RedimPreserve(int32_t new_upper);

  // Elements in storage order (first index fastest).
  const std::vector<Variant>& elements() const { return data_; }

  bool operator==(const SafeArray& other) const;

 private:
  struct Bound {
    int32_t lower;
    int32_t upper;
    int32_t length() const { return static_cast<int32_t>(CountOf(lower, upper)); }
  };
  // Bounds without storage yet, for FromList.
  struct Unallocated {};
  SafeArray(Unallocated, int32_t lower, int32_t upper)
      : bounds_{{{lower, upper}}}, dimensions_(1) {}
  // Takes the storage the bounds need, refusing sizes above kMaxElements.
  void Allocate();
  size_t Offset(int32_t index) const;
  size_t Offset(int32_t index1, int32_t index2) const;

  // Held in place: arrays are built per row of a result, and a second
  // allocation per array would cost as much as its values.
  std::array<Bound, 2> bounds_{};
  int dimensions_ = 1;
  std::vector<Variant> data_;
};

}  // namespace talvo
