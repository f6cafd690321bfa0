/*
 * Byte-level text helpers: upper-casing through UpperChar, prefix matching that ignores case,
 * trimming of spaces or whitespace, and UTF-8 validation with ICU's U8_NEXT.
 */
#include "foundation/values/text.h"

#include <unicode/utf8.h>

namespace talvo {
namespace {

// Text made only of blanks gives an empty view; otherwise the result spans the first through the
// last non-blank byte and views the caller's text.
std::string_view TrimAny(std::string_view text, const char* blanks) {
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(blanks);
  return text.substr(start, end - start + 1);
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

// `upper` must already be upper-cased; only the bytes of `text` are converted. A start past the
// end or too little remaining text gives false.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view upper) {
  if (at > text.size() || text.size() - at < upper.size()) return false;
  for (size_t k = 0; k < upper.size(); ++k) {
    if (UpperChar(text[at + k]) != upper[k]) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  return TrimAny(text, " ");
}

std::string_view TrimWhitespace(std::string_view text) {
  return TrimAny(text, " \t\r\n");
}

bool IsValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  // U8_NEXT takes 32-bit lengths, so longer text is refused rather than truncated.
  if (static_cast<size_t>(length) != text.size()) return false;  // beyond 2 GiB: play safe
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT yields a negative code point for a malformed or truncated sequence.
    if (c < 0) return false;
  }
  return true;
}

}  // namespace talvo
