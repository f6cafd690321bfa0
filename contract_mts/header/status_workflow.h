// What the header status operations share: their error numbers and texts,
// the header identifiers of a batch, the header lock, and moving headers
// with their lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contract_mts/line/status_documents.h"
#include "foundation/data_access/connection.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts {

// "the header does not exist or is not in the status the operation needs".
constexpr int32_t kHeaderNotInStatus = -2147218965;
// The user is not the current router of the contract.
constexpr int32_t kNotCurrentRouter = -2147218951;
// Supplier approval required but the partner has no users.
constexpr int32_t kNoSupplierUsers = -2147218956;

// The text of kHeaderNotInStatus when a single-header operation raises it.
std::string HeaderNotInStatusText();

// The header identifiers of a batch argument: 32-bit integers, each once,
// converted before any SQL is built.  An empty list is refused here with a
// clear failure rather than as an "IN ()" the database rejects.
LineIds HeaderIds(const Variant& header_ids);

// The qualifying headers in the order the caller asked for them, so that
// a batch answers alike on every engine whatever order rows come in.
LineIds InRequestedOrder(const LineIds& requested, const LineIds& qualifying);

// Holds the headers until the transaction ends, in identifier order (the
// order the line activation takes its partner's headers in), so that a
// status read here is still the status when it is written.
void HoldHeaders(db::Connection& connection, const LineIds& header_ids);

// Holds every header of the header's partner, as the line activation does,
// so that activating a contract and activating lines of another contract
// of the partner take turns in the same order.
void HoldPartnerOf(db::Connection& connection, int32_t header_id);

// ChangeLineStatus of TalvoContractMTS.ContractLine for every line of the
// headers, on the caller's connection.
void MoveLines(const LineIds& header_ids, int32_t status, const db::ConnectionPtr& connection);

// Expires the unexpired alerts of each contract through TalvoGeneral.Alert.
void ExpireContractAlerts(const LineIds& header_ids);

}  // namespace talvo::contract_mts
