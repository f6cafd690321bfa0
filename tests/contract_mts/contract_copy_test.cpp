// Copies of contracts and of contract lines: what a copy takes and what it
// leaves behind (export mark, origin document, called and invoiced
// figures), its tiers, schedules and attachments, the refused requests,
// and nothing left behind by a copy that fails at its last step.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"

#include "foundation/data_access/sql_literals.h"
#include "tests/support/caught_failure.h"
#include "tests/support/contract_documents_fixture.h"

namespace talvo {
namespace {

// These are the failure numbers the tests compare against for a missing header and a missing line.
constexpr int32_t kHeaderDoesNotExist = -2147218976;
constexpr int32_t kLineDoesNotExist = -2147218972;

// Returns the SQL literal for the given day, for splicing into the statements below.
std::string Day(int year, int month, int day) {
  return db::SqlDate(DateTime::FromParts(year, month, day));
}

class ContractCopyTest : public testing::ContractDocumentsTest {
 protected:
  // An Active contract that came from quotation Q-9, was exported and has
  // been called off and invoiced: line 1 with a price tier, line 2 with a
  // discount tier, both with a schedule, a header and a line attachment.
  int32_t ExportedContract() {
    const int32_t header = NewHeader({{"TITLE", Variant("Old")},
                                      {"ORIGIN", Variant(2)},
                                      {"ORIGINDOCNUM", Variant("Q-9")},
                                      {"CURRENCYCODE", Variant("EUR")},
                                      {"EXPIRYDATE", Variant(DateTime::FromParts(2027, 12, 31))}});
    const std::string h = std::to_string(header);
    // Sets status 25, the export mark and the called and invoiced amounts directly in the table,
    // as the copy must clear them.
    Execute(
        "UPDATE CONTRACTHEADER SET HEADERSTATUS = 25, EXPORTED = 1, CALLEDAMOUNT = 500, "
        "INVOICEDAMOUNT = 300 WHERE CONTRACTHEADERID = " +
        h);
    const std::string columns =
        "(CONTRACTHEADERID, CONTRACTLINEID, ORIGIN, ORIGINDOCNO, ORIGINDOCLINENO, LINESTATUS, "
        "EFFECTIVEDATE, PRODID, PRODDESC, QUANTITY, PRICE, DISCPERC, DISCAMOUNT, LANDEDCOST, "
        "LINEAMOUNT, INCLPRICEBKP, INCLDISCBKP, CALLEDQUANTITY, CALLEDAMOUNT, INVOICEDQUANTITY, "
        "INVOICEDAMOUNT, RFQGENERATED)";
    Execute("INSERT INTO CONTRACTLINE " + columns + " VALUES (" + h + ", 1, 2, 'Q-9', 1, 25, " +
            Day(2026, 1, 1) +
            ", 501, '  ', 10, 4, 0, NULL, NULL, 999, 1, 0, "
            "3, 12, 2, 8, 1)");
    Execute("INSERT INTO CONTRACTLINE " + columns + " VALUES (" + h + ", 2, 2, 'Q-9', 2, 25, " +
            Day(2026, 1, 1) +
            ", 502, 'Bolt', 5, 2, 10, NULL, NULL, 999, 0, 1, "
            "1, 2, 1, 2, 0)");
    Execute(
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) "
        "VALUES (" +
        h + ", 1, 100, 3.5)");
    Execute(
        "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC, "
        "DISCAMOUNT) VALUES (" +
        h + ", 2, 100, 12, 0)");
    for (int line : {1, 2}) {
      Execute(
          "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
          "QUANTITY) VALUES (" +
          h + ", " + std::to_string(line) + ", " + Day(2027, 2, 1) + ", 4)");
    }
    Upload(testing::kContractDocument, header, "terms.pdf", "terms");
    Upload(testing::kContractDocument, header, "drawing.pdf", "drawing", 1);
    return header;
  }
  int32_t Copy(int32_t header, const DictionaryPtr& values) {
    // CopyContract takes the source header and the new terms, and answers the new header's id.
    return Contract("CopyContract", {Variant(header), Variant(values)}).ToLong();
  }
  static DictionaryPtr NewTerms() {
    auto values = Dictionary::Create();
    values->Add("TITLE", Variant("New"));
    values->Add("EFFECTIVEDATE", Variant(DateTime::FromParts(2027, 1, 1)));
    return values;  // no EXPIRYDATE: the copy has none
  }
};

TEST_F(ContractCopyTest, ACopyOfAnExportedContractStartsAfresh) {
  const int32_t source = ExportedContract();
  const int32_t copy = Copy(source, NewTerms());
  // The copy's id must be higher than the source's.
  ASSERT_GT(copy, source);

  EXPECT_EQ(HeaderColumn(copy, "TITLE").ToString(), "New");
  // Expects status 5 and origin 1 on the copy, not the source's 25 and 2.
  EXPECT_EQ(HeaderColumn(copy, "HEADERSTATUS").ToLong(), 5);
  EXPECT_EQ(HeaderColumn(copy, "ORIGIN").ToLong(), 1);
  EXPECT_EQ(HeaderColumn(copy, "EXPORTED").ToLong(), 0);
  EXPECT_EQ(HeaderColumn(copy, "CURRENCYCODE").ToString(), "EUR");
  EXPECT_EQ(HeaderColumn(copy, "CREATIONDATE").ToDate(), DateTime::FromParts(2026, 12, 11));
  EXPECT_EQ(HeaderColumn(copy, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2027, 1, 1));
  // EXPIRYDATE is null because NewTerms supplies none.
  for (const char* column : {"ORIGINDOCNUM", "CALLEDAMOUNT", "INVOICEDAMOUNT", "EXPIRYDATE"}) {
    EXPECT_TRUE(HeaderColumn(copy, column).IsNull()) << column;
  }

  EXPECT_EQ(CountRows("CONTRACTLINE", "CONTRACTHEADERID = " + std::to_string(copy)), 2);
  for (int32_t line : {1, 2}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LineColumn(copy, line, "LINESTATUS").ToLong(), 5);
    EXPECT_EQ(LineColumn(copy, line, "ORIGIN").ToLong(), 1);
    EXPECT_EQ(LineColumn(copy, line, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2027, 1, 1));
    EXPECT_EQ(LineColumn(copy, line, "RFQGENERATED").ToLong(), 0);
    for (const char* column :
         {"EXPIRYDATE", "ORIGINDOCNO", "ORIGINDOCLINENO", "CALLEDQUANTITY", "CALLEDAMOUNT",
          "INVOICEDQUANTITY", "INVOICEDAMOUNT", "DISCAMOUNT", "LANDEDCOST"}) {
      EXPECT_TRUE(LineColumn(copy, line, column).IsNull()) << column;
    }
  }
  // Amounts from the copied terms, not the source's stale 999.
  EXPECT_DOUBLE_EQ(LineColumn(copy, 1, "LINEAMOUNT").ToDouble(), 40.0);
  EXPECT_DOUBLE_EQ(LineColumn(copy, 2, "LINEAMOUNT").ToDouble(), 9.0);
  EXPECT_TRUE(LineColumn(copy, 1, "PRODDESC").IsNull());

