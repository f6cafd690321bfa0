// Contracts and contract lines from awarded quotations: the per-line
// report of blank required fields, tiers, schedules, user data and
// attachments of the written lines only, amounts in the contract's
// currency, and nothing left behind by a call that fails.
#include <gtest/gtest.h>

#include "tests/support/caught_failure.h"
#include "tests/support/contract_documents_fixture.h"

namespace talvo {
namespace {

using testing::FieldRows;
using testing::QuotationLine;

// The origin value passed as the first argument of CreateContractFromQuotation; the first test
// expects the same value back in the ORIGIN column of the header and of each written line.
constexpr int32_t kQuotationOrigin = 2;
// The same number that contract_header_test.cpp expects when an update names a missing header;
// here it comes back as the single code in the error report when CONTRACTID names no contract.
constexpr int32_t kHeaderDoesNotExist = -2147218976;

// The quotation's header row: partner 77, category 12, in EUR.
Variant HeaderDetails() {
  // The row starts as 19 Nulls and is filled at chosen indices; index 17 holds a lone space, so a
  // blank value is present, and every other unset index stays Null. FieldRows turns the one row
  // into the table form the call reads.
  std::vector<Variant> row(19, Variant::Null());
  row[0] = Variant("Q-100");
  row[1] = Variant(int32_t{77});
  row[2] = Variant("buyer1");
  row[3] = Variant(int32_t{12});
  row[4] = Variant("supplier1");
  row[5] = Variant(DateTime::FromParts(2027, 1, 1));
  row[6] = Variant(DateTime::FromParts(2027, 6, 30));
  row[9] = Variant("EUR");
  row[10] = Variant("PT30");
  row[17] = Variant(" ");
  row[18] = Variant(int32_t{1});
  return FieldRows({row});
}

// Each test builds one input dictionary of quotation tables keyed by name, calls the component
// once through FromQuotation, then checks rows, copied files and Census snapshots taken before the
// call.
class ContractFromQuotationTest : public testing::ContractDocumentsTest {
 protected:
  // {header -> lines} of CreateContractFromQuotation, with its errors.
  DictionaryPtr FromQuotation(const DictionaryPtr& input, Variant& errors) {
    // The errors argument sits inside the VariantList and is written by reference, so it is copied
    // back from args[2] after Invoke. A caller that seeds errors with a marker can tell whether
    // the call wrote to it at all.
    VariantList args{Variant(kQuotationOrigin), Variant(input), errors};
    const Variant result = contract_->Invoke("CreateContractFromQuotation", args);
    errors = args[2];
    return result.AsDictionary();
  }
  // Stores a rate in force from 2026-01-01 through the currency component, the same one the
  // contract component converts amounts with.
  void SetRate(const char* from, const char* to, double rate) {
    CallByName(
        GetComponent("MerexCommon.Currency"), "SetRate",
        {Variant(from), Variant(to), Variant(DateTime::FromParts(2026, 1, 1)), Variant(rate)});
  }
};

// Three quotation rows, the second without its unit: the header is
// written, rows 1 and 3 become lines 1 and 3 with their tiers, schedules
// and user data; row 2 is reported and nothing of it is written.
TEST_F(ContractFromQuotationTest, ARowWithABlankRequiredFieldIsReportedAndSkipped) {
  // A copy of QuotationLine(2) with index 6 replaced by spaces only, so row 2 is reported only if
  // the blank check treats whitespace as blank.
  std::vector<Variant> second = QuotationLine(2);
  second[6] = Variant("   ");
  auto input = Dictionary::Create();
  input->Add("HEADERDETAILS", HeaderDetails());
  input->Add("LINEDETAILS", FieldRows({QuotationLine(1), second, QuotationLine(3)}));
  const Variant n = Variant::Null();
  input->Add("PRICEBREAKUP", FieldRows({{n, Variant(1), Variant(100.0), Variant(3.5)},
                                        {n, Variant(2), Variant(100.0), Variant(3.0)},
                                        {n, Variant(3), Variant(50.0), Variant(3.8)}}));
  input->Add("DISCOUNTBREAKUP", FieldRows({{n, Variant(1), Variant(100.0), Variant(5.0)},
                                           {n, Variant(2), Variant(100.0), Variant(6.0)}}));
  input->Add("DELIVERYSCHEDULE",
             FieldRows({{n, Variant(3), Variant(DateTime::FromParts(2027, 2, 1)), Variant(4.0)},
                        {n, Variant(2), Variant(DateTime::FromParts(2027, 2, 1)), Variant(4.0)}}));
  input->Add("USERDATA", FieldRows({{n, Variant(1), Variant("COLOUR"), Variant("red"), n},
                                    {n, Variant(2), Variant("COLOUR"), Variant("blue"), n}}));
  auto units = Dictionary::Create();
  units->Add("COLOUR", Variant(SafeArray::FromList({Variant("CLR")})));
  input->Add("UNIT", Variant(units));
  input->Add("HEADERATTACHMENTS",
             Variant(SafeArray::FromList({QuotationFile(0, "terms.pdf", "terms")})));

  // Seeded with a marker; the test then reads it as a dictionary, so the call must have replaced
  // it.
  Variant errors("untouched");
  const DictionaryPtr result = FromQuotation(input, errors);
  ASSERT_EQ(result->Count(), 1);
  const int32_t header = result->Keys().At(0).ToLong();
  ASSERT_GT(header, 0);
  // The line array runs parallel to the input rows: position 1 holds 0 for the skipped row, while
  // the written rows keep their quotation line numbers, 1 and 3, as contract line ids.
  const SafeArray& lines = result->Item(Variant(header)).AsArray();
  ASSERT_EQ(lines.Length(), 3);
  EXPECT_EQ(lines.At(0).ToLong(), 1);
  EXPECT_EQ(lines.At(1).ToLong(), 0);
  EXPECT_EQ(lines.At(2).ToLong(), 3);

  const DictionaryPtr report = errors.AsDictionary();
  ASSERT_EQ(report->Count(), 1);
  // The report is keyed by quotation line number 2 and holds five slots; only slot 3, the one for
  // the field blanked at index 6, carries a code.
  const SafeArray& codes = report->Item(Variant(2)).AsArray();
  ASSERT_EQ(codes.Length(), 5);
  for (int32_t i : {0, 1, 2, 4}) EXPECT_TRUE(codes.At(i).IsEmpty()) << i;
  EXPECT_EQ(codes.At(3).ToLong(), 1538);

  EXPECT_EQ(HeaderColumn(header, "ORIGIN").ToLong(), kQuotationOrigin);
  EXPECT_EQ(HeaderColumn(header, "HEADERSTATUS").ToLong(), 5);
  EXPECT_EQ(HeaderColumn(header, "ORIGINDOCNUM").ToString(), "Q-100");
  EXPECT_EQ(HeaderColumn(header, "CATEGORYID").ToLong(), 12);
  EXPECT_EQ(HeaderColumn(header, "CURRENCYCODE").ToString(), "EUR");
  // The expected effective date is neither of the dates given at row[5] and row[6] of the header
  // details.
  EXPECT_EQ(HeaderColumn(header, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2026, 12, 11));
  EXPECT_TRUE(HeaderColumn(header, "REMARKS").IsNull());
  EXPECT_TRUE(HeaderColumn(header, "EXPIRYDATE").IsNull());

  EXPECT_EQ(CountRows("CONTRACTLINE", "CONTRACTHEADERID = " + std::to_string(header)), 2);
  for (int32_t line : {1, 3}) {
    SCOPED_TRACE(line);
    // Each written line is a draft with status 5, like the header, and records the quotation
    // number and its own quotation line number as its origin.
    EXPECT_EQ(LineColumn(header, line, "LINESTATUS").ToLong(), 5);
    EXPECT_EQ(LineColumn(header, line, "ORIGIN").ToLong(), kQuotationOrigin);
    EXPECT_EQ(LineColumn(header, line, "ORIGINDOCNO").ToString(), "Q-100");
    EXPECT_EQ(LineColumn(header, line, "ORIGINDOCLINENO").ToLong(), line);
    // Quantity and maximum quantity both take the quotation's 10. At a price of 4 that gives the
    // 40 stored as both LINEAMOUNT and MAXAMOUNT.
    EXPECT_EQ(LineColumn(header, line, "QUANTITY").ToDouble(), 10.0);
    EXPECT_EQ(LineColumn(header, line, "MAXQUANTITY").ToDouble(), 10.0);
    // The quotation's amount, not one computed from its terms (39.2).
    EXPECT_EQ(LineColumn(header, line, "LINEAMOUNT").ToDouble(), 40.0);
    EXPECT_EQ(LineColumn(header, line, "MAXAMOUNT").ToDouble(), 40.0);
    // DISCAMOUNT stays 0 on the line even though discount tiers are supplied.
    EXPECT_EQ(LineColumn(header, line, "DISCAMOUNT").ToDouble(), 0.0);
    // The tiers do not re-price the line.
    EXPECT_EQ(LineColumn(header, line, "PRICE").ToDouble(), 4.0);
    EXPECT_TRUE(LineColumn(header, line, "REMARK").IsNull());
    EXPECT_TRUE(LineColumn(header, line, "FREIGHTCHG").IsNull());
    EXPECT_TRUE(LineColumn(header, line, "EXPIRYDATE").IsNull());
    EXPECT_EQ(LineColumn(header, line, "EFFECTIVEDATE").ToDate(),
              DateTime::FromParts(2026, 12, 11));
  }
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 2);
  EXPECT_EQ(CountRows("CONTRACTPRICE", "CONTRACTLINEID = 2"), 0);
  EXPECT_EQ(CountRows("CONTRACTDISCOUNT", "CONTRACTLINEID = 1 AND DISCAMOUNT = 0"), 1);
  EXPECT_EQ(CountRows("CONTRACTDISCOUNT"), 1);
  EXPECT_EQ(CountRows("CONTRACTDELSCHEDULE", "CONTRACTLINEID = 3"), 1);
  EXPECT_EQ(CountRows("CONTRACTDELSCHEDULE"), 1);
  EXPECT_EQ(CountRows("CONTRACTUSERDATA", "CONTRACTLINEID = 1 AND UNITCODE = 'CLR'"), 1);
  EXPECT_EQ(CountRows("CONTRACTUSERDATA"), 1);
  // The header's attachment, at the header.
  EXPECT_EQ(CountRows("ATTACHMENT", "OBJECTTYPE = 6 AND HEADERID = " + std::to_string(header) +
                                        " AND LINEID IS NULL"),
            1);
  // One file in the contracts' store: the copy of the header attachment.
  EXPECT_EQ(ContractFiles(), 1);
}

// Lines added to a contract in EUR from a quotation in USD: the amounts,
// price tiers and amount-valued user data are converted; percentages,
// other attributes and missing amounts are not.
TEST_F(ContractFromQuotationTest, AQuotationInAnotherCurrencyIsConverted) {
  const int32_t header = NewHeader({{"CURRENCYCODE", Variant("EUR")}});
  Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (" +
          std::to_string(header) + ", 7)");
  // A rate of 0.5 converts the quotation's USD into the contract's EUR: price 4 becomes 2.0, line
  // amount 40 becomes 20, the price tier 3.0 becomes 1.5, and the BUDGET value '100' becomes 50.
  SetRate("USD", "EUR", 0.5);
  // BUDGET is declared with DATATYPE 3 and COLOUR with DATATYPE 1. Both user-data rows carry the
  // text '100', yet only BUDGET's is converted, so the attribute's datatype decides whether a
  // value is treated as an amount.
  Execute("INSERT INTO TEMPLATEATTRIBUTE (ATTRIBUTECODE, DATATYPE) VALUES ('BUDGET', 3)");
  Execute("INSERT INTO TEMPLATEATTRIBUTE (ATTRIBUTECODE, DATATYPE) VALUES ('COLOUR', 1)");
  const Variant n = Variant::Null();
  auto input = Dictionary::Create();
  // CONTRACTID is given as text here and as a number in the second call, and both are accepted.
  // The lower-case 'usd' still finds the USD rate.
  input->Add("CONTRACTID", Variant(std::to_string(header)));
  input->Add("CURRENCYCODE", Variant("usd"));
  input->Add("HEADERDETAILS", HeaderDetails());  // not read: the contract exists
  input->Add("LINEDETAILS", FieldRows({QuotationLine(1)}));
  input->Add("PRICEBREAKUP", FieldRows({{n, Variant(1), Variant(100.0), Variant(3.0)}}));
  input->Add("DISCOUNTBREAKUP", FieldRows({{n, Variant(1), Variant(100.0), Variant(5.0)}}));
  input->Add("USERDATA", FieldRows({{n, Variant(1), Variant("BUDGET"), Variant("100"), n},
                                    {n, Variant(1), Variant("COLOUR"), Variant("100"), n}}));

  Variant errors;
  const DictionaryPtr result = FromQuotation(input, errors);
  // The new line is 8, one past the existing 7. The empty error dictionary and the single header
  // row show that no new contract was created.
  EXPECT_EQ(result->Item(Variant(header)).AsArray().At(0).ToLong(), 8);
  EXPECT_EQ(errors.AsDictionary()->Count(), 0);
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 1);
  EXPECT_DOUBLE_EQ(LineColumn(header, 8, "PRICE").ToDouble(), 2.0);
  // LANDEDCOST and HANDLNGCHG are halved like the price, FREIGHTCHG stays NULL rather than
  // becoming 0, and DISCPERC keeps 2.0, as does the discount tier's 5.0, because percentages are
  // not converted.
  EXPECT_DOUBLE_EQ(LineColumn(header, 8, "LANDEDCOST").ToDouble(), 2.5);
  EXPECT_DOUBLE_EQ(LineColumn(header, 8, "HANDLNGCHG").ToDouble(), 0.5);
  EXPECT_TRUE(LineColumn(header, 8, "FREIGHTCHG").IsNull());
  EXPECT_DOUBLE_EQ(LineColumn(header, 8, "LINEAMOUNT").ToDouble(), 20.0);
  EXPECT_DOUBLE_EQ(LineColumn(header, 8, "MAXAMOUNT").ToDouble(), 20.0);
  EXPECT_DOUBLE_EQ(LineColumn(header, 8, "DISCPERC").ToDouble(), 2.0);
  EXPECT_DOUBLE_EQ(QueryValue("SELECT PRICE FROM CONTRACTPRICE").ToDouble(), 1.5);
  EXPECT_DOUBLE_EQ(QueryValue("SELECT DISCPERC FROM CONTRACTDISCOUNT").ToDouble(), 5.0);
  EXPECT_DOUBLE_EQ(
      QueryValue("SELECT VALUE FROM CONTRACTUSERDATA WHERE ATTRIBUTECODE = 'BUDGET'").ToDouble(),
      50.0);
  EXPECT_EQ(
      QueryValue("SELECT VALUE FROM CONTRACTUSERDATA WHERE ATTRIBUTECODE = 'COLOUR'").ToString(),
      "100");

