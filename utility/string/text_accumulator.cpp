/*
 * Collects text pieces in a vector of slots that grows in steps of 50, and joins the first count_
 * slots when Value is read. Reset returns the accumulator to the fresh state the constructor sets
 * up.
 */
#include "utility/string/text_accumulator.h"

namespace talvo::utility {

void TextAccumulator::Initialise() {
  count_ = 0;
  growth_step_ = kGrowthStep;
  // A fresh accumulator has slots 0 to 50.
  slots_.assign(static_cast<size_t>(kGrowthStep) + 1, std::string());
}

std::string TextAccumulator::Value() {
  return Guard("TalvoUtility.String.Value", [&] {
    size_t length = 0;
    // A first pass sums the lengths so the joined text is reserved once, and the second pass
    // appends without reallocating.
    for (int32_t i = 0; i < count_; ++i) length += slots_[static_cast<size_t>(i)].size();
    std::string joined;
    joined.reserve(length);
    for (int32_t i = 0; i < count_; ++i) joined += slots_[static_cast<size_t>(i)];
    return joined;
  });
}

void TextAccumulator::Add(const std::string& value) {
  Guard("TalvoUtility.String.Add", [&] {
    // Slots run from 0 to upper_slot, and the vector grows only when all of them are filled. After
    // 51 adds, count_ is 51, which is above upper slot 50, so the vector is resized to 101 slots,
    // 0 to 100.
    if (count_ > upper_slot()) {
      slots_.resize(static_cast<size_t>(upper_slot() + growth_step_) + 1);
    }
    slots_[static_cast<size_t>(count_)] = value;
    ++count_;
  });
}

void TextAccumulator::Reset() {
  Guard("TalvoUtility.String.Reset", [&] { Initialise(); });
}

const MethodTable& TextAccumulator::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<TextAccumulator>("Value", 0, {},
                           [](TextAccumulator& self, Arguments&) { return Variant(self.Value()); });
    t.Add<TextAccumulator>("Add", 1, {"text"}, [](TextAccumulator& self, Arguments& a) {
      self.Add(a[0].ToString());
      return Variant();
    });
    t.Add<TextAccumulator>("Reset", 0, {}, [](TextAccumulator& self, Arguments&) {
      self.Reset();
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
