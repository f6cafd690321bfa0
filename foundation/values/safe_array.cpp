#include "foundation/values/safe_array.h"

#include <string>

#include "foundation/errors/failure.h"

namespace talvo {
namespace {
[[noreturn]] void OutOfRange() {
  Raise(err::kSubscriptOutOfRange, "Subscript out of range");
}
}  // namespace

SafeArray::SafeArray(int32_t lower, int32_t upper) : bounds_{{lower, upper}} {
  data_.resize(static_cast<size_t>(bounds_[0].length()));
}

SafeArray::SafeArray(int32_t lower1, int32_t upper1, int32_t lower2, int32_t upper2)
    : bounds_{{lower1, upper1}, {lower2, upper2}} {
  data_.resize(static_cast<size_t>(bounds_[0].length()) * static_cast<size_t>(bounds_[1].length()));
}

SafeArray SafeArray::FromList(VariantList values, int32_t lower) {
  SafeArray array(lower, lower + static_cast<int32_t>(values.size()) - 1);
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

size_t SafeArray::Offset(int32_t index) const {
  if (Dimensions() != 1) OutOfRange();
  const Bound& b = bounds_[0];
  if (index < b.lower || index > b.upper) OutOfRange();
  return static_cast<size_t>(index - b.lower);
}

size_t SafeArray::Offset(int32_t index1, int32_t index2) const {
  if (Dimensions() != 2) OutOfRange();
  const Bound& b1 = bounds_[0];
  const Bound& b2 = bounds_[1];
  if (index1 < b1.lower || index1 > b1.upper || index2 < b2.lower || index2 > b2.upper) {
    OutOfRange();
  }
  return static_cast<size_t>(index2 - b2.lower) * static_cast<size_t>(b1.length()) +
         static_cast<size_t>(index1 - b1.lower);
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

void SafeArray::RedimPreserve(int32_t new_upper) {
  Bound& last = bounds_.back();
  if (new_upper < last.lower - 1) OutOfRange();
  last.upper = new_upper;
  size_t inner = 1;
  for (size_t d = 0; d + 1 < bounds_.size(); ++d) inner *= static_cast<size_t>(bounds_[d].length());
  data_.resize(inner * static_cast<size_t>(last.length()));
}

bool SafeArray::operator==(const SafeArray& other) const {
  if (Dimensions() != other.Dimensions()) return false;
  for (size_t d = 0; d < bounds_.size(); ++d) {
    if (bounds_[d].lower != other.bounds_[d].lower || bounds_[d].upper != other.bounds_[d].upper)
      return false;
  }
  for (size_t i = 0; i < data_.size(); ++i) {
    if (!data_[i].StrictEquals(other.data_[i])) return false;
  }
  return true;
}

}  // namespace talvo
