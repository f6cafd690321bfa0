// The by-name interface of TalvoContractMTS.ContractLine, in interface
// order.  The internal operations that other components reach by name
// follow the public ones.
#include <utility>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_values.h"
#include "contract_mts/line/quotation_input.h"

namespace talvo::contract_mts {
namespace {

using Args = Arguments;

// An enumeration argument that a caller may pass as NULL (a line's
// BREAKUPTYPE as stored): 0, which no enumeration member uses.
int32_t EnumArgument(const Arguments::Argument& value) {
  // NULL is checked first so that no conversion is attempted on it; any other value goes through
  // ToLong unchanged.
  return value.IsNull() ? 0 : value.ToLong();
}

}  // namespace

// The table is built once and shared by every ContractLine. Each entry pairs a method name and its
// parameter names with a lambda that converts the raw arguments in the listed order. The lambda
// then calls the member function and wraps the result, or an Empty Variant for a member with no
// result.
const MethodTable& ContractLine::Methods() const {
  // A function-local static is initialized on the first call only, and C++ makes that
  // initialization thread-safe, so concurrent first callers do not build two tables.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<ContractLine>(
        "CreateContractLine", 2, {"headerId", ByRef("values")}, [](ContractLine& self, Args& a) {
          // The result is the new line's CONTRACTLINEID. It is the header's highest line number
          // plus one, unless the values name CONTRACTLINEID themselves. CreateContractLine also
          // adds the ORIGIN and EFFECTIVEDATE defaults to this dictionary and may raise
          // MAXQUANTITY.
          return Variant(self.CreateContractLine(a[0].ToLong(), a[1].AsDictionary()));
        });
    t.Add<ContractLine>("UpdateContractLine", 2, {"headerId", ByRef("values"), "lineId"},
                        [](ContractLine& self, Args& a) {
                          // lineId is passed as the raw Variant, without conversion, so a missing
                          // or NULL argument reaches UpdateContractLine as it came.
                          self.UpdateContractLine(a[0].ToLong(), a[1].AsDictionary(), a[2]);
                          return Variant();
                        });
    t.Add<ContractLine>("ActivateContractLines", 2,
                        {"headerId", "lineIds", ByRef("errorDocuments")},
                        [](ContractLine& self, Args& a) {
                          // The Variant result is returned without wrapping. errorDocuments is
                          // handed over as the argument itself so that refused lines can be
                          // written back to the caller.
                          return self.ActivateContractLines(a[0].ToLong(), a[1], a[2]);
                        });
    t.Add<ContractLine>(
        "GetMaxLineIdInHeader", 2, {"headerId", ConnectionRef("connection")},
        [](ContractLine& self, Args& a) {
          // GetMaxLineIdInHeader raises kObjectRequired for a null connection. Otherwise it locks
          // the header row on that connection and returns the highest line number, or 0 when the
          // header has no lines.
          return Variant(self.GetMaxLineIdInHeader(a[0].ToLong(), ConnectionArgument(a[1])));
        });
    t.Add<ContractLine>("AddPriceBreakup", 3, {"headerId", "lineId", "tier", "breakupType"},
                        [](ContractLine& self, Args& a) {
                          // tier and breakupType stay raw Variants; only the two keys are
                          // converted to numbers here.
                          self.AddPriceBreakup(a[0].ToLong(), a[1].ToLong(), a[2], a[3]);
                          return Variant();
                        });
    t.Add<ContractLine>("AddDiscountBreakup", 3, {"headerId", "lineId", "tier", "breakupType"},
                        [](ContractLine& self, Args& a) {
                          self.AddDiscountBreakup(a[0].ToLong(), a[1].ToLong(), a[2], a[3]);
                          return Variant();
                        });
    t.Add<ContractLine>("DeletePriceBreakups", 3, {"headerId", "lineId", "quantities"},
                        [](ContractLine& self, Args& a) {
                          // quantities is forwarded unconverted, as the list of breakups to
                          // delete.
                          self.DeletePriceBreakups(a[0].ToLong(), a[1].ToLong(), a[2]);
                          return Variant();
                        });
    t.Add<ContractLine>("DeleteDiscountBreakups", 3, {"headerId", "lineId", "quantities"},
                        [](ContractLine& self, Args& a) {
                          self.DeleteDiscountBreakups(a[0].ToLong(), a[1].ToLong(), a[2]);
                          return Variant();
                        });
    t.Add<ContractLine>("UpdatePriceBreakUps", 3, {"headerId", "lineId", "tiers"},
                        [](ContractLine& self, Args& a) {
                          self.UpdatePriceBreakUps(a[0].ToLong(), a[1].ToLong(), a[2]);
                          return Variant();
                        });
    t.Add<ContractLine>("UpdateDiscountBreakUps", 3, {"headerId", "lineId", "tiers"},
                        [](ContractLine& self, Args& a) {
                          self.UpdateDiscountBreakUps(a[0].ToLong(), a[1].ToLong(), a[2]);
                          return Variant();
                        });
    t.Add<ContractLine>("GetContractPriceDiscFromBreakup", 5,
                        {"headerId", "lineId", "quantity", "breakupType", "breakupKind"},
                        [](ContractLine& self, Args& a) {
                          return self.GetContractPriceDiscFromBreakup(
                              a[0].ToLong(), a[1].ToLong(), a[2].ToDouble(), EnumArgument(a[3]),
                              EnumArgument(a[4]));
                        });
    t.Add<ContractLine>("UpdateCalledValues", 5,
                        {"headerId", "lineId", "applicationId", "quantity", "amount"},
                        [](ContractLine& self, Args& a) {
                          self.UpdateCalledValues(a[0].ToLong(), a[1].ToLong(), a[2].ToString(),
                                                  a[3].ToDouble(), a[4].ToDouble());
                          return Variant();
                        });
    t.Add<ContractLine>(
        "UpdateCalledValues21", 6,
        {"headerId", "lineId", "applicationId", "quantity", "amount", "currencyCode"},
        [](ContractLine& self, Args& a) {
          // Same conversions as UpdateCalledValues, with currencyCode as a sixth text argument.
          self.UpdateCalledValues21(a[0].ToLong(), a[1].ToLong(), a[2].ToString(), a[3].ToDouble(),
                                    a[4].ToDouble(), a[5].ToString());
          return Variant();
        });
    t.Add<ContractLine>("UpdateInvoicedValues", 5,
                        {"headerId", "lineId", "applicationId", "quantity", "amount"},
                        [](ContractLine& self, Args& a) {
                          self.UpdateInvoicedValues(a[0].ToLong(), a[1].ToLong(), a[2].ToString(),
                                                    a[3].ToDouble(), a[4].ToDouble());
                          return Variant();
                        });
    t.Add<ContractLine>(
        "UpdateInvoicedValues21", 6,
        {"headerId", "lineId", "applicationId", "quantity", "amount", "currencyCode"},
        [](ContractLine& self, Args& a) {
          self.UpdateInvoicedValues21(a[0].ToLong(), a[1].ToLong(), a[2].ToString(),
                                      a[3].ToDouble(), a[4].ToDouble(), a[5].ToString());
          return Variant();
        });
    t.Add<ContractLine>(
        "InsertDeliverySchedule", 4, {"headerId", "lineId", "deliveryDate", "quantity"},
        [](ContractLine& self, Args& a) {
          self.InsertDeliverySchedule(a[0].ToLong(), a[1].ToLong(), a[2].ToDate(), a[3].ToDouble());
          return Variant();
        });
    t.Add<ContractLine>("UpdateDeliverySchedule", 3, {"headerId", "lineId", "schedules"},
                        [](ContractLine& self, Args& a) {
                          // The schedules argument is read as a dictionary, unlike the other
                          // schedule entries, which take plain Variants.
                          self.UpdateDeliverySchedule(a[0].ToLong(), a[1].ToLong(),
                                                      a[2].AsDictionary());
                          return Variant();
                        });
    t.Add<ContractLine>("DeleteDeliverySchedule", 3, {"headerId", "lineId", "deliveryDates"},
                        [](ContractLine& self, Args& a) {
                          self.DeleteDeliverySchedule(a[0].ToLong(), a[1].ToLong(), a[2]);
                          return Variant();
                        });
    t.Add<ContractLine>("ChangeLineStatus", 2,
                        {"headerIds", "lineStatus", "lineIds", ConnectionRef("connection")},
                        [](ContractLine& self, Args& a) {
                          // Only this entry accepts a missing or Empty connection. It passes a
                          // null ConnectionPtr instead of calling ConnectionArgument, which every
                          // other connection entry calls unconditionally.
                          const Variant& connection = a[3];
                          // headerIds and lineIds are forwarded as raw Variants. Only lineStatus
                          // is converted to a number.
                          self.ChangeLineStatus(a[0], a[1].ToLong(), a[2],
                                                connection.IsMissing() || connection.IsEmpty()
                                                    ? db::ConnectionPtr()
                                                    : ConnectionArgument(connection));
                          return Variant();
                        });
    t.Add<ContractLine>(
        "DeleteLines", 2, {"headerId", "lineIds", ByRef("errorDocuments")},
        [](ContractLine& self, Args& a) { return self.DeleteLines(a[0].ToLong(), a[1], a[2]); });
    t.Add<ContractLine>("TerminateContractLines", 2,
                        {"headerId", "lineIds", ByRef("errorDocuments")},
                        [](ContractLine& self, Args& a) {
                          return self.TerminateContractLines(a[0].ToLong(), a[1], a[2]);
                        });
    t.Add<ContractLine>("ImportActivityDetailsFromERP", 2, {"contractId", "plant", ByRef("errors")},
                        [](ContractLine& self, Args& a) {
                          // The plant is converted to text, and errors is the by-reference
                          // argument that receives the import's failures.
                          return self.ImportActivityDetailsFromERP(a[0].ToLong(), a[1].ToString(),
                                                                   a[2]);
                        });
    t.Add<ContractLine>(
        "CreateCtrLineFromQtn", 5,
        {"origin", "headerId", "input", ByRef("errors"), ConnectionRef("connection")},
        [](ContractLine& self, Args& a) {
          // The input dictionary and the errors argument are forwarded as given, and the
          // connection is converted with ConnectionArgument.
          return self.CreateCtrLineFromQtn(a[0].ToLong(), a[1].ToLong(), a[2].AsDictionary(), a[3],
                                           ConnectionArgument(a[4]));
        });
    t.Add<ContractLine>("CopyContractLine", 3,
                        {"copyFromHeaderId", "lineIds", "createNewLineIds", "headerDefaults"},
                        [](ContractLine& self, Args& a) {
                          // With createNewLineIds false and no target header in headerDefaults,
                          // the copy would reuse the source keys, so CopyContractLine raises
                          // kInvalidProcedureCall. headerDefaults is used only when it holds an
                          // object, so an Empty argument copies into the source header. The result
                          // is an array of the copies' line numbers, in the index order of
                          // lineIds.
                          return self.CopyContractLine(a[0].ToLong(), a[1], a[2].ToBool(), a[3]);
                        });
    // Internal to the deliverable.
    t.Add<ContractLine>(
        "InsertContractUserData", 5,
        {"headerId", "lineMap", "userData", "attributeUnits", ConnectionRef("connection")},
        [](ContractLine& self, Args& a) {
          // lineMap, userData and attributeUnits are forwarded unconverted.
          self.InsertContractUserData(a[0].ToLong(), a[1], a[2], a[3], ConnectionArgument(a[4]));
          return Variant();
        });
    t.Add<ContractLine>("getErrorValues", 3, {"table", "row", ByRef("codes")},
                        [](ContractLine&, Args& a) {
                          // The lambda uses no instance state. The table argument is checked and
                          // unwrapped by FieldTable before GetErrorValues reads the given row and
                          // fills codes.
                          const SafeArray& table = FieldTable(a[0], "The value table", 0, 7);
                          return Variant(GetErrorValues(table, a[1].ToLong(), a[2]));
                        });
    using QuotationRows =
        void (ContractLine::*)(int32_t, const Variant&, const Variant&, const db::ConnectionPtr&);
    // The array lives only while the table is being built, which is why each lambda keeps its own
    // copy of the pointer.
    const std::pair<const char*, QuotationRows> quotation_rows[] = {
        {"AddPriceBreakUpsFromQtn", &ContractLine::AddPriceBreakUpsFromQtn},
        {"AddDiscBreakUpsFromQtn", &ContractLine::AddDiscBreakUpsFromQtn},
        {"AddDelSchedulesFromQtn", &ContractLine::AddDelSchedulesFromQtn}};
    for (const auto& [name, writer] : quotation_rows) {
      t.Add<ContractLine>(name, 4, {"headerId", "lineMap", "table", ConnectionRef("connection")},
                          [writer = writer](ContractLine& self, Args& a) {
                            (self.*writer)(a[0].ToLong(), a[1], a[2], ConnectionArgument(a[3]));
                            return Variant();
                          });
    }
    // The finished table becomes the static's value and is never modified afterwards.
    return t;
  }();
  // The returned reference stays valid for the rest of the program, because the table is a
  // function-local static.
  return table;
}

}  // namespace talvo::contract_mts
