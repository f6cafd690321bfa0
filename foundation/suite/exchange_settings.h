// Where NordeExchange.Out delivers requests: the site's ERP endpoint, named
// in the site file's ERPEXCHANGE section, or, when none is named, the
// built-in ERP store in the contract database.
//
//   <section name="ERPEXCHANGE">
//     <value key="Url">https://erp.example.org/talvo/exchange</value>
//     <value key="Timeout">30</value>          <!-- seconds for the whole exchange, default 30 -->
//     <value key="ConnectTimeout">10</value>   <!-- seconds to connect, default 10 -->
//     <value key="CaFile">/etc/ssl/erp-ca.pem</value>   <!-- optional CA of the endpoint -->
//     <value key="Token">…</value>            <!-- optional: sent as a bearer token -->
//   </section>
#pragma once

#include <string>

#include "foundation/errors/failure.h"

namespace talvo::suite {

// The exchange could not deliver a request or understand the answer (the
// ERP unreachable, too slow, refusing with an HTTP status, answering
// something that is not the exchange's JSON), or the request itself is not
// one the exchange knows.
constexpr int32_t kExchangeFailed = err::kUserErrorBase + 0x340;

struct ExchangeSettings {
  std::string url;  // empty: the built-in ERP store
  long timeout_seconds = 30;
  long connect_timeout_seconds = 10;
  std::string ca_file;
  std::string token;

  bool built_in() const { return url.empty(); }
};

// Fails with kExchangeFailed naming the key when a value is not usable.
ExchangeSettings ReadExchangeSettings();

// The endpoint as failures and the log show it: without user information
// (name, password) and without query or fragment (where tokens travel).
std::string DisplayedUrl(const std::string& url);

}  // namespace talvo::suite
