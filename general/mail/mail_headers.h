// The header texts of a mail message: addresses checked, subjects folded
// onto one line and encoded for non-ASCII text, attachment names, the
// Date and Message-ID.
//
// No value a caller hands in may end a header and start another: an
// address with a line break (or anything else an address cannot hold) is
// refused; line breaks in a subject are folded into blanks.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace talvo::general {

// The address trimmed; fails (naming `role`, e.g. "recipient") when it is
// not one plain address "local@domain" without blanks, control characters
// or the characters that structure an address header (<>()[],;:\").
std::string CheckedAddress(std::string_view address, std::string_view role);

// The subject on one line: each run of CR and LF becomes one blank.
std::string OneLine(std::string_view text);

// An unstructured header value as it may stand in the header: printable
// ASCII unchanged, anything else as RFC 2047 encoded words ("=?UTF-8?B?..?=")
// separated by CRLF and a blank (folded), no line longer than 76 characters
// and no UTF-8 sequence split.  `used`: the characters before the value on
// its first line ("Subject: ").
std::string EncodedHeaderText(std::string_view text, size_t used);

// The Content-Disposition of an attachment named `file_name`:
// attachment; filename="name" for a name of printable ASCII, otherwise the
// name's RFC 2231 form attachment; filename*=UTF-8''...
std::string AttachmentDisposition(std::string_view file_name);

// RFC 5322 date of `when`, in UTC: "Sat, 12 Dec 2026 20:44:34 +0000".
std::string MailDate(std::chrono::system_clock::time_point when);

// A new, unique Message-ID value "<...@domain>" (domain of the sender).
std::string NewMessageId(std::string_view sender_address);

}  // namespace talvo::general