  // The same currency written in another case: nothing to convert.
  auto same = Dictionary::Create();
  // There is no HEADERDETAILS and no EUR-to-EUR rate is needed: 'eur' matches the contract's EUR
  // regardless of case, so price 4 is stored unchanged on the next line, 9.
  same->Add("CONTRACTID", Variant(header));
  same->Add("CURRENCYCODE", Variant("eur"));
  same->Add("LINEDETAILS", FieldRows({QuotationLine(2)}));
  FromQuotation(same, errors);
  EXPECT_DOUBLE_EQ(LineColumn(header, 9, "PRICE").ToDouble(), 4.0);
}

TEST_F(ContractFromQuotationTest, ACurrencyWithoutARateFailsWithNothingWritten) {
  const int32_t header = NewHeader({{"CURRENCYCODE", Variant("EUR")}});
  // No GBP rate is stored, so conversion fails. The Census taken here must match afterwards, so
  // anything written before the failure must have been undone.
  const auto before = Census();
  auto input = Dictionary::Create();
  input->Add("CONTRACTID", Variant(header));
  input->Add("CURRENCYCODE", Variant("GBP"));
  input->Add("LINEDETAILS", FieldRows({QuotationLine(1)}));
  Variant errors;
  EXPECT_NE(testing::CaughtFailure([&] { FromQuotation(input, errors); }).number(), 0);
  EXPECT_EQ(Census(), before);
}

