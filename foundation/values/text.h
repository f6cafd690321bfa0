// The one place for case and blank handling of text.
//
// Names the way automation callers write them (identifiers, method,
// enumeration and column names, dictionary keys) match without regard to
// ASCII case; only ASCII letters fold, so UTF-8 text passes unchanged.
//
// "Blank" means empty after trimming spaces only, as the classic Trim does:
// a tab or a line break is content.  Number parsing is more lenient and
// skips any leading or trailing white space (TrimWhitespace).
#pragma once

#include <string>
#include <string_view>

namespace talvo {

constexpr char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text);

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

// True when `text` at `at` starts with `upper`, which is already upper case
// (the scanners' form: no folding of the keyword on every call).
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view upper);
// True when `text` starts with `prefix`, both compared without case.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Without leading and trailing spaces (the blank rule).
std::string_view TrimSpaces(std::string_view text);
// Without leading and trailing spaces, tabs and line breaks.
std::string_view TrimWhitespace(std::string_view text);

inline bool IsBlankText(std::string_view text) {
  return TrimSpaces(text).empty();
}

// Whether `text` is well-formed UTF-8 (no stray, overlong or surrogate
// bytes): what PostgreSQL accepts as text, and JSON carries as a string.
bool IsValidUtf8(std::string_view text);

}  // namespace talvo
