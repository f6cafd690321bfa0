// The referential integrity checker: every origin it knows, the pairing of
// key names and values, and the failures of keys that are no numbers.
#include "tests/support/alert_fixture.h"

namespace talvo::testing {
namespace {

// Fixture holding the TalvoGeneral.RIChecker component. Exists passes the origin, the key names
// and the key values as two parallel arrays.
class RIChecker : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // When the base setup skipped or failed, no component is created and checker_ stays unset.
    if (IsSkipped() || HasFatalFailure()) return;
    checker_ = GetComponent("TalvoGeneral.RIChecker");
  }
  bool Exists(const char* origin, VariantList keys, VariantList values) {
    return CallByName(checker_, "Exists",
                      {Variant(origin), Array(std::move(keys)), Array(std::move(values))})
        .ToBool();
  }
  bool Exists(const char* origin, const char* key, Variant value) {
    return Exists(origin, {Variant(key)}, {std::move(value)});
  }
  ObjectPtr checker_;
};

// One row per origin: the insert statement adds a row referring to value, while absent is referred
// to by nothing.
struct Origin {
  const char* origin;
  const char* key;
  Variant value;   // referred to by the row below
  Variant absent;  // referred to by nothing
  const char* insert;
};

TEST_F(RIChecker, EveryOriginFindsItsReferences) {
  // Each origin is looked up in its own referring table and column, for example ADDRESS through
  // CONTRACTLINE.SHIPFMADDR. Values compare as numbers where the column holds them: PLANT "007"
  // finds '7', PRODUCT 1001.0 finds 1001 and BUSINESSPARTNER "7" finds 7.
  const Origin origins[] = {
      {"ADDRESS", "ADDRESSID", Variant(int32_t{15}), Variant(int32_t{16}),
       "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, SHIPFMADDR) VALUES (1, 1, 15)"},
      {"BUSINESSPARTNER", "BUSINESSPARTNERID", Variant("7"), Variant("8"),
       "INSERT INTO ALERT (ALERTTYPE, BUSINESSPARTNERID) VALUES (5, 7)"},
      {"CATEGORY", "CATEGORYID", Variant(int32_t{3}), Variant(int32_t{4}),
       "INSERT INTO CONTRACTHEADER (CATEGORYID) VALUES (3)"},
      {"PLANT", "PLANTCODE", Variant("007"), Variant("8"),
       "INSERT INTO CONTRACTRESULT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE) VALUES (1, 1, "
       "'7')"},
      {"COMMODITY", "COMMODITYCODE", Variant("FAST"), Variant("SLOW"),
       "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, COMMCODE) VALUES (1, 1, "
       "'FAST')"},
      {"CURRENCY", "CURRENCYCODE", Variant("EUR"), Variant("USD"),
       "INSERT INTO CONTRACTHEADER (CURRENCYCODE) VALUES ('EUR')"},
      {"DELIVERYMETHOD", "DELIVERYMETHODCODE", Variant("AIR"), Variant("SEA"),
       "INSERT INTO CONTRACTHEADER (DELIVERYMETHODCODE) VALUES ('AIR')"},
      {"DELIVERYTERM", "DELIVERYTERMCODE", Variant("FOB"), Variant("CIF"),
       "INSERT INTO CONTRACTHEADER (DELIVERYTERMCODE) VALUES ('FOB')"},
      {"OFFICE", "OFFICEDESCRIPTION", Variant("Berlin"), Variant("Paris"),
       "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, ADMINOFFICE) VALUES (1, 1, "
       "'Berlin')"},
      {"PACKAGINGTERM", "PACKAGINGTERMCODE", Variant("BOX"), Variant("BAG"),
       "INSERT INTO CONTRACTHEADER (PACKAGINGTERMCODE) VALUES ('BOX')"},
      {"PAYMENTMETHOD", "PAYMENTMETHODCODE", Variant("WIRE"), Variant("CASH"),
       "INSERT INTO CONTRACTHEADER (PAYMENTMETHODCODE) VALUES ('WIRE')"},
      {"PAYMENTTERM", "PAYMENTTERMCODE", Variant("N30"), Variant("N60"),
       "INSERT INTO CONTRACTHEADER (PAYMENTTERMCODE) VALUES ('N30')"},
      {"PENALTYTERM", "PENALTYTERMCODE", Variant("P1"), Variant("P2"),
       "INSERT INTO CONTRACTHEADER (PENALTYTERMCODE) VALUES ('P1')"},
      {"PRODUCT", "PRODUCTID", Variant(1001.0), Variant(int32_t{1002}),
       "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRODID) VALUES (1, 1, 1001)"},
      {"UNIT", "UNITCODE", Variant("KG"), Variant("EA"),
       "INSERT INTO CONTRACTUSERDATA (CONTRACTHEADERID, CONTRACTLINEID, UNITCODE) VALUES (1, 1, "
       "'KG')"},
      {"USER", "USERID", Variant("anna"), Variant("ben"),
       "INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE) VALUES ('anna', 8)"},
      {"WARRANTYTERM", "WARRANTYTERMCODE", Variant("W2"), Variant("W3"),
       "INSERT INTO CONTRACTHEADER (WARRANTYTERMCODE) VALUES ('W2')"},
  };
  // For each origin: not found before the insert, found after it, and the absent value never
  // found.
  for (const Origin& o : origins) {
    SCOPED_TRACE(o.origin);
    EXPECT_FALSE(Exists(o.origin, o.key, o.value));
    Execute(o.insert);
    EXPECT_TRUE(Exists(o.origin, o.key, o.value));
    EXPECT_FALSE(Exists(o.origin, o.key, o.absent));
    // Emptying the tables keeps one origin's row from counting for the next.
    database().EmptyTables();
  }
}