// Neither a contract nor a quotation header: nothing is written, the
// header attachments least of all (they would hang on contract 0).
TEST_F(ContractFromQuotationTest, WithoutAHeaderNothingIsWritten) {
  // Only lines and a header attachment are given. Without CONTRACTID or HEADERDETAILS there is no
  // header to write them to.
  auto input = Dictionary::Create();
  input->Add("LINEDETAILS", FieldRows({QuotationLine(1)}));
  input->Add("HEADERATTACHMENTS",
             Variant(SafeArray::FromList({QuotationFile(0, "terms.pdf", "terms")})));
  const auto before = Census();
  Variant errors("untouched");
  const DictionaryPtr result = FromQuotation(input, errors);
  // The result still has one entry, under key 0, whose value is empty, and errors keeps its
  // marker: the call neither reports nor writes anything.
  ASSERT_EQ(result->Count(), 1);
  EXPECT_TRUE(result->Item(Variant(0)).IsEmpty());
  EXPECT_EQ(errors.ToString(), "untouched");
  EXPECT_EQ(Census(), before);
}

// The CONTRACTID matches no header. The result keeps that id with an empty line array, while the
// error report files its single code under key 0 rather than under the id.
TEST_F(ContractFromQuotationTest, AnUnknownContractIsReportedWithoutLines) {
  auto input = Dictionary::Create();
  input->Add("CONTRACTID", Variant(4711));
  input->Add("LINEDETAILS", FieldRows({QuotationLine(1)}));
  const auto before = Census();
  Variant errors;
  const DictionaryPtr result = FromQuotation(input, errors);
  EXPECT_EQ(result->Item(Variant(4711)).AsArray().Length(), 0);
  const SafeArray& code = errors.AsDictionary()->Item(Variant(0)).AsArray();
  ASSERT_EQ(code.Length(), 1);
  EXPECT_EQ(code.At(0).ToLong(), kHeaderDoesNotExist);
  EXPECT_EQ(Census(), before);
}

