// Arrays with explicit bounds, one or two dimensions.
//
// Elements are stored first-index-fastest, so growing the last dimension
// (the only growth the system uses: "grow the second index keeping its
// contents") appends storage and keeps every element where it was.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/values/variant.h"

namespace talvo {

class SafeArray {
 public:
  // An array with no elements: one dimension, bounds 0 to -1.
  SafeArray() : SafeArray(0, -1) {}
  SafeArray(int32_t lower, int32_t upper);
  SafeArray(int32_t lower1, int32_t upper1, int32_t lower2, int32_t upper2);

  // A one-dimensional array of the given values starting at `lower`.
  static SafeArray FromList(VariantList values, int32_t lower = 0);

  int Dimensions() const { return static_cast<int>(bounds_.size()); }
  int32_t LBound(int dimension = 1) const;
  int32_t UBound(int dimension = 1) const;
  // Number of elements in a dimension (0 for an empty array).
  int32_t Length(int dimension = 1) const;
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
    int32_t length() const { return upper >= lower ? upper - lower + 1 : 0; }
  };
  size_t Offset(int32_t index) const;
  size_t Offset(int32_t index1, int32_t index2) const;

  std::vector<Bound> bounds_;
  std::vector<Variant> data_;
};

}  // namespace talvo
