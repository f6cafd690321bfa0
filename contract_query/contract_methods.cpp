// The by-name interface of TalvoContract.Contract, in interface order.
#include "contract_query/contract.h"

namespace talvo::contract_query {
namespace {

using Args = Arguments;

// Reads an optional by-name argument: the fallback when the caller left it out, otherwise its
// value as a long. For example, a left-out contractLineId gives 0, which GetExportContractDetails
// reads as no restriction to one line.
int32_t OptionalLong(const Arguments::Argument& value, int32_t fallback) {
  return value.IsMissing() ? fallback : value.ToLong();
}

}  // namespace

// The table is built once, on the first call, by the immediately invoked lambda into a
// function-local static. Every Contract then shares it, and later calls return the same reference.
const MethodTable& Contract::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    // The number after each name counts the leading arguments that the wrapper converts
    // unconditionally. Later names may be left out and reach the method still Missing: a left-out
    // fieldNames here makes the header query select every column.
    t.Add<Contract>("GetContractHeaderDetails", 1, {"headerId", "fieldNames"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetContractHeaderDetails(a[0].ToLong(), a[1]));
                    });
    t.Add<Contract>("IsLinePresent", 1, {"headerId"}, [](Contract& self, Args& a) {
      return Variant(self.IsLinePresent(a[0].ToLong()));
    });
    t.Add<Contract>(
        "GetContractLineDetails", 2, {"headerId", "lineId", "fieldNames"},
        [](Contract& self, Args& a) {
          return Variant(self.GetContractLineDetails(a[0].ToLong(), a[1].ToLong(), a[2]));
        });
    t.Add<Contract>("GetAllLinesFromHeader", 2, {"headerId", "fieldNames"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetAllLinesFromHeader(a[0].ToLong(), a[1]));
                    });
    // No Variant wrapping here, since the method already returns a Variant: a (field, row) table,
    // or Empty when the line has no tiers.
    t.Add<Contract>("GetPriceDiscountBreakups", 3, {"headerId", "lineId", "breakupKind"},
                    [](Contract& self, Args& a) {
                      return self.GetPriceDiscountBreakups(a[0].ToLong(), a[1].ToLong(),
                                                           a[2].ToLong());
                    });
    t.Add<Contract>("GetContractUserData", 2, {"headerId", "lineId", "attributeCode"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetContractUserData(a[0].ToLong(), a[1].ToLong(), a[2]));
                    });
    t.Add<Contract>("GetValidContractLinesForExport", 2, {"contractId", "fieldNames"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetValidContractLinesForExport(a[0].ToLong(), a[1]));
                    });
    // Only the first three of the five names are required. A left-out line id becomes 0 and a
    // left-out plant becomes an empty string, and the method treats either as no restriction.
    t.Add<Contract>("GetExportContractDetails", 3,
                    {"contractId", "resultType", "fieldNames", "contractLineId", "plant"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetExportContractDetails(
                          a[0].ToLong(), a[1].ToLong(), a[2], OptionalLong(a[3], 0),
                          a[4].IsMissing() ? std::string() : a[4].ToString()));
                    });
    t.Add<Contract>(
        "GetAllContractPlantsDetails", 3, {"contractId", "fieldNames", "resultType"},
        [](Contract& self, Args& a) {
          return Variant(self.GetAllContractPlantsDetails(a[0].ToLong(), a[1], a[2].ToLong()));
        });
    t.Add<Contract>(
        "GetSumOfActivityDetailsbyPlant", 2, {"contractId", "resultType"},
        [](Contract& self, Args& a) {
          return Variant(self.GetSumOfActivityDetailsbyPlant(a[0].ToLong(), a[1].ToLong()));
        });
    t.Add<Contract>("getMultipleContractHeaderFields", 2, {"headerIds", "fieldNames"},
                    [](Contract& self, Args& a) {
                      return Variant(self.getMultipleContractHeaderFields(a[0], a[1]));
                    });
    // Seven arguments are required. headerId and lineId go on as raw arguments, Missing when left
    // out, so the method can tell a named line apart from a lookup by precedence.
    t.Add<Contract>("GetEffectivePrice", 7,
                    {"partnerId", "productId", "commodityCode", "adminOffice", "date", "unit",
                     "quantity", "headerId", "lineId"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetEffectivePrice(
                          a[0].ToLong(), a[1].ToLong(), a[2].ToString(), a[3].ToString(),
                          a[4].ToDate(), a[5].ToString(), a[6].ToDouble(), a[7], a[8]));
                    });
    // Whatever the attachment component answers is returned as it stands.
    t.Add<Contract>("GetContractHdrLineAttachments", 2, {"headerId", "lineId"},
                    [](Contract& self, Args& a) {
                      return self.GetContractHdrLineAttachments(a[0].ToLong(), a[1].ToLong());
                    });
    t.Add<Contract>(
        "IsQtyAmountWithinRange", 5,
        {"headerId", "lineId", "quantityToAdd", "amountToAdd", "currency"},
        [](Contract& self, Args& a) {
          return Variant(self.IsQtyAmountWithinRange(a[0].ToLong(), a[1].ToLong(), a[2].ToDouble(),
                                                     a[3].ToDouble(), a[4].ToString()));
        });
    // The fourth argument must hold a dictionary of product details, because it is read through
    // AsDictionary without a check.
    t.Add<Contract>("GetEffectivePriceforPdts", 4, {"adminOffice", "date", "quantity", "products"},
                    [](Contract& self, Args& a) {
                      return Variant(self.GetEffectivePriceforPdts(
                          a[0].ToString(), a[1].ToDate(), a[2].ToDouble(), a[3].AsDictionary()));
                    });
    // Takes no arguments, so the name list is empty.
    t.Add<Contract>("GetActiveContractsWithPlants", 0, {}, [](Contract& self, Args&) {
      return Variant(self.GetActiveContractsWithPlants());
    });
    // Only headerId is required. A left-out lineId becomes 0, which makes the schedule query cover
    // every line of the contract.
    t.Add<Contract>(
        "GetContractDeliverySchedule", 1, {"headerId", "lineId"}, [](Contract& self, Args& a) {
          return Variant(self.GetContractDeliverySchedule(a[0].ToLong(), OptionalLong(a[1], 0)));
        });
    // deliveryEndDate goes on unconverted, so a left-out end date reaches the check as Missing and
    // only the begin date is tested.
    t.Add<Contract>("IsDelSchedulesWithinLineDelDates", 3,
                    {"headerId", "lineId", "deliveryBeginDate", "deliveryEndDate"},
                    [](Contract& self, Args& a) {
                      return Variant(self.IsDelSchedulesWithinLineDelDates(
                          a[0].ToLong(), a[1].ToLong(), a[2].ToDate(), a[3]));
                    });
    t.Add<Contract>(
        "IsDelScheduleQtywithinLimits", 2, {"headerId", "lineId"}, [](Contract& self, Args& a) {
          return Variant(self.IsDelScheduleQtywithinLimits(a[0].ToLong(), a[1].ToLong()));
        });
    // Returns the SQL text itself, not rows. SearchContractRows below runs the same search.
    t.Add<Contract>("SearchContracts", 1, {"criteria"}, [](Contract& self, Args& a) {
      return Variant(self.SearchContracts(a[0].AsDictionary()));
    });
    t.Add<Contract>("GetActiveContractFieldsperSupplier", 2, {"productId", "lineFieldNames"},
                    [](Contract& self, Args& a) {
                      return self.GetActiveContractFieldsperSupplier(a[0].ToLong(), a[1]);
                    });
    t.Add<Contract>("GetAllContractsPerBPAndCatgCode", 3, {"partnerId", "categoryId", "buyerId"},
                    [](Contract& self, Args& a) {
                      return self.GetAllContractsPerBPAndCatgCode(a[0].ToLong(), a[1].ToLong(),
                                                                  a[2].ToString());
                    });
    t.Add<Contract>(
        "GetContractsForAutomaticRFQGeneration", 2, {"categories", "maximumInterval"},
        [](Contract& self, Args& a) {
          return Variant(self.GetContractsForAutomaticRFQGeneration(a[0], a[1].ToLong()));
        });
    // Beyond the page's interface: the search run, for callers that
    // cannot run SQL text.
    t.Add<Contract>("SearchContractRows", 1, {"criteria", "pageSize", "page"},
                    [](Contract& self, Args& a) {
                      // pageSize and page go on unconverted, so the method applies its own default
                      // page size when they are left out.
                      return Variant(self.SearchContractRows(a[0].AsDictionary(), a[1], a[2]));
                    });
    return t;
  }();
  return table;
}

}  // namespace talvo::contract_query
