// The active contract lines about to expire that have not led to a request
// for quotation yet, packed per contract as the RFQ generator reads them.
#include <cmath>
#include <string>

#include "contract_query/contract.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/date_time.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query {
namespace {

constexpr const char* kLineSeparator = "#NRD#";

// The categories as an SQL list of 32-bit integers.  No category is a
// caller's mistake, refused in words rather than sent as "IN ()".
std::string CategoryList(const Variant& categories) {
  const SafeArray& list = categories.AsArray();
  if (list.empty()) {
    Raise(err::kInvalidProcedureCall,
          "Invalid procedure call or argument: no category given for the RFQ candidates");
  }
  std::string sql;
  for (const Variant& category : list.elements()) {
    const double number = category.ToDouble();
    if (std::trunc(number) != number) {
      Raise(err::kInvalidProcedureCall, "Invalid procedure call or argument: category '" +
                                            category.ToString() + "' is not a whole number");
    }
    sql += (sql.empty() ? "" : ",") + db::SqlLong(category.ToLong());
  }
  return sql;
}

// The listing's columns, in the order of the SELECT below: positions are
// fixed, so each value is read by position instead of by name.
enum Column {
  kHeaderId,
  kCategory,
  kPartner,
  kCurrency,
  kHeaderAddress,
  kPaymentTerm,
  kPaymentMethod,
  kDeliveryTerm,
  kDeliveryMethod,
  kPackagingTerm,
  kWarrantyTerm,
  kPenaltyTerm,
  kLineId,
  kProduct,
  kQuantity,
  kUnit,
  kPrice,
  kLineAddress
};

// A value's text form; the listing's fields that must be set fail on NULL.
std::string Field(const db::Recordset& row, Column column) {
  return row.Field(static_cast<int32_t>(column)).ToString();
}
std::string FieldOrEmpty(const db::Recordset& row, Column column) {
  const Variant value = row.Field(static_cast<int32_t>(column));
  return value.IsNull() ? std::string() : value.ToString();
}
// An address identifier, "0" when there is none.
std::string Address(const db::Recordset& row, Column column) {
  const std::string text = FieldOrEmpty(row, column);
  return text.empty() ? "0" : text;
}

std::string HeaderText(const db::Recordset& row) {
  std::string text = Field(row, kHeaderId) + "|" + Field(row, kCategory) + "|" +
                     Field(row, kPartner) + "|" + Field(row, kCurrency) + "|" +
                     Address(row, kHeaderAddress);
  for (Column term : {kPaymentTerm, kPaymentMethod, kDeliveryTerm, kDeliveryMethod, kPackagingTerm,
                      kWarrantyTerm, kPenaltyTerm}) {
    text += "|" + FieldOrEmpty(row, term);
  }
  return text;
}

std::string LineText(const db::Recordset& row) {
  return FieldOrEmpty(row, kProduct) + "|" + Field(row, kQuantity) + "|" + Field(row, kUnit) + "|" +
         Field(row, kPrice) + "|" + Address(row, kLineAddress) + "|" + Field(row, kLineId);
}

}  // namespace

DictionaryPtr Contract::GetContractsForAutomaticRFQGeneration(const Variant& categories,
                                                              int32_t maximum_interval) {
  return Guard("TalvoContract.Contract.GetContractsForAutomaticRFQGeneration", [&] {
    const std::string active = db::SqlLong(EContractLineStatus::Active);
    // "Expires within n days" as expiry <= today + n, the limit computed
    // once: an index on the expiry date answers it, where "expiry - n <=
    // today" would be computed for every row.  Lines already expired count
    // too; a line without expiry follows its header's, and one whose header
    // has none either never expires.
    const std::string limit = db::SqlDate(
        DateTime::FromSerialChecked(Clock::Today().serial + static_cast<double>(maximum_interval)));
    auto sql = NewTextAccumulator();
    sql->Add("SELECT A.CONTRACTHEADERID,CATEGORYID,BUSINESSPARTNERID,CURRENCYCODE");
    sql->Add(",A.SHIPTOADDR HDRADDR,PAYMENTTERMCODE,PAYMENTMETHODCODE,DELIVERYTERMCODE");
    sql->Add(",DELIVERYMETHODCODE,PACKAGINGTERMCODE,WARRANTYTERMCODE,PENALTYTERMCODE");
    sql->Add(",CONTRACTLINEID,PRODID,QUANTITY,UNIT,PRICE,B.SHIPTOADDR LINEADDR FROM");
    sql->Add(" CONTRACTHEADER A JOIN CONTRACTLINE B ON (A.CONTRACTHEADERID =");
    sql->Add(" B.CONTRACTHEADERID) WHERE CATEGORYID IN (" + CategoryList(categories) + ")");
    sql->Add(" AND HEADERSTATUS = " + active + " AND LINESTATUS = " + active);
    sql->Add(" AND RFQGENERATED = 0 AND (B.EXPIRYDATE <= " + limit);
    sql->Add(" OR (B.EXPIRYDATE IS NULL AND A.EXPIRYDATE <= " + limit + "))");
    // Lines in the order delivered within their contract: by line number.
    sql->Add(" ORDER BY A.CONTRACTHEADERID, B.CONTRACTLINEID");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    auto candidates = Dictionary::Create();
    std::string header_text;
    std::string lines_text;
    int32_t previous = 0;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const int32_t header_id = rows->Field(int32_t{kHeaderId}).ToLong();
      if (!header_text.empty() && header_id != previous) {
        candidates->Add(Variant(header_text), Variant(lines_text));
        lines_text.clear();
      }
      if (lines_text.empty()) header_text = HeaderText(*rows);
      lines_text += (lines_text.empty() ? "" : kLineSeparator) + LineText(*rows);
      previous = header_id;
    }
    if (!header_text.empty()) candidates->Add(Variant(header_text), Variant(lines_text));
    CloseRecordset(rows);
    CloseConnection(connection);
    return candidates;
  });
}

}  // namespace talvo::contract_query
