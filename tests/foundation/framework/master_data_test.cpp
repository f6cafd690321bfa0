// The suite's master data behind the substitutes: loading it through
// Talvo.MasterData, the referential checker's answers and the tendering
// product's parameters, on both engines.
#include "foundation/framework/referential_checker.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

// Builds on ContractLineTest's database. SetUp loads one product, one office, and one partner with
// an address and a user, so every test starts from exactly these records.
class MasterDataTest : public ContractLineTest {
 protected:
  void SetUp() override {
    ContractLineTest::SetUp();
    // When the base setup has marked the test skipped, no master data is loaded and checker_ stays
    // unset.
    if (IsSkipped()) return;
    checker_ = GetComponent("Merex.ReferentialChecker");
    // Each Load call goes to Talvo.MasterData by method name. The product, partner and address ids
    // here (1001, 7, 70) are the keys the tests below look up.
    Load("AddProduct", {Variant(int32_t{1001}), Variant("P-1001"), Variant("Hex bolt")});
    Load("AddOffice", {Variant("Berlin")});
    Load("AddBusinessPartner", {Variant(int32_t{7}), Variant("ACME")});
    Load("AddAddress", {Variant(int32_t{70}), Variant(int32_t{7}), Variant("ACME-DOCK")});
    Load("AddPartnerUser",
         {Variant(int32_t{7}), Variant("jdoe"), Variant("JD"), Variant(int32_t{1031})});
  }

  // Wraps ReferenceExists for the CONTRACTLINE context. Keys and values are packed as two parallel
  // arrays, where the key at index i names the column for the value at index i.
  bool Exists(const char* owner, VariantList keys, VariantList values) {
    return CallByName(checker_, "ReferenceExists",
                      {Variant(owner), Variant("CONTRACTLINE"), Array(std::move(keys)),
                       Array(std::move(values))})
        .ToBool();
  }

  ObjectPtr checker_;
};

// Keys may sit anywhere in the index range, up to its top.
TEST_F(MasterDataTest, ReferenceExistsReadsKeysAtTheTopOfTheIndexRange) {
  constexpr int32_t kTop = 2147483647;
  // FromList with a lower bound of kTop - 1 places the two elements at indices 2147483646 and
  // 2147483647, so the array's upper bound is exactly the int32 maximum.
  auto at_top = [](VariantList values) {
    return Variant(SafeArray::FromList(std::move(values), kTop - 1));
  };
  // Product 1001 was loaded in SetUp and 1002 was not, so the same call must answer true and then
  // false.
  for (auto [product, expected] : {std::pair{1001, true}, std::pair{1002, false}}) {
    EXPECT_EQ(CallByName(checker_, "ReferenceExists",
                         {Variant("Ulmo.Product"), Variant("CONTRACTLINE"),
                          at_top({Variant("UNIT"), Variant("PRODUCTID")}),
                          at_top({Variant("EA"), Variant(int32_t{product})})})
                  .ToBool(),
              expected);
  }
}

