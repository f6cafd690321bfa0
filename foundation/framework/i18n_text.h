// Talvo.I18NText: loads the framework's translated label texts (I18NTEXT,
// one text per locale and label code) that mail alerts are composed from,
// so that a site can add or correct its translations, e.g.
//
//   talvo call Talvo.I18NText SetText 1031 '"QLBCT0522"' '"Hallo"'
//
// A plain component: its writes belong to the caller's transaction.
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

// The text of a label code in a locale: the empty text for an empty code,
// the code itself when the locale has no text for it.  A stored NULL text
// fails (Invalid use of Null).  Read on the caller's connection.
std::string LabelText(const std::string& label, int32_t locale);

class I18NText : public Component {
 public:
  const MethodTable& Methods() const override;

  // Stores `text` for the label in the locale, replacing the one stored.
  void SetText(int32_t locale_id, const std::string& label, const std::string& text);
  // Removes the label's text in the locale (no failure when there is none).
  void RemoveText(int32_t locale_id, const std::string& label);
};

}  // namespace talvo::framework
