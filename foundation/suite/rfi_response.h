// NordeResponse.RFIResponse: the responses of the tendering product to a
// request for information, as far as this system asks about them: whether a
// response came from a business partner.  Kept in RFIRESPONSE and loaded
// with SetResponse, e.g.
//
//   talvo call NordeResponse.RFIResponse SetResponse 41 7
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/dictionary.h"

namespace talvo::suite {

class RFIResponse : public Component {
 public:
  const MethodTable& Methods() const override;

  // `request` holds "RESPONSEID"; the answer holds each column of `fields`
  // (names or one name) for that response, the empty text for NULL or an
  // unknown response.
  DictionaryPtr GetResponseDetails(const DictionaryPtr& request, const Variant& fields);
  // Stores the response with its partner (blank: none), replacing it.
  void SetResponse(int32_t response_id, const Variant& business_partner_id);
};

}  // namespace talvo::suite