  const std::string of_copy = "CONTRACTHEADERID = " + std::to_string(copy);
  EXPECT_EQ(CountRows("CONTRACTPRICE", of_copy + " AND CONTRACTLINEID = 1 AND PRICE = 3.5"), 1);
  EXPECT_EQ(CountRows("CONTRACTDISCOUNT", of_copy + " AND CONTRACTLINEID = 2 AND DISCPERC = 12"),
            1);
  EXPECT_EQ(CountRows("CONTRACTDELSCHEDULE", of_copy), 2);
  // No CONTRACTRESULT rows exist for the copy.
  EXPECT_EQ(CountRows("CONTRACTRESULT", of_copy), 0);

  // Both attachments, each at the line it had, with their files.
  const std::string attachments = "OBJECTTYPE = 6 AND HEADERID = " + std::to_string(copy);
  EXPECT_EQ(CountRows("ATTACHMENT", attachments + " AND LINEID IS NULL"), 1);
  EXPECT_EQ(CountRows("ATTACHMENT", attachments + " AND LINEID = 1"), 1);
  const int32_t drawing =
      QueryValue("SELECT ATTACHMENTID FROM ATTACHMENT WHERE " + attachments + " AND LINEID = 1")
          .ToLong();
  EXPECT_EQ(Read(Local(copy, 1, drawing) / StoredName(drawing)), "drawing");
  // Four files in all: the source's two and their two copies.
  EXPECT_EQ(ContractFiles(), 4);

  // The source is as it was.
  EXPECT_EQ(HeaderColumn(source, "EXPORTED").ToLong(), 1);
  EXPECT_DOUBLE_EQ(LineColumn(source, 1, "CALLEDAMOUNT").ToDouble(), 12.0);
}

TEST_F(ContractCopyTest, AContractWithoutLinesCopiesItsHeaderAttachments) {
  const int32_t source = NewHeader({{"TITLE", Variant("Frame")}});
  Upload(testing::kContractDocument, source, "terms.pdf", "terms");
  const int32_t copy = Copy(source, NewTerms());
  // The source has no lines, so neither contract has any.
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
  EXPECT_EQ(CountRows("ATTACHMENT", "HEADERID = " + std::to_string(copy)), 1);
  EXPECT_EQ(ContractFiles(), 2);
}

