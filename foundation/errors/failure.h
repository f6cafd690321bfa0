// The system's error value, raised as a C++ exception.
//
// Every failure carries the five fields of an automation error: number,
// source, description, help file and help context.  A failure number is never
// 0: 0 means "no failure is being handled" to RaiseError, so a failure that
// would carry 0 is given the generic failure number instead.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace talvo {

// Numbers of the run-time failures the value layer and the host raise.  They
// keep the classic automation numbers so that callers which test for them
// (type mismatch, key already present) see the values they expect.
namespace err {
constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kDivisionByZero = 11;
constexpr int32_t kTypeMismatch = 13;
constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kInvalidUseOfNull = 94;
constexpr int32_t kObjectRequired = 424;
constexpr int32_t kCannotCreateObject = 429;
constexpr int32_t kNoSuchMethod = 438;
constexpr int32_t kWrongArgumentCount = 450;
constexpr int32_t kArgumentNotOptional = 449;
constexpr int32_t kKeyAlreadyExists = 457;
constexpr int32_t kInvalidProcedureCall = 5;
constexpr int32_t kElementNotFound = 32811;
// E_FAIL: any failure that arrives without a number of its own.
constexpr int32_t kGenericFailure = static_cast<int32_t>(0x80004005u);
// The host's user-error base (hexadecimal 80040000).
constexpr int32_t kUserErrorBase = static_cast<int32_t>(0x80040000u);
}  // namespace err

class Failure : public std::exception {
 public:
  Failure(int32_t number, std::string source, std::string description, std::string help_file = {},
          int32_t help_context = 0)
      : number_(number == 0 ? err::kGenericFailure : number),
        source_(std::move(source)),
        description_(std::move(description)),
        help_file_(std::move(help_file)),
        help_context_(help_context) {}

  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }
  const std::string& help_file() const { return help_file_; }
  int32_t help_context() const { return help_context_; }

  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
  std::string help_file_;
  int32_t help_context_;
};

// Raises a business or run-time failure with an empty source, as the
// system's own code does; RaiseError later reports "Talvo Contracts" for it.
[[noreturn]] inline void Raise(int32_t number, std::string description) {
  throw Failure(number, std::string(), std::move(description));
}

}  // namespace talvo