TEST_F(MasterDataTest, ReferenceExistsAnswersFromTheStoredRecords) {
  struct Case {
    const char* owner;
    VariantList keys, values;
    bool expected;
  };
  // A number matches whether it is passed as an int, as text or as a double, and owner and key
  // names ignore case. Office names ignore case but keep trailing spaces, so "berlin" matches and
  // "Berlin " does not. A null or empty value never matches.
  const Case cases[] = {
      {"Ulmo.Product", {Variant("PRODUCTID")}, {Variant(int32_t{1001})}, true},
      {"Ulmo.Product", {Variant("PRODUCTID")}, {Variant("1001")}, true},
      {"Ulmo.Product", {Variant("PRODUCTID")}, {Variant(int32_t{1002})}, false},
      {"ulmo.product", {Variant("productid")}, {Variant(1001.0)}, true},  // names ignore case
      {"MerexCommon.User", {Variant("OFFICEDESCRIPTION")}, {Variant("berlin")}, true},
      {"MerexCommon.User", {Variant("OFFICEDESCRIPTION")}, {Variant("Berlin ")}, false},
      {"MerexCommon.User", {Variant("OFFICEDESCRIPTION")}, {Variant("Paris")}, false},
      {"MerexCommon.User", {Variant("USERID")}, {Variant("jdoe")}, true},
      {"MerexCommon.BusinessPartner", {Variant("ADDRESSID")}, {Variant(int32_t{70})}, true},
      {"MerexCommon.BusinessPartner", {Variant("ADDRESSID")}, {Variant(int32_t{7})}, false},
      {"MerexCommon.BusinessPartner", {Variant("BUSINESSPARTNERID")}, {Variant(int32_t{7})}, true},
      // The first key the owner knows decides, wherever it stands.
      {"MerexCommon.BusinessPartner",
       {Variant("ZIP"), Variant("ADDRESSID")},
       {Variant(int32_t{1000}), Variant(int32_t{70})},
       true},
      {"Ulmo.Product", {Variant("PRODUCTID")}, {Variant::Null()}, false},
      {"MerexCommon.User", {Variant("OFFICEDESCRIPTION")}, {Variant("")}, false},
  };
  // The failure message names the last key and value, which are the ones that differ between
  // cases.
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(c.owner, c.keys, c.values), c.expected)
        << c.owner << " " << c.keys.back().ToString() << " " << DisplayText(c.values.back());
  }
}

TEST_F(MasterDataTest, ChecksThatCannotBeMadeFail) {
  struct Case {
    const char* name;
    const char* owner;
    VariantList keys, values;
  };
  // Unknown owners, unknown keys, keys that belong to another owner, and text that is not a number
  // for a numeric key all raise failures instead of answering false.
  const Case cases[] = {
      {"unknown owner", "Ulmo.Catalogue", {Variant("PRODUCTID")}, {Variant(int32_t{1001})}},
      {"unknown key", "Ulmo.Product", {Variant("PRODUCTCODE")}, {Variant("P-1001")}},
      {"key of another owner", "MerexCommon.User", {Variant("ADDRESSID")}, {Variant(int32_t{70})}},
      {"number that is none", "Ulmo.Product", {Variant("PRODUCTID")}, {Variant("1001'--")}},
  };
  for (const Case& c : cases) {
    // A nonzero number means the check raised a failure rather than returning an answer.
    EXPECT_NE(NumberOf([&] { Exists(c.owner, c.keys, c.values); }), 0) << c.name;
  }
  // An unknown owner gets its own number and source, and the description names the owner.
  Failure unknown = FailureOf([&] { Exists("Ulmo.Catalogue", {Variant("X")}, {Variant(1)}); });
  EXPECT_EQ(unknown.number(), framework::kUnknownReference);
  EXPECT_EQ(unknown.source(), "Merex.ReferentialChecker");
  EXPECT_NE(unknown.description().find("Ulmo.Catalogue"), std::string::npos);
}

// Loading an existing key again replaces the record. Row counts stay at 1 while text columns take
// the latest values; "BERLIN" replaces "Berlin", so office names are keyed without regard to case.
TEST_F(MasterDataTest, AddingAgainReplacesTheRecord) {
  Load("AddProduct", {Variant(int32_t{1001}), Variant("P-1001"), Variant("Hex bolt M8")});
  Load("AddOffice", {Variant("BERLIN")});
  Load("AddAddress", {Variant(int32_t{70}), Variant(int32_t{7}), Variant("MAIN")});
  EXPECT_EQ(CountRows("PRODUCT"), 1);
  EXPECT_EQ(QueryValue("SELECT PRODUCTDESC FROM PRODUCT").ToString(), "Hex bolt M8");
  EXPECT_EQ(CountRows("OFFICE"), 1);
  EXPECT_EQ(QueryValue("SELECT ADDRESSCODE FROM PARTNERADDRESS").ToString(), "MAIN");
  EXPECT_EQ(QueryValue("SELECT LOCALEID FROM PARTNERUSER WHERE USERID = 'jdoe'").ToLong(), 1031);
  // Code and description may be left out.
  Load("AddProduct", {Variant(int32_t{1002})});
  EXPECT_TRUE(QueryValue("SELECT PRODUCTCODE FROM PRODUCT WHERE PRODUCTID = 1002").IsNull());
}