// Malformed quotation tables fail the call before anything stays written.
TEST_F(ContractFromQuotationTest, MalformedInputFailsWithNothingWritten) {
  const Variant n = Variant::Null();
  // Twenty-one fields, short of the fields 21 to 28 that a quotation line must carry.
  std::vector<Variant> short_row(21, Variant("x"));
  struct Case {
    const char* name;
    const char* key;
    Variant value;
  };
  // In the duplicate case every row is well formed on its own; the call must still refuse a second
  // row for the same quotation line.
  const Case cases[] = {
      {"lines not an array", "LINEDETAILS", Variant("rows")},
      {"lines without fields 21 to 28", "LINEDETAILS", FieldRows({short_row})},
      {"price tiers of one dimension", "PRICEBREAKUP", Variant(SafeArray::FromList({Variant(1)}))},
      {"discount tiers of two fields", "DISCOUNTBREAKUP", FieldRows({{n, Variant(1)}})},
      {"attachment row not a row", "LINEATTACHMENTS",
       Variant(SafeArray::FromList({Variant("file.pdf")}))},
      {"quotation line given twice", "LINEDETAILS",
       FieldRows({QuotationLine(1), QuotationLine(1)})},
      {"header details without row 0", "HEADERDETAILS", Variant(SafeArray(0, 18, 1, 1))},
  };
  // Each case starts from a valid header and one line, then SetItem replaces or adds only the key
  // under test, so just that one table is malformed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = Dictionary::Create();
    input->Add("HEADERDETAILS", HeaderDetails());
    input->Add("LINEDETAILS", FieldRows({QuotationLine(1)}));
    input->SetItem(Variant(c.key), c.value);
    // The Census is taken per case, so each failure must leave the database exactly as the
    // previous case left it.
    const auto before = Census();
    Variant errors;
    EXPECT_NE(testing::CaughtFailure([&] { FromQuotation(input, errors); }).number(), 0);
    EXPECT_EQ(Census(), before);
  }
}

