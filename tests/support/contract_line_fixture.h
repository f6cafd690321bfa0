// What the contract line tests share: a header to hang lines on, the line
// component, the master data loader, and short ways to read a line back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/test_database.h"

namespace talvo::testing {

// The error numbers the line operations raise, as callers see them.
constexpr int32_t kShipToAddress = -2147218978;
constexpr int32_t kShipFromAddress = -2147218977;
constexpr int32_t kHeaderDoesNotExist = -2147218976;
constexpr int32_t kProduct = -2147218975;
constexpr int32_t kAdminOffice = -2147218974;
constexpr int32_t kLineDoesNotExist = -2147218972;
constexpr int32_t kPriceTierDefined = -2147218969;
constexpr int32_t kDiscountTierDefined = -2147218968;
constexpr int32_t kPriceTierMissing = -2147218967;
constexpr int32_t kDiscountTierMissing = -2147218966;
constexpr int32_t kAmountExceedsLimit = -2147218961;
constexpr int32_t kMaximumBelowQuantity = -2147218928;

inline DictionaryPtr Values(std::initializer_list<std::pair<const char*, Variant>> entries) {
  auto values = Dictionary::Create();
  for (const auto& [key, value] : entries) values->Add(Variant(key), value);
  return values;
}

inline Variant Array(VariantList values) {
  return Variant(SafeArray::FromList(std::move(values)));
}

// The number of the failure a call raises; 0 when it raises none.
inline int32_t NumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

// The failure a call must raise.
inline Failure FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "the call raised no failure";
  return Failure(err::kGenericFailure, "", "no failure");
}

class ContractLineTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    Clock::Set(DateTime::FromParts(2026, 12, 11, 10, 15, 0));
    lines_ = GetComponent("TalvoContractMTS.ContractLine");
    master_ = GetComponent("Talvo.MasterData");
  }
  void TearDown() override {
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  int32_t NewHeader() {
    ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
    return CallByName(contract, "CreateContractHeader", {Variant(Dictionary::Create())}).ToLong();
  }
  // A line written directly, bypassing the component.
  void InsertLine(int32_t header, int32_t line, const std::string& columns = "",
                  const std::string& values = "") {
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID" +
            (columns.empty() ? "" : ", " + columns) + ") VALUES (" + std::to_string(header) + "," +
            std::to_string(line) + (values.empty() ? "" : "," + values) + ")");
  }
  int32_t Create(int32_t header, const DictionaryPtr& values) {
    return CallByName(lines_, "CreateContractLine", {Variant(header), Variant(values)}).ToLong();
  }
  void Update(int32_t header, const DictionaryPtr& values, Variant line = Variant::Missing()) {
    VariantList args{Variant(header), Variant(values)};
    if (!line.IsMissing()) args.push_back(line);
    CallByName(lines_, "UpdateContractLine", std::move(args));
  }
  Variant Column(int32_t header, int32_t line, const std::string& column) {
    return QueryValue("SELECT " + column + " FROM CONTRACTLINE WHERE CONTRACTHEADERID = " +
                      std::to_string(header) + " AND CONTRACTLINEID = " + std::to_string(line));
  }
  double Number(int32_t header, int32_t line, const std::string& column) {
    return Column(header, line, column).ToDouble();
  }
  void Load(const char* method, VariantList args) { CallByName(master_, method, std::move(args)); }
  // The tendering product installed, planning acquisition cost on `basis`
  // (Empty: the parameter is not set).
  void InstallNorde(const Variant& basis) {
    database().WriteConfiguration("<application key=\"Norde\"/>");
    if (!basis.IsEmpty()) Load("SetParameter", {Variant("PLANNEDACQUISITIONCOST"), basis});
  }

  ObjectPtr lines_;
  ObjectPtr master_;
};

}  // namespace talvo::testing
