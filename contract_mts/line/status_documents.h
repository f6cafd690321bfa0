// What the line status operations share: the requested line identifiers
// as numbers, the split of a request into the lines that qualify and those
// that do not, and the ErrorDocuments dictionary that reports the latter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts {

using LineIds = std::vector<int32_t>;

// The identifiers of an array argument as 32-bit integers, each once, in
// the order first given.  They are converted before any SQL is built, so
// no caller text reaches a statement and a repeated identifier cannot make
// the batch disagree with itself.  Anything but an array fails ("Type
// mismatch"), as joining it would.
LineIds IdList(const Variant& ids);

// "1,2,3": the list of an SQL IN clause.  An empty list gives an empty
// clause, which the database refuses: a caller's lost list is not "nothing
// to do".
std::string SqlList(const LineIds& ids);

// The result of a status operation: the processed identifiers as an array
// indexed from 0, or Empty when none was processed.
Variant IdArray(const LineIds& ids);

// IdentifyErrorDocuments: runs `sql`, which selects the qualifying
// identifiers in one column, and splits `requested` into those (the
// result, in row order) and the rest (`refused`, in requested order).
LineIds IdentifyErrorDocuments(std::string_view sql, const LineIds& requested,
                               db::Connection& connection, LineIds& refused);

// Runs a status write on the caller's connection, or on a connection of its
// own when the caller passed none; the caller's connection stays open (and
// the caller's) whatever happens, an own one is closed on every path.
void ExecuteOnCallersOrOwnConnection(const std::string& sql, const db::ConnectionPtr& callers);

// The ErrorDocuments argument as a dictionary, created in it when it holds
// none (or a fresh one when `replace`).
DictionaryPtr ErrorDocuments(Variant& error_documents, bool replace);

// Reports every refused identifier with `number`: a fresh dictionary
// replaces the caller's when there is anything to report.
void ReportRefused(Variant& error_documents, const LineIds& refused, int32_t number);

}  // namespace talvo::contract_mts
