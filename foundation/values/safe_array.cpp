/*
 * Implements bounds-checked arrays of one or two dimensions over a flat vector. The constructors
 * record bounds, and Allocate then sizes the storage. Offset checks indexes and maps them to a
 * vector position; every At overload goes through it. All size arithmetic is done in 64 bits and
 * capped at kMaxElements.
 */
#include "foundation/values/safe_array.h"

#include <cstdint>
#include <limits>
#include <string>

#include "foundation/errors/failure.h"

namespace talvo {
namespace {
[[noreturn]] void OutOfRange() {
  Raise(err::kSubscriptOutOfRange, "Subscript out of range");
}

[[noreturn]] void TooLarge(int64_t count) {
  Raise(err::kOutOfMemory, "Out of memory: an array of " + std::to_string(count) +
                               " elements is larger than the limit of " +
                               std::to_string(SafeArray::kMaxElements));
}
}  // namespace

// Each dimension is checked before multiplying, so the product of two counts of at most 2^24 fits
// in 64 bits. Bounds 1..5000 by 1..5000 give 25,000,000, above 16,777,216, and fail before any
// storage is resized.
void SafeArray::Allocate() {
  int64_t total = 1;
  for (int d = 0; d < dimensions_; ++d) {
    const Bound& b = bounds_[static_cast<size_t>(d)];
    const int64_t count = CountOf(b.lower, b.upper);
    if (count > kMaxElements) TooLarge(count);
    total *= count;  // at most 2^48: no overflow
  }
  if (total > kMaxElements) TooLarge(total);
  data_.resize(static_cast<size_t>(total));
}

SafeArray::SafeArray(int32_t lower, int32_t upper) : bounds_{{{lower, upper}}}, dimensions_(1) {
  Allocate();
}

SafeArray::SafeArray(int32_t lower1, int32_t upper1, int32_t lower2, int32_t upper2)
    : bounds_{{{lower1, upper1}, {lower2, upper2}}}, dimensions_(2) {
  Allocate();
}

// Example: 3 values at lower 2147483646 would end at 2147483648, which no int32 holds, so the call
// fails with Subscript out of range.
SafeArray SafeArray::FromList(VariantList values, int32_t lower) {
  const int64_t count = static_cast<int64_t>(values.size());
  if (count > kMaxElements) TooLarge(count);
  // The last index must itself be a 32-bit index.
  if (int64_t{lower} + count - 1 > std::numeric_limits<int32_t>::max()) OutOfRange();
  // Allocate is skipped because the moved-in vector already has the right size.
  SafeArray array(Unallocated{}, lower, static_cast<int32_t>(int64_t{lower} + count - 1));
  array.data_ = std::move(values);
  return array;
}

int32_t SafeArray::LBound(int dimension) const {
  if (dimension < 1 || dimension > Dimensions()) OutOfRange();
  return bounds_[static_cast<size_t>(dimension - 1)].lower;
}

int32_t SafeArray::UBound(int dimension) const {
  if (dimension < 1 || dimension > Dimensions()) OutOfRange();
  return bounds_[static_cast<size_t>(dimension - 1)].upper;
}

int32_t SafeArray::Length(int dimension) const {
  if (dimension < 1 || dimension > Dimensions()) OutOfRange();
  return bounds_[static_cast<size_t>(dimension - 1)].length();
}

IndexRange SafeArray::Indexes(int dimension) const {
  return IndexRange(LBound(dimension), UBound(dimension));
}

size_t SafeArray::Offset(int32_t index) const {
  if (Dimensions() != 1) OutOfRange();
  const Bound& b = bounds_[0];
  if (index < b.lower || index > b.upper) OutOfRange();
  // Done in 64 bits because index minus lower can exceed the int32 range when lower is negative.
  return static_cast<size_t>(int64_t{index} - b.lower);
}

size_t SafeArray::Offset(int32_t index1, int32_t index2) const {
  if (Dimensions() != 2) OutOfRange();
  const Bound& b1 = bounds_[0];
  const Bound& b2 = bounds_[1];
  if (index1 < b1.lower || index1 > b1.upper || index2 < b2.lower || index2 > b2.upper) {
    OutOfRange();
  }
  // First index fastest: with bounds 0..2 and 0..1, element (1,1) sits at 1*3 + 1 = 4.
  return static_cast<size_t>(int64_t{index2} - b2.lower) * static_cast<size_t>(b1.length()) +
         static_cast<size_t>(int64_t{index1} - b1.lower);
}

Variant& SafeArray::At(int32_t index) {
  return data_[Offset(index)];
}
const Variant& SafeArray::At(int32_t index) const {
  return data_[Offset(index)];
}
Variant& SafeArray::At(int32_t i, int32_t j) {
  return data_[Offset(i, j)];
}
const Variant& SafeArray::At(int32_t i, int32_t j) const {
  return data_[Offset(i, j)];
}

// A new upper of lower - 1 empties the last dimension, and anything lower fails. If Allocate
// throws, the old bound is restored so the bounds keep matching the storage.
void SafeArray::RedimPreserve(int32_t new_upper) {
  Bound& last = bounds_[static_cast<size_t>(dimensions_ - 1)];
  if (int64_t{new_upper} < int64_t{last.lower} - 1) OutOfRange();
  const int32_t old_upper = last.upper;
  last.upper = new_upper;
  try {
    Allocate();  // first index fastest: growing the last dimension appends
  } catch (...) {
    last.upper = old_upper;
    throw;
  }
}

// Arrays with equal elements but different bounds are unequal. Equal bounds imply equal storage
// sizes, so elements are compared pairwise.
bool SafeArray::operator==(const SafeArray& other) const {
  if (Dimensions() != other.Dimensions()) return false;
  for (size_t d = 0; d < static_cast<size_t>(dimensions_); ++d) {
    if (bounds_[d].lower != other.bounds_[d].lower || bounds_[d].upper != other.bounds_[d].upper)
      return false;
  }
  for (size_t i = 0; i < data_.size(); ++i) {
    if (!data_[i].StrictEquals(other.data_[i])) return false;
  }
  return true;
}

}  // namespace talvo
