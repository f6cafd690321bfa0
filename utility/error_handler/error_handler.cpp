/*
 * Maps error numbers to label codes and tells whether a number is one of the module's own errors,
 * working from each number's offset to the error base. GetErrorLabelCode checks that the offset
 * lies in the labelled range, then asks GetPaddedLabelNumber for the digits. Every public method
 * runs inside Guard with its qualified name, which the tests find as a " METHOD: " tag in failure
 * descriptions. Methods() builds the table through which CallByName reaches these methods.
 */
#include "utility/error_handler/error_handler.h"

#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"

namespace talvo::utility {
namespace {

// In 64 bits: the difference of two 32-bit numbers need not fit 32 bits.
int64_t OffsetFromBase(int32_t error_number) {
  // For example, INT32_MAX minus the tests' base of -2147220480 is 4294704127, which a 32-bit
  // subtraction would wrap.
  return int64_t{error_number} - int64_t{GetErrorBaseNumber()};
}

}  // namespace

std::string ErrorHandler::GetErrorLabelCode(int32_t error_number) {
  return Guard("TalvoUtility.ErrorHandler.GetErrorLabelCode", [&] {
    const int64_t offset = OffsetFromBase(error_number);
    if (offset < kFirstLabelOffset || offset > kLastLabelOffset) {
      // Raised for any offset outside the labelled range, including 0, so the base itself has no
      // label; the message states the range as absolute error numbers.
      Raise(err::kInvalidProcedureCall,
            "The error number " + std::to_string(error_number) +
                " is not one of the module's error numbers (" +
                std::to_string(GetErrorBaseNumber() + kFirstLabelOffset) + " to " +
                std::to_string(GetErrorBaseNumber() + kLastLabelOffset) + ") and has no label");
    }
    return "QLBCE" + GetPaddedLabelNumber(offset);
  });
}

std::string ErrorHandler::GetPaddedLabelNumber(int64_t number) {
  return Guard("TalvoUtility.ErrorHandler.GetPaddedLabelNumber", [&] {
    std::string text = std::to_string(number);
    // Pads only up to four digits: 1 gives "0001", and 10000 stays "10000".
    if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
    return text;
  });
}

bool ErrorHandler::CheckIfTalvoError(int32_t error_number) {
  return Guard("TalvoUtility.ErrorHandler.CheckIfTalvoError", [&] {
    const int64_t offset = OffsetFromBase(error_number);
    // Counts offsets from 1 to kLastTalvoOffset; the base itself, at offset 0, is not the module's
    // own error.
    return offset >= 1 && offset <= kLastTalvoOffset;
  });
}

std::string ErrorHandler::GetTalvoIdentifier() {
  return Guard("TalvoUtility.ErrorHandler.GetTalvoIdentifier",
               [&] { return GetApplicationIdentifier(); });
}

const MethodTable& ErrorHandler::Methods() const {
  // The table is built once, on the first call, and is shared by every instance; each entry
  // declares its argument count and parameter names.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<ErrorHandler>("GetErrorLabelCode", 1, {"i_lErrorNumber"},
                        [](ErrorHandler& self, Arguments& a) {
                          // The argument arrives as a Variant and is converted with ToLong, so a
                          // text argument that holds a number also works.
                          return Variant(self.GetErrorLabelCode(a[0].ToLong()));
                        });
    t.Add<ErrorHandler>("CheckIfTalvoError", 1, {"i_lErrorNumber"},
                        [](ErrorHandler& self, Arguments& a) {
                          return Variant(self.CheckIfTalvoError(a[0].ToLong()));
                        });
    t.Add<ErrorHandler>("GetTalvoIdentifier", 0, {}, [](ErrorHandler& self, Arguments&) {
      return Variant(self.GetTalvoIdentifier());
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