// An address or user for partner 8 is refused because that partner was never loaded, and blank
// office or parameter names are refused too. Afterwards the counts still show only the single rows
// loaded in SetUp.
TEST_F(MasterDataTest, LoadingRefusesRecordsWithoutTheirOwner) {
  EXPECT_NE(NumberOf([&] {
              Load("AddAddress", {Variant(int32_t{80}), Variant(int32_t{8}), Variant("X")});
            }),
            0);
  EXPECT_NE(NumberOf([&] { Load("AddPartnerUser", {Variant(int32_t{8}), Variant("ghost")}); }), 0);
  EXPECT_NE(NumberOf([&] { Load("AddOffice", {Variant("  ")}); }), 0);
  EXPECT_NE(NumberOf([&] { Load("SetParameter", {Variant(""), Variant("1")}); }), 0);
  EXPECT_EQ(CountRows("PARTNERADDRESS"), 1);
  EXPECT_EQ(CountRows("PARTNERUSER"), 1);
}

// Parameters always come back as text. A name never stored gives an empty String, a stored 1 reads
// as "1", names ignore case, a new value replaces the old one, and a stored null reads as "".
TEST_F(MasterDataTest, ParametersOfTheTenderingProduct) {
  ObjectPtr parameters = GetComponent("NordeUtility.Parameter");
  auto get = [&](const char* name) {
    return CallByName(parameters, "GetParameter", {Variant(name)});
  };
  EXPECT_EQ(get("PLANNEDACQUISITIONCOST").type(), VarType::String);
  EXPECT_EQ(get("PLANNEDACQUISITIONCOST").ToString(), "");  // not stored: empty text
  Load("SetParameter", {Variant("PLANNEDACQUISITIONCOST"), Variant(int32_t{1})});
  Load("SetParameter", {Variant("DELIMETERFORPROJECTSEGMENTATION"), Variant("-")});
  EXPECT_EQ(get("PLANNEDACQUISITIONCOST").ToString(), "1");
  EXPECT_EQ(get("plannedacquisitioncost").ToString(), "1");
  Load("SetParameter", {Variant("PLANNEDACQUISITIONCOST"), Variant("2")});
  EXPECT_EQ(get("PLANNEDACQUISITIONCOST").ToString(), "2");
  EXPECT_EQ(get("DELIMETERFORPROJECTSEGMENTATION").ToString(), "-");
  Load("SetParameter", {Variant("EMPTYONE"), Variant::Null()});
  EXPECT_EQ(get("EMPTYONE").ToString(), "");
}

// Talvo.MasterData joins the open TransactionScope. The new product is visible to the checker
// inside the scope and gone after the rollback.
TEST_F(MasterDataTest, LoadedDataBelongsToTheCallersTransaction) {
  {
    TransactionScope scope;
    ObjectPtr master = GetComponent("Talvo.MasterData");
    CallByName(master, "AddProduct", {Variant(int32_t{2002})});
    ObjectPtr checker = GetComponent("Merex.ReferentialChecker");
    EXPECT_TRUE(CallByName(checker, "ReferenceExists",
                           {Variant("Ulmo.Product"), Variant("CONTRACTLINE"),
                            Array({Variant("PRODUCTID")}), Array({Variant(int32_t{2002})})})
                    .ToBool());
    // Rolling back inside the block means that leaving the scope cannot commit the row.
    scope.Rollback();
  }
  EXPECT_EQ(CountRows("PRODUCT", "PRODUCTID = 2002"), 0);
}

}  // namespace
}  // namespace talvo::testing