// A copy and a deletion of its source at the same moment, each in a
// transaction of its own: the copy is whole, or fails because the source
// is gone; never a header without its lines, tiers or attachments.
TEST_F(ContractCopyTest, ACopyRacingTheDeletionOfItsSourceIsWholeOrFails) {
  // Repeats the race four times, so that different interleavings get a chance to occur.
  for (int round = 0; round < 4; ++round) {
    const int32_t source = ExportedContract();
    Execute("UPDATE CONTRACTHEADER SET HEADERSTATUS = 5 WHERE CONTRACTHEADERID = " +
            std::to_string(source));
    // Each thread opens its transaction and component, counts itself ready, then spins until both
    // are ready, so the two calls overlap.
    std::atomic<int> ready{0};
    std::atomic<int32_t> copy{0};
    // One slot per caller. Each thread writes only its own index, so the vector needs no lock.
    std::vector<int32_t> failures(2, 0);
    auto run = [&](int caller, const std::function<void(const ObjectPtr&)>& call) {
      try {
        TransactionScope scope;
        ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        call(contract);
        scope.Commit();
      } catch (const Failure& failure) {
        failures[caller] = failure.number();
      }
      // Releases the pooled connections this thread used, whether its call succeeded or failed.
      db::ClosePooledConnections();
    };
    std::thread copier(run, 0, [&](const ObjectPtr& contract) {
      copy = CallByName(contract, "CopyContract", {Variant(source), Variant(NewTerms())}).ToLong();
    });
    std::thread deleter(run, 1, [&](const ObjectPtr& contract) {
      // DeleteHeader receives an array of header ids and an empty second argument.
      VariantList args{Variant(SafeArray::FromList({Variant(source)})), Variant()};
      contract->Invoke("DeleteHeader", args);
    });
    copier.join();
    deleter.join();
    // The deletion must always succeed, and the source must always be gone.
    EXPECT_EQ(failures[1], 0) << "round " << round;
    EXPECT_EQ(CountRows("CONTRACTHEADER", "CONTRACTHEADERID = " + std::to_string(source)), 0);
    // A failed copy must fail with the missing-header number, and nothing else is checked for that
    // round.
    if (failures[0] != 0) {
      EXPECT_EQ(failures[0], kHeaderDoesNotExist) << "round " << round;
      continue;
    }
    // A successful copy must be whole: two lines, one price tier, one discount tier and both
    // attachments.
    const std::string of_copy = "CONTRACTHEADERID = " + std::to_string(copy.load());
    EXPECT_EQ(CountRows("CONTRACTLINE", of_copy), 2) << "round " << round;
    EXPECT_EQ(CountRows("CONTRACTPRICE", of_copy), 1) << "round " << round;
    EXPECT_EQ(CountRows("CONTRACTDISCOUNT", of_copy), 1) << "round " << round;
    EXPECT_EQ(CountRows("ATTACHMENT", "HEADERID = " + std::to_string(copy.load())), 2)
        << "round " << round;
  }
}

TEST_F(ContractCopyTest, CopyingAMissingContractFails) {
  // Header 4711 does not exist, so the copy fails and no header is created.
  EXPECT_EQ(testing::CaughtFailure([&] { Copy(4711, NewTerms()); }).number(), kHeaderDoesNotExist);
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 0);
}

// The last step of a contract copy is the copy of its attachments: the
// second one refused leaves neither the new header nor its lines, tiers,
// schedules, attachment rows or the file already copied.
TEST_F(ContractCopyTest, AFailingAttachmentCopyLeavesNoCopyBehind) {
  const int32_t source = ExportedContract();
  RefuseWrite("ATTACHMENT", "INSERT",
              "NEW.HEADERID <> " + std::to_string(source) + " AND NEW.LINEID = 1");
  // Snapshots the data before the copy, to compare after it has failed.
  const auto before = Census();
  EXPECT_NE(testing::CaughtFailure([&] { Copy(source, NewTerms()); }).number(), 0);
  EXPECT_EQ(Census(), before);
}

