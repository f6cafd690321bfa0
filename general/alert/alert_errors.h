// The failures of TalvoGeneral.Alert.  Raised with an empty source, so
// callers see "Talvo Contracts".
#pragma once

#include <cstdint>

#include "foundation/errors/failure.h"

namespace talvo::general {

// "Alert does not exist": the error base -2147220480 plus 1001 (label
// QLBCE1001).
constexpr int32_t kAlertDoesNotExist = -2147219479;
// An argument that cannot be used: unknown type, blank or repeated user,
// no date, a column ALERT does not have.
constexpr int32_t kInvalidAlertArgument = err::kInvalidProcedureCall;

// Raises kInvalidAlertArgument with "Invalid procedure call or argument: "
// and `what`.
[[noreturn]] void InvalidArgument(const std::string& what);

}  // namespace talvo::general
