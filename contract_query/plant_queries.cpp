// The plants at which contracts are used, from the result rows the ERP
// export wrote: GetAllContractPlantsDetails, GetSumOfActivityDetailsbyPlant
// and GetActiveContractsWithPlants.
#include <map>
#include <string>
#include <vector>

#include "contract_query/contract.h"
#include "contract_query/row_values.h"
#include "foundation/components/component_host.h"
#include "foundation/components/general.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"

namespace talvo::contract_query {
namespace {

// One active contract's ERP row, as GetActiveContractsWithPlants lists it.
struct PlantRow {
  std::string plant;
  Variant header;
  std::string buyer;
  Variant document;
};

// The buyer's employee number as a whole number, 0 when it is none.  A
// buyer the membership directory does not know cannot be listed.
int32_t EmployeeNumber(const std::string& buyer) {
  ObjectPtr user = GetUserObject(buyer);
  if (!user) {
    Raise(err::kObjectRequired,
          "Object required: the membership directory holds no user '" + buyer + "'");
  }
  const Variant number = CallByName(user, "EmployeeNumber");
  const std::string text = number.IsNull() || number.IsEmpty() ? std::string() : number.ToString();
  const Variant value(text);
  return value.IsNumeric() ? value.ToLong() : 0;
}

SafeArray PlantTable(const std::vector<const PlantRow*>& rows,
                     std::map<std::string, int32_t>& employee_numbers) {
  SafeArray table(0, 2, 0, static_cast<int32_t>(rows.size()) - 1);
  for (size_t j = 0; j < rows.size(); ++j) {
    const PlantRow& row = *rows[j];
    auto known = employee_numbers.find(row.buyer);
    if (known == employee_numbers.end()) {
      known = employee_numbers.emplace(row.buyer, EmployeeNumber(row.buyer)).first;
    }
    const int32_t at = static_cast<int32_t>(j);
    table.At(0, at) = row.header;
    table.At(1, at) = Variant(known->second);
    table.At(2, at) = row.document;
  }
  return table;
}

}  // namespace

DictionaryPtr Contract::GetAllContractPlantsDetails(int32_t contract_id, const Variant& field_names,
                                                    int32_t result_type) {
  return Guard("TalvoContract.Contract.GetAllContractPlantsDetails", [&] {
    auto sql = NewTextAccumulator();
    // The plants of a contract are taken to be those of one of its lines
    // (the lowest that has rows of the source): an export sends every
    // exportable line to each plant, so any exported line tells them.
    sql->Add(" SELECT CONTRACTLINEID FROM CONTRACTRESULT WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(contract_id));
    sql->Add(" AND RESULTTYPE = " + db::SqlLong(result_type));
    sql->Add(" ORDER BY CONTRACTLINEID");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr first =
        connection->Open(sql->Value(), db::CursorType::ForwardOnly, db::LockType::ReadOnly, 1);
    const int32_t line = first->IsEOF() ? 0 : first->Field(0).ToLong();
    CloseRecordset(first);
    sql->Reset();

    sql->Add(" SELECT PLANTCODE, ");
    sql->Add(db::JoinColumnNames(field_names, " , "));
    sql->Add(" FROM CONTRACTRESULT WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(contract_id));
    sql->Add(" AND CONTRACTLINEID = " + db::SqlLong(line));
    sql->Add(" AND RESULTTYPE = " + db::SqlLong(result_type));
    db::RecordsetPtr rows = connection->Open(sql->Value());
    auto plants = Dictionary::Create();
    const FieldPositions fields = FindFields(*rows, field_names.AsArray());
    for (; !rows->IsEOF(); rows->MoveNext()) {
      KeyedValues plant = TakeKeyedRow(*rows, fields, false);
      plants->Add(plant.key, Variant(std::move(plant.values)));
    }
    CloseRecordset(rows);
    CloseConnection(connection);
    return plants;
  });
}

DictionaryPtr Contract::GetSumOfActivityDetailsbyPlant(int32_t contract_id, int32_t result_type) {
  return Guard("TalvoContract.Contract.GetSumOfActivityDetailsByPlant", [&] {
    const DictionaryPtr plants = GetAllContractPlantsDetails(
        contract_id, Variant(SafeArray::FromList({Variant("PLANTCODE")})), result_type);
    // The result type only chooses the plants: the sums are always those
    // of the ERP rows, the figures the ERP reported per plant.
    const std::string base =
        " SELECT SUM(CALLEDAMOUNT)CALLAMOUNT, SUM(INVOICEDAMOUNT)INVOICEAMOUNT "
        " FROM CONTRACTRESULT WHERE CONTRACTHEADERID = " +
        db::SqlLong(contract_id) + " AND RESULTTYPE = " + std::to_string(EContractResultType::ERP);
    auto sums = Dictionary::Create();
    db::ConnectionPtr connection = GetTalvoConnection();
    for (const auto& entry : plants->entries()) {
      db::RecordsetPtr row =
          connection->Open(base + " AND PLANTCODE = " + db::SqlString(entry.key.ToString()));
      if (!row->IsEOF()) {
        sums->Add(
            entry.key,
            Variant(SafeArray::FromList({row->Field("CALLAMOUNT"), row->Field("INVOICEAMOUNT")})));
      }
      CloseRecordset(row);
    }
    CloseConnection(connection);
    return sums;
  });
}

DictionaryPtr Contract::GetActiveContractsWithPlants() {
  return Guard("TalvoContract.Contract.GetActiveContractsWithPlants", [&]() -> DictionaryPtr {
    auto sql = NewTextAccumulator();
    sql->Add(
        "SELECT HEADER.CONTRACTHEADERID, HEADER.BUYERID, RESULT.PLANTCODE, RESULT.RESULTDOCNO ");
    sql->Add("FROM CONTRACTHEADER AS HEADER ");
    sql->Add("INNER JOIN CONTRACTRESULT AS RESULT ");
    sql->Add("ON HEADER.CONTRACTHEADERID = RESULT.CONTRACTHEADERID ");
    sql->Add("WHERE HEADER.HEADERSTATUS=" + std::to_string(EContractHeaderStatus::Active) + " ");
    sql->Add("AND RESULT.RESULTTYPE=" + std::to_string(EContractResultType::ERP) + " ");
    sql->Add("ORDER BY RESULT.PLANTCODE ASC");
    std::vector<PlantRow> rows = ReadQuery(sql->Value(), [](db::Recordset& found) {
      std::vector<PlantRow> read;
      for (; !found.IsEOF(); found.MoveNext()) {
        const Variant buyer = found.Field(1);
        read.push_back(PlantRow{found.Field(2).ToString(), found.Field(0),
                                buyer.IsNull() ? std::string() : buyer.ToString(), found.Field(3)});
      }
      return read;
    });
    if (rows.empty()) return nullptr;

    // Runs of one plant; codes that differ only in case are one plant (the
    // column sorts them together), listed under the code of its last row.
    auto plants = Dictionary::Create();
    std::map<std::string, int32_t> employee_numbers;
    std::vector<const PlantRow*> run;
    for (const PlantRow& row : rows) {
      if (!run.empty() && !EqualsNoCase(run.back()->plant, row.plant)) {
        plants->Add(Variant(run.back()->plant), Variant(PlantTable(run, employee_numbers)));
        run.clear();
      }
      run.push_back(&row);
    }
    plants->Add(Variant(run.back()->plant), Variant(PlantTable(run, employee_numbers)));
    return plants;
  });
}

}  // namespace talvo::contract_query
