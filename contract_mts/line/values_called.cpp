// Orders reported by a procurement application: the called quantity and
// amount of a line, of the application's procurement row and of the
// contract header grow by the order's figures.
//
// The limits are tested on the totals as they stood before this order
// (an order that reaches a maximum raises nothing; the next one does):
// procurement applications rely on being warned once a line is past its
// maximum, not by the order that fills it.
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/values_alerts.h"
#include "contract_mts/line/values_figures.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/enums/enums.h"

namespace talvo::contract_mts {
namespace {

// The alerts one order raises, from the figures before it: at most one
// amount alert (the header's replaces the line's) and one quantity alert.
void RaiseCalledAlerts(int32_t header_id, int32_t line_id, const HeaderFigures& header,
                       const LineFigures& line) {
  const bool line_control = line.value_control;
  const bool quantity_past =
      line_control && PastLimit(line.called_quantity + line.invoiced_quantity, line.max_quantity);
  const bool line_amount_past =
      line_control && PastLimit(line.called_amount + line.invoiced_amount, line.max_amount);
  const bool header_amount_past =
      header.value_control &&
      PastLimit(header.called_amount + header.invoiced_amount, header.max_amount);
  if (!quantity_past && !line_amount_past && !header_amount_past) return;

  LimitAlerts alerts(header_id, header.buyer);
  const Variant line_value(line_id);
  if (header_amount_past) {
    alerts.Raise(EAlertType::ContractAmountExceeds, line_value, header.expiry);
  } else if (line_amount_past) {
    alerts.Raise(EAlertType::ContractAmountExceeds, line_value, line.expiry);
  }
  if (quantity_past) alerts.Raise(EAlertType::ContractQuantityExceeds, line_value, line.expiry);
}

}  // namespace

void ContractLine::UpdateCalledValues(int32_t header_id, int32_t line_id,
                                      const std::string& application, double quantity,
                                      double amount) {
  Guard("TalvoContractMTS.ContractLine.UpdateCalledValues", Votes::Yes, [&] {
    const std::string key = PostingApplication(application);
    PostedFigure(quantity, "called quantity");
    PostedFigure(amount, "called amount");
    db::ConnectionPtr connection = GetTalvoConnection();
    const HeaderFigures header = HoldHeaderFigures(*connection, header_id);
    const LineFigures line = HoldLineFigures(*connection, header_id, line_id);

    AddProcurementOrder(*connection, header_id, line_id, key, quantity, amount);
    MoveFigures(*connection, "CONTRACTLINE", LineCondition(header_id, line_id),
                {{"CALLEDQUANTITY", quantity}, {"CALLEDAMOUNT", amount}});
    MoveFigures(*connection, "CONTRACTHEADER", HeaderCondition(header_id),
                {{"CALLEDAMOUNT", amount}});
    RaiseCalledAlerts(header_id, line_id, header, line);
    VoteComplete();
    CloseConnection(connection);
  });
}

void ContractLine::UpdateInvoicedValues(int32_t header_id, int32_t line_id,
                                        const std::string& application, double quantity,
                                        double amount) {
  Guard("TalvoContractMTS.ContractLine.UpdateInvoicedValues", Votes::Yes, [&] {
    const std::string key = PostingApplication(application);
    PostedFigure(quantity, "invoiced quantity");
    PostedFigure(amount, "invoiced amount");
    db::ConnectionPtr connection = GetTalvoConnection();
    // Held in the order every activity writer takes them.
    HoldHeaderFigures(*connection, header_id);
    HoldLineFigures(*connection, header_id, line_id);

    // An invoice moves consumption from called to invoiced; it needs the
    // row its application's orders made.  Called figures may go below 0:
    // an invoice may cover more than was reported as ordered.
    const int64_t moved =
        MoveFigures(*connection, "CONTRACTRESULT", ProcurementCondition(header_id, line_id, key),
                    {{"CALLEDQUANTITY", -quantity},
                     {"INVOICEDQUANTITY", quantity},
                     {"CALLEDAMOUNT", -amount},
                     {"INVOICEDAMOUNT", amount}});
    if (moved == 0) Raise(kNoCalledValuesToInvoice, "");
    MoveFigures(*connection, "CONTRACTLINE", LineCondition(header_id, line_id),
                {{"CALLEDQUANTITY", -quantity},
                 {"INVOICEDQUANTITY", quantity},
                 {"CALLEDAMOUNT", -amount},
                 {"INVOICEDAMOUNT", amount}});
    MoveFigures(*connection, "CONTRACTHEADER", HeaderCondition(header_id),
                {{"CALLEDAMOUNT", -amount}, {"INVOICEDAMOUNT", amount}});
    VoteComplete();
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