TEST_F(RIChecker, KeysPairWithValuesInAnyCase) {
  Execute("INSERT INTO CONTRACTHEADER (SHIPTOADDR) VALUES (15)");
  EXPECT_TRUE(Exists("address", "addressid", Variant(int32_t{15})));
  // Origin and key names match in any case. Keys pair with values by position and an unused key
  // such as ZIP is ignored, so ADDRESSID is found with 15 but not with 1000.
  EXPECT_TRUE(Exists("Address", {Variant("ZIP"), Variant("ADDRESSID")},
                     {Variant(int32_t{1000}), Variant(int32_t{15})}));
  EXPECT_FALSE(Exists("ADDRESS", {Variant("ADDRESSID"), Variant("ZIP")},
                      {Variant(int32_t{1000}), Variant(int32_t{15})}));
  // USER also finds a user named as an alert's SENDERID, not only in subscriptions.
  Execute("INSERT INTO ALERT (ALERTTYPE, SENDERID) VALUES (1, 'carl')");
  EXPECT_TRUE(Exists("USER", "USERID", Variant("carl")));
}

TEST_F(RIChecker, UnknownOriginsAndMissingKeys) {
  // An unknown origin answers false rather than failing.
  EXPECT_FALSE(Exists("SUPPLIER", "SUPPLIERID", Variant("x")));
  // A key name the origin does not know leaves the searched value empty. EUR therefore counts as
  // found once any row with an empty CURRENCYCODE exists, though no row holds EUR.
  EXPECT_FALSE(Exists("CURRENCY", "CODE", Variant("EUR")));  // looks for the empty code
  Execute("INSERT INTO CONTRACTHEADER (CURRENCYCODE) VALUES ('')");
  EXPECT_TRUE(Exists("CURRENCY", "CODE", Variant("EUR")));
}

TEST_F(RIChecker, KeysThatAreNoNumbersFailNamingTheOrigin) {
  // Text with letters, a fraction, null and 3000000000 (above the int32 maximum) each fail. The
  // description names the method and the origin as the caller spelled it.
  for (const Variant& bad : {Variant("7x"), Variant(2.5), Variant::Null(), Variant("3000000000")}) {
    Failure failure = FailureOf([&] { Exists("BusinessPartner", "BUSINESSPARTNERID", bad); });
    EXPECT_NE(failure.description().find("TalvoGeneral.RIChecker.IReferentialIntegrity_Exists"),
              std::string::npos);
    EXPECT_NE(failure.description().find(" INFO: BusinessPartner."), std::string::npos);
  }
  // No key name: the empty value is no number either.
  EXPECT_NE(NumberOf([&] { Exists("PLANT", "ZIP", Variant("7")); }), 0);
  // A text key is never SQL.
  EXPECT_FALSE(Exists("USER", "USERID", Variant("x' OR '1'='1")));
}

TEST_F(RIChecker, BeforeDeleteConsentsAndTheFrameworkAsksTheChecker) {
  // BeforeDelete answers true even with three empty arguments.
  EXPECT_TRUE(CallByName(checker_, "BeforeDelete", {Variant(), Variant(), Variant()}).ToBool());
  Execute("INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE) VALUES ('anna', 8)");
  ObjectPtr framework = GetComponent("Merex.ReferentialChecker");
  // The framework's HasReferences finds anna's subscription through the checker, and finds nothing
  // for contract header 1.
  EXPECT_TRUE(CallByName(framework, "HasReferences",
                         {Variant("MerexCommon.User"), Variant("USER"), Array({Variant("USERID")}),
                          Array({Variant("anna")})})
                  .ToBool());
  EXPECT_FALSE(CallByName(framework, "HasReferences",
                          {Variant("TalvoContractMTS.Contract"), Variant("CONTRACTHEADER"),
                           Array({Variant("CONTRACTHEADERID")}), Array({Variant(int32_t{1})})})
                   .ToBool());
}

}  // namespace
}  // namespace talvo::testing
