// The cost-reduction report of just approved contracts: the prices,
// quantities and landed costs of their quotation- and bid-born lines, per
// quotation, handed to the tendering product for the current period.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/date_time.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

constexpr const char* kSource = "TalvoContractMTS.Contract.UpdateCostReductionForContracts";

struct HeaderFacts {
  int32_t category = 0;
  std::string currency;
};

// The input as header id -> (category, currency); the ids become numbers
// here, before any SQL is built.
std::map<int32_t, HeaderFacts> ReadHeaders(const Dictionary& headers) {
  std::map<int32_t, HeaderFacts> facts;
  for (const auto& entry : headers.entries()) {
    const SafeArray& item = entry.value.AsArray();
    const Variant category = item.At(item.LBound());
    const Variant currency = item.At(item.LBound() + 1);
    facts[entry.key.ToLong()] =
        HeaderFacts{category.IsNull() || category.IsBlank() ? 0 : category.ToLong(),
                    currency.IsNull() || currency.IsEmpty() ? std::string() : currency.ToString()};
  }
  return facts;
}

// A quotation number as a 32-bit integer; nothing for NULL or text that is
// not a whole number in range.
std::optional<int32_t> QuotationNumber(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) return std::nullopt;
  if (value.IsNumber()) {
    const double number = value.ToDouble();
    if (number != static_cast<double>(static_cast<int64_t>(number)) ||
        number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<int32_t>(number);
  }
  const std::string text = std::string(TrimSpaces(value.ToString()));
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() ||
      number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

// A figure of the line data: up to 15 significant digits, no trailing
// zeros, the point as decimal separator ("2.5", "100", "0.3" for 0.1+0.2).
// NULL (a line without landed cost) is 0.
std::string Figure(const Variant& value) {
  const double number = value.IsNull() || value.IsEmpty() ? 0.0 : value.ToDouble();
  char text[40];
  std::snprintf(text, sizeof text, "%.15G", number);
  return std::string(text) == "-0" ? "0" : std::string(text);
}

void LogSkippedLine(const Variant& header_id, const Variant& line_id, const Variant& number) {
  ObjectPtr log = GetComponent("Merex.Log");
  CallByName(log, "WriteEntry",
             {Variant(kSource),
              Variant("Line " + line_id.ToString() + " of contract " + header_id.ToString() +
                      " is left out of the cost-reduction report: its quotation number '" +
                      (number.IsNull() ? std::string("NULL") : number.ToString()) +
                      "' is not a whole number"),
              Variant(int32_t{0}), Variant()});
}

// Quotation number -> (category, currency, line data) of the rows, in the
// order read; category and currency from the header met first.
DictionaryPtr BuildReport(db::Recordset& rows, const std::map<int32_t, HeaderFacts>& headers) {
  auto report = Dictionary::Create();
  for (; !rows.IsEOF(); rows.MoveNext()) {
    const std::optional<int32_t> quotation = QuotationNumber(rows.Field("ORIGINDOCNO"));
    const std::optional<int32_t> quotation_line = QuotationNumber(rows.Field("ORIGINDOCLINENO"));
    if (!quotation || !quotation_line) {
      LogSkippedLine(rows.Field("CONTRACTHEADERID"), rows.Field("CONTRACTLINEID"),
                     quotation ? rows.Field("ORIGINDOCLINENO") : rows.Field("ORIGINDOCNO"));
      continue;
    }
    const std::string group = std::to_string(*quotation_line) + "|" +
                              Figure(rows.Field("QUANTITY")) + "|" + Figure(rows.Field("PRICE")) +
                              "|" + Figure(rows.Field("LANDEDCOST"));
    const Variant key(*quotation);
    if (report->Exists(key)) {
      SafeArray item = report->Item(key).AsArray();
      item.At(2) = Variant(item.At(2).ToString() + "#NRD#" + group);
      // Removed and added again: the report lists quotations in the order
      // their last line arrived, which the response processor reads.
      report->Remove(key);
      report->Add(key, Variant(std::move(item)));
    } else {
      const auto header = headers.find(rows.Field("CONTRACTHEADERID").ToLong());
      const HeaderFacts facts = header == headers.end() ? HeaderFacts{} : header->second;
      report->Add(key, Variant(SafeArray::FromList(
                           {Variant(facts.category), Variant(facts.currency), Variant(group)})));
    }
  }
  return report;
}

}  // namespace

void Contract::UpdateCostReductionForContracts(const DictionaryPtr& headers) {
  Guard(kSource, Votes::Yes, [&] {
    const std::map<int32_t, HeaderFacts> facts = ReadHeaders(*headers);
    // The period and response components work in this transaction: a
    // report of an approval that rolls back is not kept.
    ObjectPtr periods = GetComponent("NordeGeneralMTS.Period");
    const int32_t period =
        CallByName(periods, "getPeriodIdForDate", {Variant(Clock::Today())}).ToLong();
    if (period == 0 || facts.empty()) {
      VoteComplete();
      return;
    }
    LineIds header_ids;
    for (const auto& [header_id, unused] : facts) header_ids.push_back(header_id);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTHEADERID,CONTRACTLINEID,ORIGINDOCNO,ORIGINDOCLINENO");
    sql->Add(",PRICE,QUANTITY,LANDEDCOST FROM CONTRACTLINE WHERE CONTRACTHEADERID IN(");
    sql->Add(SqlList(header_ids) + ") AND (ORIGIN = " + db::SqlLong(EContractOrigin::Quotation));
    sql->Add(" OR ORIGIN = " + db::SqlLong(EContractOrigin::Bid) + " ) ");
    // A stable order, so that both engines group the lines alike.
    sql->Add(" ORDER BY CONTRACTHEADERID, CONTRACTLINEID");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value(), db::CursorType::Static);
    rows->Detach();
    CloseConnection(connection);
    DictionaryPtr report = BuildReport(*rows, facts);
    CloseRecordset(rows);
    if (report->Count() > 0) {
      ObjectPtr responses = GetComponent("NordeResponse.ResponseProcessor");
      CallByName(responses, "UpdateCRTForApprovedContracts", {Variant(period), Variant(report)});
    }
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
