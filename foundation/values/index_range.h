// The indexes of one array dimension, lower to upper inclusive.
//
// A loop written as `for (int32_t i = lower; i <= upper; ++i)` never ends
// well when upper is 2147483647: the increment wraps to the lowest value and
// the next access fails with "Subscript out of range".  The range counts in
// 64 bits and hands out 32-bit indexes, so every index of a dimension is
// visited exactly once whatever its bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace talvo {

class IndexRange {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = int32_t;

    Iterator() = default;
    explicit Iterator(int64_t index) : index_(index) {}
    int32_t operator*() const { return static_cast<int32_t>(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    int64_t index_ = 0;
  };

  // Empty when upper < lower.
  IndexRange(int32_t lower, int32_t upper)
      : lower_(lower), end_(upper >= lower ? int64_t{upper} + 1 : int64_t{lower}) {}

  Iterator begin() const { return Iterator(lower_); }
  Iterator end() const { return Iterator(end_); }
  int64_t size() const { return end_ - lower_; }
  bool empty() const { return end_ == lower_; }

 private:
  int64_t lower_;
  int64_t end_;
};

}  // namespace talvo
