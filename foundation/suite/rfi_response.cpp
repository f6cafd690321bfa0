/*
 * Serves and stores RFI responses in RFIRESPONSE. GetResponseDetails returns only the columns a
 * caller names, checked against the table's two columns, and SetResponse replaces a response by
 * its identifier. Requested column names pass through ResponseColumn before they are used to read
 * the row.
 */
#include "foundation/suite/rfi_response.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

// The columns a caller may ask for: the table's own, nothing else reaches
// the SQL.
std::string ResponseColumn(const Variant& name) {
  // Names are trimmed and upper-cased before the check, so " responseid " is accepted as
  // RESPONSEID. Any other name fails and is reported in its normalized form.
  const std::string column = UpperCase(TrimSpaces(name.ToString()));
  if (column != "RESPONSEID" && column != "BUSINESSPARTNERID") {
    throw Failure(
        err::kInvalidProcedureCall, "NordeResponse.RFIResponse",
        "Invalid procedure call or argument: '" + column + "' is not a field of a response");
  }
  return column;
}

// Accepts an array of names, one name, or nothing at all. A missing or blank argument yields no
// columns, and the answer is then an empty dictionary.
std::vector<std::string> FieldList(const Variant& fields) {
  std::vector<std::string> columns;
  if (fields.IsArray()) {
    const SafeArray& array = fields.AsArray();
    for (int32_t i : array.Indexes()) {
      columns.push_back(ResponseColumn(array.At(i)));
    }
  } else if (!fields.IsMissing() && !fields.IsBlank()) {
    columns.push_back(ResponseColumn(fields));
  }
  return columns;
}

}  // namespace

DictionaryPtr RFIResponse::GetResponseDetails(const DictionaryPtr& request, const Variant& fields) {
  // A null request or a missing RESPONSEID fails before any connection is opened.
  if (!request || !request->Exists(Variant("RESPONSEID"))) {
    throw Failure(err::kInvalidProcedureCall, "NordeResponse.RFIResponse",
                  "Invalid procedure call or argument: RESPONSEID is missing");
  }
  const int32_t response_id = request->Item(Variant("RESPONSEID")).ToLong();
  auto answer = Dictionary::Create();
  const std::vector<std::string> columns = FieldList(fields);
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr row =
      connection->Open("SELECT RESPONSEID, BUSINESSPARTNERID FROM RFIRESPONSE WHERE RESPONSEID = " +
                           db::SqlLong(response_id),
                       db::CursorType::ForwardOnly, db::LockType::ReadOnly, 1);
  for (const std::string& column : columns) {
    // When no response exists, every requested column is still added. A missing row and a NULL
    // column both come back as the empty text, so the caller cannot tell them apart.
    Variant value = row->IsEOF() ? Variant() : row->Field(column);
    answer->Add(Variant(column),
                value.IsNull() || value.IsEmpty() ? Variant(std::string()) : value);
  }
  row->Close();
  CloseConnection(connection);
  return answer;
}

void RFIResponse::SetResponse(int32_t response_id, const Variant& business_partner_id) {
  // A missing or blank partner is stored as SQL NULL. Any other value must convert to a number.
  const std::string partner = business_partner_id.IsMissing() || business_partner_id.IsBlank()
                                  ? "NULL"
                                  : db::SqlLong(business_partner_id.ToLong());
  db::ConnectionPtr connection = GetTalvoConnection();
  // Deleting before inserting makes a repeated response identifier replace the stored row.
  connection->Execute("DELETE FROM RFIRESPONSE WHERE RESPONSEID = " + db::SqlLong(response_id));
  connection->Execute("INSERT INTO RFIRESPONSE (RESPONSEID, BUSINESSPARTNERID) VALUES (" +
                      db::SqlLong(response_id) + ", " + partner + ")");
  CloseConnection(connection);
}

const MethodTable& RFIResponse::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<RFIResponse>("GetResponseDetails", 2, {"request", "fields"},
                       [](RFIResponse& self, Arguments& a) {
                         return Variant(self.GetResponseDetails(a[0].AsDictionary(), a[1]));
                       });
    t.Add<RFIResponse>("SetResponse", 1, {"responseId", "businessPartnerId"},
                       [](RFIResponse& self, Arguments& a) {
                         self.SetResponse(a[0].ToLong(), a[1]);
                         return Variant();
                       });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
