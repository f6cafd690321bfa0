// Failures reported by the engines, in the form the system's callers expect:
// a number in the provider's range, the source "Talvo.Database (<engine>)"
// and the engine's own message with its code.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/data_access/connection.h"
#include "foundation/errors/failure.h"

namespace talvo::db {

using DatabaseFailure = Failure;

std::string DatabaseSource(Engine engine);

// The failures a record set raises with the classic provider's numbers.
namespace rs {
constexpr int32_t kItemNotFound = static_cast<int32_t>(0x800A0CC1u);     // -2146825023
constexpr int32_t kNoCurrentRecord = static_cast<int32_t>(0x800A0BCDu);  // -2146825267
constexpr int32_t kBadArguments = static_cast<int32_t>(0x800A0BB9u);     // -2146825287
constexpr int32_t kNotAllowed = static_cast<int32_t>(0x800A0C93u);       // -2146825069
constexpr int32_t kNotUpdatable = static_cast<int32_t>(0x800A0CB3u);     // -2146825037
constexpr int32_t kObjectClosed = kConnectionClosed;
[[noreturn]] void Raise(int32_t number);
}  // namespace rs

}  // namespace talvo::db
