// TalvoUtility.ErrorHandler: the label codes under which the pages look up
// the translated texts of the module's error numbers.
//
// The module's numbers lie above the base GetErrorBaseNumber() (the
// host's user-error base plus 1024).  A label code is "QLBCE" and the
// offset n - base, padded with "0" to at least four digits.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/components/component.h"

namespace talvo::utility {

// Offsets a label code may carry: from 1 up to the last number of the
// host's user-error facility (hexadecimal 8004FFFF).  Numbers outside have
// no label: below the base they would give a negative offset, and far
// outside the facility the offset no longer fits the label number.
constexpr int64_t kFirstLabelOffset = 1;
constexpr int64_t kLastLabelOffset = 0xFFFF - 0x400;

// Offsets CheckIfTalvoError counts as the module's own.
constexpr int64_t kLastTalvoOffset = 9998;

class ErrorHandler : public Component {
 public:
  const MethodTable& Methods() const override;

  std::string GetErrorLabelCode(int32_t error_number);
  bool CheckIfTalvoError(int32_t error_number);
  std::string GetTalvoIdentifier();

 private:
  std::string GetPaddedLabelNumber(int64_t number);
};

}  // namespace talvo::utility
