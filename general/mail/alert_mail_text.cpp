/*
 * Composes an alert mail's subject, link and body for one alert type. kTypes maps types 1 to 28 to
 * a subject label, a body label and a link kind. AlertSubject and AlertBody ask the caller's
 * LabelText for translations. AlertLink picks a page from the link kind, the document's header,
 * line and revision, and the receiver facts. An unknown type still yields a subject and a body
 * without type text, while its link is empty.
 */
#include "general/mail/alert_mail_text.h"

#include <array>

namespace talvo::general {
namespace {

// The locale number that puts the family name first in GreetingName.
constexpr int32_t kJapaneseLocale = 1041;
constexpr const char* kCrLf = "\r\n";

// How the link of a type is formed from the document.
enum class Link {
  RfqEdit,            // requirement page of the RFQ
  RfqView,            // the supplier's view of the RFQ
  CounterOffer,       // supplier's quotation lines, revision, dots escaped
  Contract,           // contract header page
  QuotationReceived,  // buyer's quotation lines, revision, dots escaped
  ContractLine,       // contract line page
  CounterOfferDraft,  // buyer's counter offer lines, revision, dots escaped
  RfiDetails,
  SentRfi,      // by the receiver's user type
  RfiResponse,  // by whether the response came from a partner
  AuditSupplier,
  AuditBuyer,
  AuditSheet,
  MessageReceived,  // by the receiver's user type
  MessageDelegated,
};

struct TypeText {
  const char* subject;
  const char* body;
  Link link;
};

// Alert types 1 to 28, in order.
constexpr std::array<TypeText, 28> kTypes{{
    {"QLBCT0520", "QLBCT0383", Link::RfqEdit},
    {"QLBCT0520", "QLBCT0384", Link::RfqEdit},
    {"QLBCT0520", "QLBCT0390", Link::RfqEdit},
    {"QLBCT0520", "QLBCT0385", Link::RfqView},
    {"QLBCT0520", "QLBCT0386", Link::RfqView},
    {"QLBCT0520", "QLBCT0395", Link::RfqEdit},
    {"QLBCT0521", "QLBCT0387", Link::CounterOffer},
    {"QLBCT0001", "QLBCT0388", Link::Contract},
    {"QLBCT0143", "QLBCT0389", Link::QuotationReceived},
    {"QLBCT0001", "QLBCT0396", Link::Contract},
    {"QLBCT0001", "QLBCT0408", Link::ContractLine},
    {"QLBCT0001", "QLBCT0409", Link::Contract},
    {"QLBCT0001", "QLBCT0410", Link::Contract},
    {"QLBCT0001", "QLBCT0411", Link::Contract},
    {"QLBCT0001", "QLBCT0412", Link::Contract},
    {"QLBCT0520", "QLBCT0650", Link::RfqEdit},
    {"QLBCT0521", "QLBCT0652", Link::CounterOfferDraft},
    {"QLBCT0001", "QLBCT0654", Link::Contract},
    {"QLBCT0667", "QLBCT0663", Link::RfiDetails},
    {"QLBCT0667", "QLBCT0661", Link::SentRfi},
    {"QLBCT0667", "QLBCT0665", Link::RfiResponse},
    {"QLBCT0688", "QLBCT0684", Link::AuditSupplier},
    {"QLBCT0688", "QLBCT0685", Link::AuditBuyer},
    {"QLBCT0689", "QLBCT0686", Link::AuditSheet},
    {"QLBCT0690", "QLBCT0687", Link::AuditBuyer},
    {"QLBCT0724", "QLBCT0724", Link::MessageReceived},
    {"QLBCT0723", "QLBCT0723", Link::MessageDelegated},
    {"QLBCT0688", "QLBCT0744", Link::AuditSupplier},
}};

// The index is one-based, so type 1 reads kTypes[0]. Zero, negative and larger numbers return null
// rather than reading out of range.
const TypeText* TypeOf(int32_t type) {
  if (type < 1 || type > static_cast<int32_t>(kTypes.size())) return nullptr;
  return &kTypes[static_cast<size_t>(type - 1)];
}

// The quotation pages take their arguments through a gateway that reads a
// "." as a separator: every full stop of the link is escaped.
std::string EscapeDots(const std::string& link) {
  // Each "." becomes "%2E"; other characters are copied unchanged. For example, "A.1" becomes
  // "A%2E1".
  std::string escaped;
  for (char c : link) {
    if (c == '.') {
      escaped += "%2E";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The header and revision are appended before escaping, so dots anywhere in the assembled text are
// escaped, including those in site and base. With header "Q.7" and revision "2", the tail becomes
// "&Id=Q%2E7&Revision=2".
std::string QuotationLines(const std::string& base, const AlertDocument& d) {
  return EscapeDots(base + "&Id=" + d.header + "&Revision=" + d.revision);
}

}  // namespace

std::string AlertSubject(const AlertDocument& document, const LabelText& text) {
  const TypeText* type = TypeOf(document.type);
  // With an unknown type, only the leading label is used, followed by the document suffix.
  std::string subject = text("QLBCT0518") + (type ? text(type->subject) : std::string());
  subject += "-" + document.header;
  // Empty parts are skipped without leaving an empty slash. Header "H1" with revision "2" and no
  // line gives "-H1/2", the same suffix as line "2" with no revision.
  if (!document.line.empty()) subject += "/" + document.line;
  if (!document.revision.empty()) subject += "/" + document.revision;
  return subject;
}

std::string AlertLink(const AlertDocument& d, const LinkFacts& facts) {
  const TypeText* type = TypeOf(d.type);
  // An unknown type has no link kind, so the result is an empty string.
  if (!type) return std::string();
  const std::string& site = facts.site;
  const std::string& h = d.header;
  switch (type->link) {
    case Link::RfqEdit:
      return site + "Norde/bil/requirement/asp/RFQHeaderAndLine.asp?RFQHeaderId=" + h;
    case Link::RfqView:
      return site + "Norde/sil/response/ASP/RFQHeaderAndLineView.asp?Id=" + h;
    case Link::CounterOffer:
      return QuotationLines(
          site + "Norde/sil/response/ASP/QuotationLineList.asp?Origin=3&DocType=3", d);
    case Link::Contract:
      return site + "Talvo/bil/contract/asp/ContractHeaderAndLine.asp?ID=" + h;
    case Link::QuotationReceived:
      return QuotationLines(
          site + "Norde/bil/response/ASP/QuotationLineList.asp?Origin=2&DocType=2", d);
    case Link::ContractLine:
      return site + "Talvo/bil/contract/asp/ContractLineDetail.asp?ID=" + h + "&ID1=" + d.line;
    case Link::CounterOfferDraft:
      return QuotationLines(
          site + "Norde/bil/response/ASP/QuotationLineList.asp?Origin=3&DocType=3", d);
    case Link::RfiDetails:
      return site + "Norde/bil/requirement/ASP/RFIDetails.asp?Id=" + h;
    case Link::SentRfi:
      // Suppliers get the supplier-side view. Everyone else gets the internal view, which carries
      // Origin=5.
      return facts.receiver_is_supplier
                 ? site + "Norde/sil/response/ASP/ViewRFIDetails.asp?Id=" + h
                 : site + "Norde/bil/Response/ASP/ViewInternalRFIDetails.asp?Id=" + h + "&Origin=5";
    case Link::RfiResponse:
      // If no partner callback is set, the internal response page is used and the callback is
      // never called.
      return facts.response_has_partner && facts.response_has_partner(h)
                 ? site + "Norde/bil/response/ASP/RFIResponse.asp?Id=" + h
                 : site + "Norde/bil/response/ASP/InternalRFIResponseDetails.asp?Id=" + h;
    case Link::AuditSupplier:
      return site + "Norde/SIL/Audit/ASP/AuditScheduleDetails.asp?AuditId=" + h;
    case Link::AuditBuyer:
      return site + "Norde/BIL/Audit/ASP/AuditScheduleDetails.asp?AuditId=" + h;
    case Link::AuditSheet:
      return site + "Norde/BIL/Audit/ASP/AuditSheet.asp?AuditId=" + h;
    case Link::MessageReceived:
      return facts.receiver_is_supplier
                 ? site + "Norde/sil/response/ASP/PostQuestion.asp?MessageId=" + h
                 : site + "Norde/bil/Requirement/ASP/PostQuestion.asp?MessageId=" + h;
    case Link::MessageDelegated:
      return site + "Norde/bil/Requirement/ASP/PostQuestion.asp?MessageId=" + h;
  }
  return std::string();
}

std::string GreetingName(const ReceiverName& receiver) {
  // Locale 1041 gives "Family Given"; every other locale, including 0, gives "Given Family".
  if (receiver.locale_number == kJapaneseLocale) return receiver.family + " " + receiver.given;
  return receiver.given + " " + receiver.family;
}

std::string AlertBody(const AlertDocument& document, const ReceiverName& receiver,
                      const std::string& link, const std::string& site, const LabelText& text) {
  const TypeText* type = TypeOf(document.type);
  std::string body;
  // Lines are separated by CRLF, and the greeting ends with a comma before the break.
  body += text("QLBCT0522") + " " + GreetingName(receiver) + "," + kCrLf;
  body += text("QLBCT0523") + kCrLf + kCrLf;
  if (type) body += text(type->body);
  // A rule of 100 dashes separates the type's text from the link and site sections.
  body += kCrLf + std::string(100, '-') + kCrLf;
  body += text("QLBCT0524") + kCrLf + link + kCrLf + kCrLf;
  body += text("QLBCT0525") + kCrLf + site + kCrLf + kCrLf;
  body += text("QLBCT0526");
  return body;
}

}  // namespace talvo::general
