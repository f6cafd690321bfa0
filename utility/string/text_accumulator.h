// TalvoUtility.String: the text accumulator with which SQL statements are
// built piece by piece.  Pieces are kept in slots and joined once, when
// Value is read, instead of re-copying a growing text on every append.
#pragma once

#include <string>
#include <vector>

#include "foundation/components/component.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::utility {

class TextAccumulator : public Component, public ITextAccumulator {
 public:
  static constexpr int32_t kGrowthStep = 50;

  TextAccumulator() { Initialise(); }

  const MethodTable& Methods() const override;

  std::string Value() override;
  void Add(const std::string& value) override;
  void Reset() override;

  // Observers of the slot layout (tests and diagnostics).
  int32_t count() const { return count_; }
  int32_t upper_slot() const { return static_cast<int32_t>(slots_.size()) - 1; }

 private:
  void Initialise();
  int32_t count_ = 0;
  int32_t growth_step_ = kGrowthStep;
  std::vector<std::string> slots_;
};

}  // namespace talvo::utility
