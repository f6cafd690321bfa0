// The ERP road of the called and invoiced figures: for one plant, the
// figures the ERP holds for every line exported there are fetched through
// NordeExchange.Out and replace the ERP rows' figures; each imported line's
// totals become the sums of its ERP rows over all plants, and the header's
// amounts the sums over the imported lines.
//
// Kept as the procurement applications and pages know it: the import
// replaces whatever the procurement road had added to the line and header
// totals (the procurement rows keep their own figures); lines of the
// contract not exported to the plant do not count in the header's amounts;
// the limits are tested on the new totals whatever VALUECONTROL says; and a
// header without a maximum amount takes 0 as its maximum, so any positive
// total warns the buyer.  A line without a maximum has no limit.
#include <cmath>
#include <vector>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/values_alerts.h"
#include "contract_mts/line/values_figures.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/index_range.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_mts {
namespace {

// Columns of the ERP's activity table (first index: the line's position in
// the request).
constexpr int32_t kCalledAmountColumn = 2;
constexpr int32_t kCalledQuantityColumn = 3;
constexpr int32_t kInvoicedAmountColumn = 4;
constexpr int32_t kInvoicedQuantityColumn = 5;

// One line exported to the plant: its identifier and the ERP's numbers.
struct ExportedLine {
  int32_t line_id;
  Variant document_no;
  Variant item_no;
};

int32_t PlantExchangeId(const std::string& plant) {
  ObjectPtr plants = GetComponent("NordeGeneral.Plant");
  return CallByName(plants, "GetPlantDetails", {Variant(plant)}).AsArray().At(3).ToLong();
}

// The lines exported to the plant, in line order, with the numbers of
// each line's first result row.
std::vector<ExportedLine> ExportedLines(int32_t header_id, const std::string& plant) {
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  const Variant rows =
      CallByName(query, "GetExportContractDetails",
                 {Variant(header_id), Variant(int32_t{EContractResultType::ERP}),
                  Variant(SafeArray::FromList({Variant("RESULTDOCNO"), Variant("RESULTLINENO")})),
                  Variant(int32_t{0}), Variant(plant)});
  std::vector<ExportedLine> lines;
  for (const auto& entry : rows.AsDictionary()->entries()) {
    const SafeArray& numbers = entry.value.AsArray();
    const int32_t first = numbers.LBound(2);
    lines.push_back({entry.key.ToLong(), numbers.At(0, first), numbers.At(1, first)});
  }
  if (lines.empty()) {
    Raise(kContractNotExportedToPlant, "Contract not exported for the selected plant.");
  }
  return lines;
}

void RequireActive(int32_t status) {
  if (status != EContractHeaderStatus::Active) {
    Raise(kActivityNeedsActiveContract,
          "Contract activity details cannot be imported if the status is not active");
  }
}

// The contract's buyer, after checking that the contract is Active.
std::string ActiveContractBuyer(int32_t header_id) {
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  const DictionaryPtr header =
      CallByName(query, "GetContractHeaderDetails",
                 {Variant(header_id),
                  Variant(SafeArray::FromList({Variant("BUYERID"), Variant("HEADERSTATUS")}))})
          .AsDictionary();
  const Variant status = header->Item(Variant("HEADERSTATUS"));
  RequireActive(status.IsBlank() ? 0 : status.ToLong());
  return header->Item(Variant("BUYERID")).ToString();
}

// Asks the ERP for the lines' figures; the answer's "ERP" entry, Empty
// when the ERP sent none.  `errors` is the caller's, handed on as it is.
Variant FetchActivity(int32_t exchange_id, const std::vector<ExportedLine>& lines,
                      const std::string& buyer, Variant& errors) {
  SafeArray items(0, static_cast<int32_t>(lines.size()) - 1);
  for (size_t i = 0; i < lines.size(); ++i) items.At(static_cast<int32_t>(i)) = lines[i].item_no;
  auto request = Dictionary::Create();
  request->Add(Variant("BISID"), Variant(exchange_id));
  request->Add(Variant("CONTRACT"), Variant(lines.front().document_no.ToString()));
  request->Add(Variant("CONTRACTPONO"), Variant(std::move(items)));
  request->Add(Variant("BUYERID"), Variant(buyer));
  ObjectPtr exchange = GetComponent("NordeExchange.Out");
  VariantList args{Variant(int32_t{EactionType::Fetch}),
                   Variant(int32_t{EExchangeDocType::CONTRACT_OUT}), Variant(request), errors};
  const Variant answer = exchange->Invoke("ProcessRequest", args);
  errors = args[3];
  if (!answer.IsObject()) return Variant();
  const DictionaryPtr entries = answer.AsDictionary();
  return entries->Exists(Variant("ERP")) ? entries->Item(Variant("ERP")) : Variant();
}

// One figure of the table: blank is nothing booked (0); anything else must
// read as a number of 0 or more.
double TableFigure(const SafeArray& table, int32_t position, int32_t column) {
  if (column > table.UBound(2) || column < table.LBound(2)) {
    Raise(err::kSubscriptOutOfRange,
          "Subscript out of range: the ERP's activity table has no "
          "column " +
              std::to_string(column));
  }
  const Variant& value = table.At(position, column);
  return value.IsBlank() ? 0.0 : PostedFigure(value.ToDouble(), "ERP's figure");
}

// The ERP's figures of every line, read and checked before anything is
// written.
std::vector<ErpFigures> ActivityFigures(const Variant& activity, size_t lines) {
  const SafeArray& table = activity.AsArray();
  if (table.Dimensions() != 2) {
    Raise(err::kSubscriptOutOfRange,
          "Subscript out of range: the ERP's activity table is not two-dimensional");
  }
  std::vector<ErpFigures> figures;
  for (int32_t position : IndexRange(0, static_cast<int32_t>(lines) - 1)) {
    if (position < table.LBound(1) || position > table.UBound(1)) {
      Raise(err::kSubscriptOutOfRange,
            "Subscript out of range: the ERP's activity table has no line " +
                std::to_string(position));
    }
    figures.push_back({TableFigure(table, position, kCalledQuantityColumn),
                       TableFigure(table, position, kCalledAmountColumn),
                       TableFigure(table, position, kInvoicedQuantityColumn),
                       TableFigure(table, position, kInvoicedAmountColumn)});
  }
  return figures;
}

// Makes each imported line's totals the sums of its ERP rows over all
// plants and tests them against the line's maxima (`limits`, in the order
// of `lines`); returns the lines' totals summed.
ErpFigures SumImportedLines(db::Connection& connection, int32_t header_id,
                            const std::vector<ExportedLine>& lines,
                            const std::vector<LineFigures>& limits, LimitAlerts& alerts) {
  ErpFigures sums;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t line_id = lines[i].line_id;
    const ErpFigures totals = SumOfErpFigures(connection, header_id, line_id);
    SetLineTotals(connection, header_id, line_id, totals);
    sums.called_quantity += totals.called_quantity;
    sums.called_amount += totals.called_amount;
    sums.invoiced_quantity += totals.invoiced_quantity;
    sums.invoiced_amount += totals.invoiced_amount;
    const LineFigures& line = limits[i];
    if (PastLimit(totals.called_amount + totals.invoiced_amount, line.max_amount)) {
      alerts.Raise(EAlertType::ContractAmountExceeds, Variant(line_id), line.expiry);
    }
    if (PastLimit(totals.called_quantity + totals.invoiced_quantity, line.max_quantity)) {
      alerts.Raise(EAlertType::ContractQuantityExceeds, Variant(line_id), line.expiry);
    }
  }
  return sums;
}

}  // namespace

