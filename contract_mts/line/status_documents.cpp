/*
 * Turns requested line identifiers into deduplicated number lists, SQL IN lists and result arrays,
 * splits a request into qualifying and refused lines by running a selecting query, and keeps the
 * ErrorDocuments dictionary where refused lines are reported with an error number.
 */
#include "contract_mts/line/status_documents.h"

#include <unordered_set>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_mts {

LineIds IdList(const Variant& ids) {
  LineIds list;
  std::unordered_set<int32_t> seen;
  for (const Variant& id : ids.AsArray().elements()) {
    const int32_t number = id.ToLong();
    // insert reports whether the number was new, so an array 7, 3, 7 gives the list 7, 3.
    if (seen.insert(number).second) list.push_back(number);
  }
  return list;
}

std::string SqlList(const LineIds& ids) {
  std::string list;
  list.reserve(ids.size() * 8);
  for (int32_t id : ids) {
    if (!list.empty()) list += ',';
    list += std::to_string(id);
  }
  return list;
}

Variant IdArray(const LineIds& ids) {
  if (ids.empty()) return Variant();
  // Bounds 0 to size - 1: three identifiers give elements 0, 1 and 2.
  SafeArray array(0, static_cast<int32_t>(ids.size()) - 1);
  for (size_t i = 0; i < ids.size(); ++i) array.At(static_cast<int32_t>(i)) = Variant(ids[i]);
  return Variant(std::move(array));
}

LineIds IdentifyErrorDocuments(std::string_view sql, const LineIds& requested,
                               db::Connection& connection, LineIds& refused) {
  LineIds qualifying;
  std::unordered_set<int32_t> found;
  db::RecordsetPtr rows = connection.Open(sql);
  for (; !rows->IsEOF(); rows->MoveNext()) {
    const int32_t id = rows->Field(0).ToLong();
    qualifying.push_back(id);
    found.insert(id);
  }
  CloseRecordset(rows);
  // Cleared first, so refused holds only this call's requested ids the query did not return:
  // requested 1, 2, 3 with one row 2 gives refused 1, 3.
  refused.clear();
  for (int32_t id : requested) {
    if (found.count(id) == 0) refused.push_back(id);
  }
  return qualifying;
}

void ExecuteOnCallersOrOwnConnection(const std::string& sql, const db::ConnectionPtr& callers) {
  if (callers) {
    callers->Execute(sql);
    return;
  }
  db::ConnectionPtr own = GetTalvoConnection();
  try {
    own->Execute(sql);
  } catch (...) {
    CloseConnection(own);
    throw;
  }
  CloseConnection(own);
}

DictionaryPtr ErrorDocuments(Variant& error_documents, bool replace) {
  // A non-object or non-dictionary argument is replaced, so a caller may pass Empty.
  if (replace || !error_documents.IsObject() || !error_documents.As<Dictionary>()) {
    error_documents = Variant(Dictionary::Create());
  }
  return error_documents.AsDictionary();
}

void ReportRefused(Variant& error_documents, const LineIds& refused, int32_t number) {
  if (refused.empty()) return;
  DictionaryPtr report = ErrorDocuments(error_documents, true);
  for (int32_t id : refused) report->SetItem(Variant(id), Variant(number));
}

}  // namespace talvo::contract_mts
