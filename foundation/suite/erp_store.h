// The built-in ERP: what NordeExchange.Out talks to when the site names no
// ERP endpoint.  It keeps the contract documents it took in the contract
// database (ERPDOCUMENT, ERPDOCITEM) and answers the exchange's JSON
// requests as an ERP endpoint would (exchange_wire.h):
//
//   Publish  refuses a document without an order series; refuses each line
//            without a part number or a unit (item number 0, the reason in
//            "errors" under "LINE <position from 0>"); stores the document
//            with the lines it took, numbered ORDERSERIES + seven digits
//            from the database's counter, items 10, 20, ... in line order;
//            takes nothing when it took no line.
//   Fetch    answers the called and invoiced figures recorded for the
//            items of a document at the plant (0 when none were recorded);
//            refuses the whole request when the document or an item is
//            not known there.
//
// Its writes belong to the caller's transaction: a contract export that
// fails after the ERP took the document takes the document back with it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "foundation/values/dictionary.h"

namespace talvo::suite {

nlohmann::ordered_json AnswerFromErpStore(const nlohmann::ordered_json& request);

// Records the figures of an item as the ERP knows them now (replacing the
// ones recorded before).  Fails when the document has no such item.
void RecordErpActivity(const std::string& document_no, int32_t item_no,
                       const Variant& called_quantity, const Variant& called_amount,
                       const Variant& invoiced_quantity, const Variant& invoiced_amount);

// What the ERP took under a document number: its columns, with "ITEMS" an
// array of one dictionary per item (column -> value).  Fails when the
// document is not stored.
DictionaryPtr ErpDocument(const std::string& document_no);

}  // namespace talvo::suite
