// The exchange's wire format: the request dictionaries of the contract
// export (Publish) and the activity import (Fetch) as the JSON documents
// the ERP receives, and the ERP's JSON answers as the tables the callers
// read from the answer's "ERP" entry.  The README documents both formats.
//
// Publish:  {"action":"Publish","documentType":12,"plant":BISID,
//            "header":{...22 named fields...},"lines":[{...one per line...}]}
//   answer  {"items":[{"documentNo":"...","itemNo":10},...one per line...],
//            "errors":{"LINE 1":"..."}}  -> table (0 document, 1 item; line)
// Fetch:    {"action":"Fetch","documentType":12,"plant":BISID,"contract":"...",
//            "items":["10","20"],"buyer":"..."}
//   answer  {"items":[{"documentNo":..,"itemNo":..,"calledAmount":..,
//            "calledQuantity":..,"invoicedAmount":..,"invoicedQuantity":..}]}
//            -> table (item position; 0 document, 1 item, 2 called amount,
//            3 called quantity, 4 invoiced amount, 5 invoiced quantity)
// An answer without "items" took nothing: its "errors" say why.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "foundation/values/dictionary.h"

namespace talvo::suite {

// The request dictionary of an action as JSON; fails with kExchangeFailed
// when the dictionary lacks an entry of the action's request or has it in
// another shape.
nlohmann::ordered_json PublishRequest(const Dictionary& request);
nlohmann::ordered_json FetchRequest(const Dictionary& request);

// The answer's table for `count` lines (Publish) or items (Fetch); nothing
// when the answer has no "items".  Fails with kExchangeFailed when the
// answer is not in the exchange's format (the description completes "...
// answered ").
std::optional<SafeArray> PublishAnswerTable(const nlohmann::ordered_json& answer, int32_t count);
std::optional<SafeArray> FetchAnswerTable(const nlohmann::ordered_json& answer, int32_t count);

// Copies the answer's "errors" (key -> text) into `errors`, replacing
// entries of the same key.
void CopyAnswerErrors(const nlohmann::ordered_json& answer, Dictionary& errors);

// A value as JSON and back: Empty and Null are null, dates "YYYY-MM-DD[
// HH:MM:SS]", currency a number; arrays of values become JSON arrays.
nlohmann::ordered_json ToJson(const Variant& value);
Variant FromJson(const nlohmann::ordered_json& value);

}  // namespace talvo::suite
