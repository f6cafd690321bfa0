// Changing contract lines: one line or every line of a header, with the
// reference checks of the changed master data, the quantity limit, the
// tiers of lines that take their price or discount from them, and the line
// amount; all rows are written in one batch once every row has passed.
#include <map>
#include <set>
#include <vector>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/contract_utility.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_lock.h"
#include "contract_mts/line/line_values.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

constexpr const char* kAmountInputs[] = {"QUANTITY", "PRICE", "DISCPERC", "DISCAMOUNT",
                                         "LANDEDCOST"};

// Every row read carries these, whatever the caller changes: the flags and
// type that decide the tiers, the limit pair and the amount inputs.
constexpr const char* kRowColumns[] = {
    "CONTRACTLINEID", "LINEAMOUNT", "BREAKUPTYPE", "INCLPRICEBKP", "INCLDISCBKP", "QUANTITY",
    "MAXQUANTITY",    "PRICE",      "DISCPERC",    "DISCAMOUNT",   "LANDEDCOST"};

bool Has(const Dictionary& values, const char* key) {
  return values.Exists(Variant(key));
}

// Asks the framework whether the record a changed reference points to
// exists; `number`/`text` is the failure when it does not.
void CheckReference(const ObjectPtr& checker, const char* owner, const char* key,
                    const Variant& value, int32_t number, const char* text) {
  const bool exists = CallByName(checker, "ReferenceExists",
                                 {Variant(owner), Variant("CONTRACTLINE"),
                                  Variant(SafeArray::FromList({Variant(key)})),
                                  Variant(SafeArray::FromList({value}))})
                          .ToBool();
  if (!exists) Raise(number, text);
}

// The references the dictionary changes, in this order: product, office,
// ship-to and ship-from address.  A blank value clears the reference and
// needs no check; so does an address of 0.
void CheckReferences(const Dictionary& values) {
  ObjectPtr checker = GetComponent("Merex.ReferentialChecker");
  const Variant product = values.Item(Variant("PRODID"));
  if (Has(values, "PRODID") && !product.IsBlank()) {
    CheckReference(checker, "Ulmo.Product", "PRODUCTID", product, kProductDoesNotExist,
                   "Product does not exist");
  }
  const Variant office = values.Item(Variant("ADMINOFFICE"));
  if (Has(values, "ADMINOFFICE") && !office.IsBlank()) {
    CheckReference(checker, "MerexCommon.User", "OFFICEDESCRIPTION", Variant(office.ToString()),
                   kAdminOfficeDoesNotExist, "Admin Office does not exist");
  }
  const struct {
    const char* column;
    int32_t number;
    const char* text;
  } addresses[] = {
      {"SHIPTOADDR", kShipToAddressDoesNotExist, "Ship to Address does not exist"},
      {"SHIPFMADDR", kShipFromAddressDoesNotExist, "Ship from Address does not exist"}};
  for (const auto& address : addresses) {
    const Variant value = values.Item(Variant(address.column));
    if (!Has(values, address.column) || value.IsBlank() || !Differs(value, Variant(int32_t{0}))) {
      continue;
    }
    CheckReference(checker, "MerexCommon.BusinessPartner", "ADDRESSID", Variant(value.ToLong()),
                   address.number, address.text);
  }
}

