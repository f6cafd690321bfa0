// The subject, body and link of an alert's mail when the raiser wrote
// none, composed from translated labels in the receiver's language.
//
// The link layouts and the subject's "-<header>/<line>/<revision>" suffix
// are what the suite's pages and its users' mail filters rely on: they are
// kept exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace talvo::general {

// The translated text of a label code in the receiver's language.
using LabelText = std::function<std::string(const std::string& label)>;

struct AlertDocument {
  int32_t type = 0;
  std::string header;    // H
  std::string line;      // N, may be empty
  std::string revision;  // R, may be empty
};

// What a link may depend on besides the document.
struct LinkFacts {
  std::string site;                   // the suite's base address, ending in "/"
  bool receiver_is_supplier = false;  // the receiver's IsUserType(6)
  // Whether response H came from a business partner (asked only for
  // type 21).
  std::function<bool(const std::string& response_id)> response_has_partner;
};

struct ReceiverName {
  std::string given;
  std::string family;
  int32_t locale_number = 0;
};

// T("QLBCT0518") + T(subject label of the type) + "-" + H ["/" N] ["/" R].
std::string AlertSubject(const AlertDocument& document, const LabelText& text);

// The link into the suite's page of the document; empty for an unknown type.
std::string AlertLink(const AlertDocument& document, const LinkFacts& facts);

// The greeting, the type's text, the link and the site address, in CRLF
// lines.
std::string AlertBody(const AlertDocument& document, const ReceiverName& receiver,
                      const std::string& link, const std::string& site, const LabelText& text);

// "Given Family", family name first for the Japanese locale (1041).
std::string GreetingName(const ReceiverName& receiver);

}  // namespace talvo::general