Variant ContractLine::ImportActivityDetailsFromERP(int32_t header_id, const std::string& plant,
                                                   Variant& errors) {
  return Guard(
      "TalvoContractMTS.ContractLine.ImportActivityDetailsFromERP", Votes::Yes, [&]() -> Variant {
        const int32_t exchange_id = PlantExchangeId(plant);
        const std::vector<ExportedLine> lines = ExportedLines(header_id, plant);
        const std::string buyer = ActiveContractBuyer(header_id);
        // Nothing is held while the ERP answers.
        const Variant activity = FetchActivity(exchange_id, lines, buyer, errors);
        if (activity.IsEmpty()) return Variant();
        const std::vector<ErpFigures> figures = ActivityFigures(activity, lines.size());

        db::ConnectionPtr connection = GetTalvoConnection();
        const HeaderFigures header = HoldHeaderFigures(*connection, header_id);
        RequireActive(header.status);
        std::vector<LineFigures> limits;
        for (const ExportedLine& line : lines) {
          limits.push_back(HoldLineFigures(*connection, header_id, line.line_id));
        }
        for (size_t i = 0; i < lines.size(); ++i) {
          ReplaceErpFigures(*connection, header_id, lines[i].line_id, plant, figures[i]);
        }

        LimitAlerts alerts(header_id, buyer);
        const ErpFigures sums = SumImportedLines(*connection, header_id, lines, limits, alerts);
        const double called = sums.called_amount;
        const double invoiced = sums.invoiced_amount;
        connection->Execute("UPDATE CONTRACTHEADER SET CALLEDAMOUNT = " + db::SqlDouble(called) +
                            ", INVOICEDAMOUNT = " + db::SqlDouble(invoiced) +
                            HeaderCondition(header_id));
        if (called + invoiced > header.max_amount.value_or(0)) {
          alerts.Raise(EAlertType::ContractAmountExceeds, Variant::Null(), header.expiry);
        }
        VoteComplete();
        CloseConnection(connection);
        return activity;
      });
}

}  // namespace talvo::contract_mts