// The lines to change as an SQL list of numbers; empty when the header has
// no lines.
std::string LinesToChange(int32_t header_id, const Variant& line_id) {
  if (line_id.IsMissing()) {
    ObjectPtr query = GetComponent("TalvoContract.Contract");
    const Variant lines =
        CallByName(query, "GetAllLinesFromHeader",
                   {Variant(header_id), Variant(SafeArray::FromList({Variant("CONTRACTLINEID")}))});
    if (!lines.IsObject()) return {};
    return db::JoinWholeNumbers(Variant(lines.AsDictionary()->Keys()));
  }
  const bool exists =
      !line_id.IsBlank() &&
      CheckIfExistsInTable(
          "CONTRACTLINE",
          SafeArray::FromList({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID")}),
          SafeArray::FromList({Variant(header_id), Variant(line_id.ToLong())}),
          SafeArray::FromList({Variant(false), Variant(false)}));
  if (!exists) Raise(kContractLineDoesNotExist, "Contract Line does not exist");
  return db::SqlLong(line_id.ToLong());
}

// The caller's columns, checked to be plain column names (they are written
// into the SQL text); blank values become Null in the caller's dictionary.
std::vector<std::string> FieldList(Dictionary& values) {
  std::vector<std::string> fields;
  for (const auto& entry : values.entries()) {
    fields.push_back(UpperCase(db::CheckedColumnName(entry.key)));
  }
  BlanksToNull(values);
  return fields;
}

// The caller's values keyed by upper-case column name, so that a key
// written in another case is checked and computed with like any other;
// blanks are Null here as they will be in the caller's dictionary.
void ByColumn(const Dictionary& values, Dictionary& by_column) {
  for (const auto& entry : values.entries()) {
    by_column.SetItem(Variant(UpperCase(db::CheckedColumnName(entry.key))),
                      entry.value.IsBlank() ? Variant::Null() : entry.value);
  }
}

std::string SelectText(int32_t header_id, const std::vector<std::string>& fields,
                       const std::string& lines) {
  std::set<std::string> read;
  auto sql = NewTextAccumulator();
  sql->Add("SELECT ");
  for (const char* column : kRowColumns) {
    sql->Add(read.empty() ? column : std::string(", ") + column);
    read.insert(column);
  }
  for (const std::string& field : fields) {
    if (read.insert(field).second) sql->Add(", " + field);
  }
  sql->Add(" FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
  sql->Add(" AND CONTRACTLINEID IN(" + lines + ")");
  return sql->Value();
}

// How one row changes: the caller's values, with the price or discount of
// the row's own tiers in their place where those apply.
class LineChange {
 public:
  LineChange(ContractLine& lines, int32_t header_id, const Dictionary& values, db::Recordset& row)
      : lines_(lines), header_id_(header_id), values_(values), row_(row) {}

  // The columns this row took from its tiers, with their values.
  const std::map<std::string, Variant>& tier_values() const { return tiers_; }

  void Apply(const std::vector<std::string>& fields) {
    CheckLimit();
    bool changed = FollowTiers();
    for (const char* input : {"PRICE", "DISCPERC", "DISCAMOUNT", "LANDEDCOST"}) {
      if (Given(input) && Differs(Input(input), row_.Field(input))) changed = true;
    }
    if (changed) {
      row_.SetField("LINEAMOUNT", Variant(ContractUtility::CalculateAmount(
                                      Amount("QUANTITY"), Amount("PRICE"), Amount("DISCPERC"),
                                      Amount("DISCAMOUNT"), Amount("LANDEDCOST"))));
    }
    for (const std::string& field : fields) {
      // The amount is computed here, never taken from the caller.
      if (field == "LINEAMOUNT") continue;
      if (tiers_.count(field) == 0) row_.SetField(field, values_.Item(Variant(field)));
    }
    // A price or discount taken from the tiers is stored with the amount it
    // produced, so the line never shows one price and the amount of another.
    for (const auto& [column, value] : tiers_) row_.SetField(column, value);
  }

 private:
  // Whether the caller gives a value for the column, or the tiers do.
  bool Given(const char* column) const {
    return tiers_.count(column) != 0 || values_.Exists(Variant(column));
  }
  Variant Input(const char* column) const {
    if (auto tier = tiers_.find(column); tier != tiers_.end()) return tier->second;
    return values_.Item(Variant(column));
  }
  // An amount input: the tier's or the caller's value (a blank one fails
  // the conversion), else the row's stored one.  Reading a value the caller
  // left out as 0 would price a line whose price alone changed at a
  // quantity of 0.
  double Amount(const char* column) const {
    if (Given(column)) return Input(column).ToDouble();
    return StoredNumber(row_.Field(column));
  }

  // The quantity may not exceed the maximum, either taken from the caller
  // or as stored.  A NULL on either side is no limit to check.
  void CheckLimit() const {
    if (!values_.Exists(Variant("QUANTITY")) && !values_.Exists(Variant("MAXQUANTITY"))) return;
    const Variant quantity = values_.Exists(Variant("QUANTITY")) ? values_.Item(Variant("QUANTITY"))
                                                                 : row_.Field("QUANTITY");
    const Variant maximum = values_.Exists(Variant("MAXQUANTITY"))
                                ? values_.Item(Variant("MAXQUANTITY"))
                                : row_.Field("MAXQUANTITY");
    if (quantity.IsNull() || maximum.IsNull()) return;
    if (quantity.ToDouble() > maximum.ToDouble()) {
      Raise(kMaximumQuantityBelowQuantity,
            "Maximum quantity is less than the quantity. Contract header & line :: " +
                std::to_string(header_id_) + " - " + row_.Field("CONTRACTLINEID").ToString());
    }
  }

  // A changed quantity moves a line that takes its price or discount from
  // its tiers onto the tier for the new quantity.  Returns whether the
  // quantity changed.
  bool FollowTiers() {
    const Variant quantity = values_.Item(Variant("QUANTITY"));
    if (!values_.Exists(Variant("QUANTITY")) || !Differs(quantity, row_.Field("QUANTITY"))) {
      return false;
    }
    const int32_t line_id = row_.Field("CONTRACTLINEID").ToLong();
    const Variant type = row_.Field("BREAKUPTYPE");
    const int32_t breakup_type = type.IsNull() ? 0 : type.ToLong();
    if (IsSet(row_.Field("INCLPRICEBKP"))) {
      const Variant tier = lines_.GetContractPriceDiscFromBreakup(
          header_id_, line_id, quantity.ToDouble(), breakup_type, EBreakupKind::PRICE);
      if (!tier.IsEmpty()) Take("PRICE", tier.AsArray().At(0));
    }
    if (IsSet(row_.Field("INCLDISCBKP"))) {
      const Variant tier = lines_.GetContractPriceDiscFromBreakup(
          header_id_, line_id, quantity.ToDouble(), breakup_type, EBreakupKind::DISCOUNT);
      if (!tier.IsEmpty()) {
        Take("DISCPERC", tier.AsArray().At(0));
        Take("DISCAMOUNT", tier.AsArray().At(1));
      }
    }
    return true;
  }

  // A tier value that differs from the row's replaces the caller's for this
  // row.
  void Take(const char* column, const Variant& value) {
    if (Differs(row_.Field(column), value)) tiers_[column] = value;
  }

  ContractLine& lines_;
  int32_t header_id_;
  const Dictionary& values_;
  db::Recordset& row_;
  std::map<std::string, Variant> tiers_;
};

}  // namespace

void ContractLine::UpdateContractLine(int32_t header_id, const DictionaryPtr& line_values,
                                      const Variant& line_id) {
  Guard("TalvoContractMTS.ContractLine.UpdateContractLine", Votes::Yes, [&] {
    Dictionary& values = *line_values;
    Dictionary given;  // the caller's values by column, blanks made Null
    ByColumn(values, given);
    // A failed reference check leaves the caller's dictionary as it was.
    CheckReferences(given);
    // A header without lines (or no header at all) gives an empty list,
    // which the statement below refuses: there is no line to change.
    const std::string lines = LinesToChange(header_id, line_id);
    const std::vector<std::string> fields = FieldList(values);

    db::ConnectionPtr connection = GetTalvoConnection();
    // The amount is computed from the quantity, price and discounts read
    // below: they must still be the stored ones when the rows are written.
    LockLines(*connection, header_id, lines);
    db::RecordsetPtr rows = connection->Open(SelectText(header_id, fields, lines),
                                             db::CursorType::Static, db::LockType::BatchOptimistic);
    rows->Detach();
    CloseConnection(connection);
    // Each row starts from the caller's values as given: tier values one
    // row takes must not carry over to the next.  The caller's dictionary
    // keeps the tier values last taken.
    for (; !rows->IsEOF(); rows->MoveNext()) {
      LineChange change(*this, header_id, given, *rows);
      change.Apply(fields);
      for (const auto& [column, value] : change.tier_values())
        values.SetItem(Variant(column), value);
    }

    connection = GetTalvoConnection();
    rows->Attach(connection);
    rows->UpdateBatch();
    CloseRecordset(rows);
    CloseConnection(connection);
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