// Within one contract under new numbers: after the highest, with the
// source's dates, tiers, schedules and attachments.
TEST_F(ContractCopyTest, LinesCopiedWithinTheirContractTakeNewNumbers) {
  const int32_t header = ExportedContract();
  Execute("UPDATE CONTRACTLINE SET EXPIRYDATE = " + Day(2027, 3, 31) + " WHERE CONTRACTLINEID = 1");
  const Variant copies = Lines(
      "CopyContractLine",
      {Variant(header), Variant(SafeArray::FromList({Variant(2), Variant(1)})), Variant(true)});
  ASSERT_EQ(copies.AsArray().Length(), 2);
  EXPECT_EQ(copies.AsArray().At(0).ToLong(), 3);
  EXPECT_EQ(copies.AsArray().At(1).ToLong(), 4);
  EXPECT_EQ(LineColumn(header, 4, "EXPIRYDATE").ToDate(), DateTime::FromParts(2027, 3, 31));
  EXPECT_EQ(LineColumn(header, 4, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2026, 1, 1));
  EXPECT_EQ(CountRows("CONTRACTPRICE", "CONTRACTLINEID = 4"), 1);
  EXPECT_EQ(CountRows("CONTRACTDISCOUNT", "CONTRACTLINEID = 3"), 1);
  EXPECT_EQ(CountRows("CONTRACTDELSCHEDULE", "CONTRACTLINEID IN (3, 4)"), 2);
  EXPECT_EQ(CountRows("ATTACHMENT", "LINEID = 4"), 1);
  EXPECT_EQ(CountRows("ATTACHMENT", "LINEID = 3"), 0);
}

TEST_F(ContractCopyTest, LineDocumentsStayWhenTheDefaultsSaySo) {
  const int32_t source = ExportedContract();
  const int32_t target = NewHeader();
  auto defaults = Dictionary::Create();
  defaults->Add("CONTRACTHEADERID", Variant(target));
  defaults->Add("EFFECTIVEDATE", Variant(DateTime::FromParts(2027, 1, 1)));
  defaults->Add("EXPIRYDATE", Variant(DateTime::FromParts(2027, 12, 31)));
  // COPYLINEDOCS set to false leaves the line's attachment behind, and the expiry date comes from
  // the defaults.
  defaults->Add("COPYLINEDOCS", Variant(false));
  Lines("CopyContractLine", {Variant(source), Variant(SafeArray::FromList({Variant(1)})),
                             Variant(false), Variant(defaults)});
  EXPECT_EQ(LineColumn(target, 1, "EXPIRYDATE").ToDate(), DateTime::FromParts(2027, 12, 31));
  EXPECT_EQ(CountRows("ATTACHMENT", "HEADERID = " + std::to_string(target)), 0);
}

// Requests that would copy onto the source's own keys, under header 0 or
// a missing header, or from a missing line: refused, nothing written.
TEST_F(ContractCopyTest, UnsoundCopyRequestsAreRefused) {
  const int32_t source = ExportedContract();
  // An empty header leaves CONTRACTHEADERID out of the defaults.
  auto defaults_of = [&](const Variant& header) {
    auto defaults = Dictionary::Create();
    if (!header.IsEmpty()) defaults->Add("CONTRACTHEADERID", header);
    defaults->Add("EFFECTIVEDATE", Variant(DateTime::FromParts(2027, 1, 1)));
    defaults->Add("EXPIRYDATE", Variant::Null());
    return Variant(defaults);
  };
  struct Case {
    const char* name;
    bool new_numbers;
    Variant defaults;
    Variant lines;
  };
  const Variant line_one(SafeArray::FromList({Variant(1)}));
  const Case cases[] = {
      {"old numbers without a target", false, Variant::Missing(), line_one},
      {"old numbers into the same contract", false, defaults_of(Variant(source)), line_one},
      {"defaults without a target", true, defaults_of(Variant()), line_one},
      {"defaults naming header 0", true, defaults_of(Variant(0)), line_one},
      {"a target that does not exist", true, defaults_of(Variant(4711)), line_one},
      {"a source line that does not exist", true, Variant::Missing(),
       Variant(SafeArray::FromList({Variant(1), Variant(99)}))},
  };
  const auto before = Census();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariantList args{Variant(source), c.lines, Variant(c.new_numbers)};
    // A missing defaults value is left out of the argument list entirely.
    if (!c.defaults.IsMissing()) args.push_back(c.defaults);
    const Failure failure = testing::CaughtFailure([&] { Lines("CopyContractLine", args); });
    EXPECT_NE(failure.number(), 0);
    // Only the missing-line case has a specific expected number.
    if (std::string(c.name) == "a source line that does not exist") {
      EXPECT_EQ(failure.number(), kLineDoesNotExist);
    }
    EXPECT_EQ(Census(), before);
  }
}

TEST_F(ContractCopyTest, AFailingLineAttachmentCopyLeavesNoLineBehind) {
  const int32_t header = ExportedContract();
  Upload(testing::kContractDocument, header, "spec.pdf", "spec", 2);
  // The copy of line 2 becomes line 4; its attachment is copied last.
  RefuseWrite("ATTACHMENT", "INSERT", "NEW.LINEID = 4");
  const auto before = Census();
  EXPECT_NE(testing::CaughtFailure([&] {
              Lines("CopyContractLine",
                    {Variant(header), Variant(SafeArray::FromList({Variant(1), Variant(2)})),
                     Variant(true)});
            }).number(),
            0);
  EXPECT_EQ(Census(), before);
}

}  // namespace
}  // namespace talvo
