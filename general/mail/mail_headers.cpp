/*
 * Builds the header texts of a mail message from caller values: addresses are checked and refused
 * when unusable, subjects are folded and encoded, attachment names become a Content-Disposition
 * value, and the Date and Message-ID come from the clock. The anonymous helpers (printable test,
 * base64, UTF-8 sequence length) serve only the encoders. The functions are independent of each
 * other. The only state is the Message-ID serial, which all threads share, and a random generator
 * kept per thread.
 */
#include "general/mail/mail_headers.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <random>

#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::general {
namespace {

// These characters give an address header its structure, so an address holding any of them could
// be read as more than one plain address.
constexpr std::string_view kAddressSpecials = "<>()[],;:\\\"";

bool PrintableAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Each group of three bytes becomes four digits. A tail of one byte gives two digits and "==", and
// a tail of two bytes gives three digits and "=": "Ma" gives "TWE=".
std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kDigits[(n >> shift) & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte,
// so that malformed text is still cut somewhere).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

}  // namespace

std::string CheckedAddress(std::string_view address, std::string_view role) {
  const std::string trimmed(TrimSpaces(address));
  // Raise does not return, so no check runs after a refusal; `why` names the rule that failed.
  auto refuse = [&](const std::string& why) {
    Raise(err::kInvalidProcedureCall, "Invalid procedure call or argument: the " +
                                          std::string(role) + " address is not usable (" + why +
                                          ")");
  };
  if (trimmed.empty()) refuse("empty");
  for (unsigned char c : trimmed) {
    // c <= 0x20 covers the blank, CR, LF and every other control byte, and 0x7f is DEL. Bytes
    // above 0x7e are let through.
    if (c <= 0x20 || c == 0x7f) refuse("it holds a blank, line break or control character");
    if (kAddressSpecials.find(char(c)) != std::string_view::npos) {
      refuse("it holds one of <>()[],;:\\\"");
    }
  }
  // Exactly one @, at neither end: "a@b@c", "@b" and "a@" are all refused.
  const size_t at = trimmed.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == trimmed.size() ||
      trimmed.find('@', at + 1) != std::string::npos) {
    refuse("it is not one local part and one domain joined by @");
  }
  return trimmed;
}

std::string OneLine(std::string_view text) {
  std::string out;
  // Set after a CR or LF so that a whole run yields one blank: "a\r\n\nb" becomes "a b".
  bool in_break = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!in_break) out += ' ';
      in_break = true;
    } else {
      out += c;
      in_break = false;
    }
  }
  return out;
}

std::string EncodedHeaderText(std::string_view text, size_t used) {
  // Printable ASCII is returned whole, even when it is longer than a line.
  if (PrintableAscii(text)) return std::string(text);
  // A line holding encoded words stays within 76 characters; "=?UTF-8?B?"
  // and "?=" take 12 of them, and whole groups of four base64 characters
  // carry three bytes each (no padding inside the text).
  constexpr size_t kLine = 76;
  constexpr size_t kFrame = 12;
  std::string out;
  size_t start = 0;
  size_t taken = used;  // characters already on the current line
  while (start < text.size()) {
    // With used 9 ("Subject: "), room is 76-9-12 = 55 and max_bytes is 55/4*3 = 39 bytes, or 52
    // base64 characters. On folded lines taken is 1, room is 63 and max_bytes is 45. When not even
    // the frame fits, room falls to 4 and 3 bytes are still taken.
    const size_t room = kLine > taken + kFrame ? kLine - taken - kFrame : 4;
    const size_t max_bytes = std::max<size_t>(room / 4 * 3, 3);
    size_t end = start;
    // Whole UTF-8 sequences are added while they fit. A sequence cut short by the end of the text
    // is clamped to that end.
    while (end < text.size()) {
      const size_t next = std::min(end + SequenceLength(uint8_t(text[end])), text.size());
      if (next - start > max_bytes) break;
      end = next;
    }
    // When even the first sequence exceeds max_bytes, max_bytes bytes are taken so that the loop
    // still advances.
    if (end == start) end = std::min(start + max_bytes, text.size());
    // Every word after the first starts a folded line with CRLF and a blank.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
    start = end;
    taken = 1;  // the blank that starts a folded line
  }
  return out;
}

std::string AttachmentDisposition(std::string_view file_name) {
  if (PrintableAscii(file_name)) {
    std::string quoted;  // quotes and backslashes escaped in the quoted string
    for (char c : file_name) {
      // a"b.txt becomes filename="a\"b.txt".
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return "attachment; filename=\"" + quoted + "\"";
  }
  // RFC 2231: UTF-8, percent-encoded outside the attribute characters.  Only
  // this form: readers that know both take the plain one, which could only
  // be a lossy stand-in.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string extended;
  // Each byte outside letters, digits and the listed marks becomes %XX: "ü.txt" in UTF-8 gives
  // %C3%BC.txt, and a blank gives %20.
  for (unsigned char c : file_name) {
    if (std::isalnum(c) ||
        std::string_view("!#$&+-.^_`|~").find(char(c)) != std::string_view::npos) {
      extended += char(c);
    } else {
      extended += '%';
      extended += kHex[c >> 4];
      extended += kHex[c & 15];
    }
  }
  return "attachment; filename*=UTF-8''" + extended;
}

std::string MailDate(std::chrono::system_clock::time_point when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  // tm_wday 0 is Sunday and tm_mon 0 is January, which matches the tables; tm_year counts from
  // 1900.
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

std::string NewMessageId(std::string_view sender_address) {
  // The serial is atomic and shared, so two ids made in the same microsecond still differ.
  static std::atomic<uint64_t> serial{0};
  // Each thread has its own generator, seeded once, so no lock is needed.
  thread_local std::mt19937_64 random{std::random_device{}()};
  const size_t at = sender_address.rfind('@');
  // The domain is the text after the last @. A sender without @ gets a fixed .invalid domain.
  const std::string domain =
      at == std::string_view::npos ? "talvo.invalid" : std::string(sender_address.substr(at + 1));
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char text[96];
  std::snprintf(text, sizeof text, "%llx.%llx.%llx",
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                static_cast<unsigned long long>(++serial),
                static_cast<unsigned long long>(random()));
  return "<" + std::string(text) + "@" + domain + ">";
}

}  // namespace talvo::general