// The attachments are the last thing written: one whose file has gone
// from the quotation's store fails the call, and the header, lines,
// tiers, schedules, user data, attachment rows and the files already
// copied all go with it.  Into a new contract and into an existing one.
TEST_F(ContractFromQuotationTest, AFailingLastAttachmentLeavesNothingBehind) {
  // Created once, before the loop, so the second pass adds lines to a contract that already exists
  // and must find that contract unchanged afterwards.
  const int32_t existing = NewHeader();
  for (bool into_existing : {false, true}) {
    SCOPED_TRACE(into_existing ? "existing contract" : "new contract");
    const Variant n = Variant::Null();
    const Variant kept = QuotationFile(1, "drawing.pdf", "drawing");
    // QuotationFile rows hold a directory at index 1 and a file name at index 2. Deleting that
    // file from disk makes the second line attachment fail when it is copied.
    const Variant gone = QuotationFile(2, "gone.pdf", "gone");
    const SafeArray& gone_row = gone.AsArray();
    std::filesystem::remove(std::filesystem::path(gone_row.At(1).ToString()) /
                            gone_row.At(2).ToString());
    auto input = Dictionary::Create();
    if (into_existing) {
      input->Add("CONTRACTID", Variant(existing));
    } else {
      input->Add("HEADERDETAILS", HeaderDetails());
      input->Add("HEADERATTACHMENTS",
                 Variant(SafeArray::FromList({QuotationFile(0, "terms.pdf", "terms")})));
    }
    input->Add("LINEDETAILS", FieldRows({QuotationLine(1), QuotationLine(2)}));
    input->Add("PRICEBREAKUP", FieldRows({{n, Variant(1), Variant(100.0), Variant(3.5)}}));
    input->Add("DISCOUNTBREAKUP", FieldRows({{n, Variant(1), Variant(100.0), Variant(5.0)}}));
    input->Add(
        "DELIVERYSCHEDULE",
        FieldRows({{n, Variant(1), Variant(DateTime::FromParts(2027, 2, 1)), Variant(4.0)}}));
    input->Add("USERDATA", FieldRows({{n, Variant(2), Variant("COLOUR"), Variant("red"), n}}));
    // kept comes first, so its file is copied before gone fails, and that copy must be removed as
    // well for the Census to match.
    input->Add("LINEATTACHMENTS", Variant(SafeArray::FromList({kept, gone})));
    // The snapshot is taken after the file is deleted, so only what the call itself writes is
    // compared.
    const auto before = Census();
    Variant errors;
    EXPECT_NE(testing::CaughtFailure([&] { FromQuotation(input, errors); }).number(), 0);
    EXPECT_EQ(Census(), before);
  }
}

// The line writer called by name with the caller's connection, as the
// header class calls it; getErrorValues is its blank-field check.
TEST_F(ContractFromQuotationTest, BlankFieldCodesFollowTheRequiredFields) {
  // Index 2 is set empty and index 6 to a single space, and the codes land in slots 0 and 3. The
  // code array's slots therefore follow a fixed order of the checked fields, not their row
  // indices.
  std::vector<Variant> row = QuotationLine(1);
  row[2] = Variant("");
  row[6] = Variant(" ");
  // The arguments are the rows, the index of the row to check (0) and an out array the method
  // fills. It returns true when at least one required field is blank, and false for the complete
  // QuotationLine(1).
  VariantList args{FieldRows({row}), Variant(0), Variant()};
  EXPECT_TRUE(lines_->Invoke("getErrorValues", args).ToBool());
  const SafeArray& codes = args[2].AsArray();
  EXPECT_EQ(codes.At(0).ToLong(), 1535);
  EXPECT_TRUE(codes.At(1).IsEmpty());
  EXPECT_TRUE(codes.At(2).IsEmpty());
  EXPECT_EQ(codes.At(3).ToLong(), 1538);
  EXPECT_TRUE(codes.At(4).IsEmpty());
  VariantList complete{FieldRows({QuotationLine(1)}), Variant(0), Variant()};
  EXPECT_FALSE(lines_->Invoke("getErrorValues", complete).ToBool());
}

}  // namespace
}  // namespace talvo
