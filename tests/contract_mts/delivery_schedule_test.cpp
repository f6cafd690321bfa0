// Delivery schedules of contract lines (TalvoContractMTS.ContractLine), on
// both engines: the delivery window, one schedule per line and date, and
// the changes, deletions and copies of schedules.
#include <atomic>
#include <thread>
#include <vector>

#include "contract_mts/line/contract_line.h"
#include "foundation/data_access/connection.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

// These are the numbers the component reports for a date outside the line's delivery window and
// for a date that already has a schedule.
constexpr int32_t kOutsideWindow = -2147218934;
constexpr int32_t kAlreadyScheduled = -2147218933;

// Every date in these tests falls in 2026, at midnight unless an hour is given.
DateTime Day(int month, int day, int hour = 0) {
  return DateTime::FromParts(2026, month, day, hour);
}

class DeliveryScheduleTest : public ContractLineTest {
 protected:
  void SetUp() override {
    ContractLineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Each test gets a fresh header, so row counts are never shared between tests.
    header_ = NewHeader();
  }

  // A line with the given delivery window (Empty: no bound).
  int32_t LineWithWindow(const Variant& begin, const Variant& end) {
    // Each new line takes the next number on header_, starting at 1.
    const int32_t line = ++last_line_;
    // An Empty bound is stored as SQL NULL, which means the window has no bound on that side.
    InsertLine(header_, line, "DELBEGINDT, DELENDDT",
               (begin.IsEmpty() ? "NULL" : db::SqlDate(begin.ToDate())) + "," +
                   (end.IsEmpty() ? "NULL" : db::SqlDate(end.ToDate())));
    return line;
  }

  // A header of 0 means the fixture's own header. The same rule holds in OfLine, Schedules and
  // QuantityOn.
  void Insert(int32_t line, const Variant& date, double quantity, int32_t header = 0) {
    CallByName(lines_, "InsertDeliverySchedule",
               {Variant(header == 0 ? header_ : header), Variant(line), date, Variant(quantity)});
  }
  // This returns 0 when the insert succeeds, so the tests can compare success and refusal against
  // one number.
  int32_t InsertNumber(int32_t line, const Variant& date, double quantity = 1) {
    return NumberOf([&] { Insert(line, date, quantity); });
  }

  std::string OfLine(int32_t line, int32_t header = 0) {
    return "CONTRACTHEADERID = " + std::to_string(header == 0 ? header_ : header) +
           " AND CONTRACTLINEID = " + std::to_string(line);
  }
  int32_t Schedules(int32_t line, int32_t header = 0) {
    return CountRows("CONTRACTDELSCHEDULE", OfLine(line, header));
  }
  // The quantity scheduled on a date; Empty when there is no schedule.
  Variant QuantityOn(int32_t line, DateTime date, int32_t header = 0) {
    return QueryValue("SELECT QUANTITY FROM CONTRACTDELSCHEDULE WHERE " + OfLine(line, header) +
                      " AND DELIVERYDATE = " + db::SqlDate(date));
  }

  int32_t header_ = 0;
  int32_t last_line_ = 0;
};

TEST_F(DeliveryScheduleTest, DatesAgainstTheLineWindow) {
  struct Case {
    const char* what;
    Variant begin, end;
    DateTime date;
    int32_t expected;
  };
  // The end bound is compared with the time of day: the window ends at midnight of March 31, so
  // 10:00 that day is refused.
  const Variant march1(Day(3, 1)), march31(Day(3, 31));
  const std::vector<Case> cases{
      {"the start itself", march1, march31, Day(3, 1), 0},
      {"the end itself", march1, march31, Day(3, 31), 0},
      {"the day before the start", march1, march31, Day(2, 28), kOutsideWindow},
      {"the day after the end", march1, march31, Day(4, 1), kOutsideWindow},
      {"the end day, later that morning", march1, march31, Day(3, 31, 10), kOutsideWindow},
      {"open end, long after the start", march1, Variant(), Day(12, 24), 0},
      {"open end, before the start", march1, Variant(), Day(2, 28), kOutsideWindow},
      // No start, no window: the end alone restricts nothing.
      {"no start, after the end", Variant(), march31, Day(9, 1), 0},
      {"no window at all", Variant(), Variant(), Day(1, 1), 0},
  };
  // A refused date must leave no row, and an accepted one exactly one. Each case uses its own
  // line, so the counts stay separate.
  for (const Case& c : cases) {
    const int32_t line = LineWithWindow(c.begin, c.end);
    EXPECT_EQ(InsertNumber(line, Variant(c.date), 5), c.expected) << c.what;
    EXPECT_EQ(Schedules(line), c.expected == 0 ? 1 : 0) << c.what;
  }
}

// The refusal's description carries both the message text and the full name of the method that
// raised it.
TEST_F(DeliveryScheduleTest, RefusalCarriesTextAndMethod) {
  const int32_t line = LineWithWindow(Variant(Day(3, 1)), Variant(Day(3, 31)));
  const Failure outside = FailureOf([&] { Insert(line, Variant(Day(4, 1)), 1); });
  EXPECT_EQ(outside.number(), kOutsideWindow);
  EXPECT_NE(outside.description().find("must be within the range specified by the line delivery "
                                       "start date and end date."),
            std::string::npos);
  EXPECT_NE(outside.description().find("TalvoContractMTS.ContractLine.InsertDeliverySchedule"),
            std::string::npos);
  // The first insert on March 2 succeeds, so the second one on the same date is the only thing the
  // duplicate refusal can come from.
  Insert(line, Variant(Day(3, 2)), 1);
  const Failure taken = FailureOf([&] { Insert(line, Variant(Day(3, 2)), 1); });
  EXPECT_EQ(taken.number(), kAlreadyScheduled);
  EXPECT_NE(taken.description().find("Delivery Schedule has been specified already for this date."),
            std::string::npos);
}

TEST_F(DeliveryScheduleTest, OneSchedulePerDateWhateverTheDateForm) {
  const int32_t line = LineWithWindow(Variant(), Variant());
  Insert(line, Variant(Day(3, 31)), 40);
  // The same date as text, with and without a time of midnight.
  EXPECT_EQ(InsertNumber(line, Variant("2026-03-31"), 7), kAlreadyScheduled);
  EXPECT_EQ(InsertNumber(line, Variant("2026-03-31 00:00:00"), 7), kAlreadyScheduled);
  EXPECT_EQ(Schedules(line), 1);
  EXPECT_DOUBLE_EQ(QuantityOn(line, Day(3, 31)).ToDouble(), 40);
  // Another time of day is another schedule; another line has its own.
  EXPECT_EQ(InsertNumber(line, Variant(Day(3, 31, 14)), 2), 0);
  const int32_t other = LineWithWindow(Variant(), Variant());
  EXPECT_EQ(InsertNumber(other, Variant(Day(3, 31)), 3), 0);
  EXPECT_EQ(Schedules(line), 2);
}

// A row on April 2 is written straight into the table, outside the window. The component still
// reports kOutsideWindow rather than kAlreadyScheduled, and it leaves the stored 9 untouched.
TEST_F(DeliveryScheduleTest, WindowIsTestedBeforeTheDuplicate) {
  const int32_t line = LineWithWindow(Variant(Day(3, 1)), Variant(Day(3, 31)));
  Execute(
      "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
      "QUANTITY) VALUES (" +
      std::to_string(header_) + "," + std::to_string(line) + "," + db::SqlDate(Day(4, 2)) + ", 9)");
  EXPECT_EQ(InsertNumber(line, Variant(Day(4, 2))), kOutsideWindow);
  EXPECT_DOUBLE_EQ(QuantityOn(line, Day(4, 2)).ToDouble(), 9);
}

TEST_F(DeliveryScheduleTest, StoreRefusesASecondRowForOneDate) {
  const int32_t line = LineWithWindow(Variant(), Variant());
  Insert(line, Variant(Day(5, 5)), 1);
  // The table itself refuses a second row for the same line and date, even when the insert
  // bypasses the component.
  EXPECT_THROW(Execute("INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, "
                       "DELIVERYDATE, QUANTITY) VALUES (" +
                       std::to_string(header_) + "," + std::to_string(line) + "," +
                       db::SqlDate(Day(5, 5)) + ", 2)"),
               Failure);
  EXPECT_EQ(Schedules(line), 1);
}

// Callers racing for the same dates: every date is scheduled once, and
// every loser is told so in the system's words, never by a key violation.
TEST_F(DeliveryScheduleTest, ConcurrentInsertsOfOneDateKeepOne) {
  const int32_t line = LineWithWindow(Variant(), Variant());
  constexpr int kCallers = 2;
  constexpr int kDates = 20;
  std::atomic<int> written{0};
  std::atomic<int> refused{0};
  // Each thread writes only its own slot, so no lock is needed. A caller keeps only its last
  // unexpected failure.
  std::vector<std::string> other_failures(kCallers);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
      for (int day = 1; day <= kDates; ++day) {
        try {
          CallByName(
              lines, "InsertDeliverySchedule",
              {Variant(header_), Variant(line), Variant(Day(6, day)), Variant(1.0 + caller)});
          ++written;
        } catch (const Failure& failure) {
          if (failure.number() == kAlreadyScheduled) {
            ++refused;
          } else {
            other_failures[caller] = failure.description();
          }
        }
      }
      // The pooled connections are closed inside the thread, so its database sessions end before
      // the join.
      db::ClosePooledConnections();
    });
  }
  for (std::thread& thread : callers) thread.join();
  for (const std::string& failure : other_failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(written.load(), kDates);
  // For each of the 20 dates, exactly one caller must win and the other must get
  // kAlreadyScheduled. That makes 20 writes and 20 refusals.
  EXPECT_EQ(refused.load(), kDates * (kCallers - 1));
  EXPECT_EQ(Schedules(line), kDates);
}

TEST_F(DeliveryScheduleTest, UpdateChangesQuantitiesOfExistingDatesOnly) {
  const int32_t line = LineWithWindow(Variant(), Variant());
  Insert(line, Variant(Day(3, 1)), 10);
  Insert(line, Variant(Day(3, 2)), 20);
  auto schedules = Dictionary::Create();
  schedules->Add(Variant(Day(3, 1)), Variant(11.5));
  // Both the date key and the quantity may be given as text. The stored March 2 quantity becomes
  // 21.
  schedules->Add(Variant("2026-03-02"), Variant("21"));  // a date and a number as text
  schedules->Add(Variant(Day(3, 9)), Variant(99.0));     // no schedule: ignored
  CallByName(lines_, "UpdateDeliverySchedule",
             {Variant(header_), Variant(line), Variant(schedules)});
  EXPECT_DOUBLE_EQ(QuantityOn(line, Day(3, 1)).ToDouble(), 11.5);
  EXPECT_DOUBLE_EQ(QuantityOn(line, Day(3, 2)).ToDouble(), 21);
  EXPECT_EQ(Schedules(line), 2);

  // A quantity that is no number fails the call before anything is written.
  auto bad = Dictionary::Create();
  bad->Add(Variant(Day(3, 1)), Variant(1.0));
  // Because "many" is not a number, the whole call fails. March 1 keeps 11.5 rather than taking
  // 1.0.
  bad->Add(Variant(Day(3, 2)), Variant("many"));
  EXPECT_EQ(NumberOf([&] {
              CallByName(lines_, "UpdateDeliverySchedule",
                         {Variant(header_), Variant(line), Variant(bad)});
            }),
            err::kTypeMismatch);
  EXPECT_DOUBLE_EQ(QuantityOn(line, Day(3, 1)).ToDouble(), 11.5);
}

TEST_F(DeliveryScheduleTest, DeleteByDate) {
  const int32_t line = LineWithWindow(Variant(), Variant());
  const int32_t other = LineWithWindow(Variant(), Variant());
  for (int day : {1, 2, 3}) Insert(line, Variant(Day(3, day)), day);
  Insert(other, Variant(Day(3, 1)), 1);
  // March 1 and March 3 are deleted, the second given as text. August 8 has no schedule and is
  // passed over without failing.
  CallByName(lines_, "DeleteDeliverySchedule",
             {Variant(header_), Variant(line),
              Array({Variant(Day(3, 1)), Variant("2026-03-03"), Variant(Day(8, 8))})});
  EXPECT_EQ(Schedules(line), 1);
  EXPECT_FALSE(QuantityOn(line, Day(3, 2)).IsEmpty());
  EXPECT_EQ(Schedules(other), 1);  // another line's schedule on the date stays

  // No dates, or an element that is no date: refused, nothing deleted.
  EXPECT_NE(
      NumberOf([&] {
        // An empty array of dates is refused with some non-zero number.
        CallByName(lines_, "DeleteDeliverySchedule", {Variant(header_), Variant(line), Array({})});
      }),
      0);
  EXPECT_EQ(NumberOf([&] {
              // Because "soon" is not a date, the whole call is refused, and March 2 survives
              // although it is listed.
              CallByName(
                  lines_, "DeleteDeliverySchedule",
                  {Variant(header_), Variant(line), Array({Variant(Day(3, 2)), Variant("soon")})});
            }),
            err::kTypeMismatch);
  EXPECT_EQ(Schedules(line), 1);
}

TEST_F(DeliveryScheduleTest, CopyGivesTargetLinesTheSourceSchedules) {
  const int32_t target = NewHeader();
  for (int32_t line : {3, 4, 5}) InsertLine(header_, line);
  for (int32_t line : {7, 8}) InsertLine(target, line);
  Insert(3, Variant(Day(3, 1, 9)), 1.25);
  Insert(3, Variant(Day(3, 2)), 2);
  Insert(4, Variant(Day(4, 1)), 4);
  Insert(5, Variant(Day(5, 1)), 5);
  // The map is a (field, row) array: field 0 holds the source line and field 1 the target line. A
  // target of 0 means the source line gets no copy.
  SafeArray map(0, 1, 0, 2);
  map.At(0, 0) = Variant(int32_t{3});
  map.At(1, 0) = Variant(int32_t{7});
  map.At(0, 1) = Variant(int32_t{4});
  map.At(1, 1) = Variant(int32_t{8});
  map.At(0, 2) = Variant(int32_t{5});
  map.At(1, 2) = Variant(int32_t{0});  // line 5 was not copied
  ObjectPtr component = GetComponent("TalvoContractMTS.ContractLine");
  db::ConnectionPtr connection = GetTalvoConnection();
  // The method is called on the concrete ContractLine with the caller's connection, which the test
  // closes afterwards.
  dynamic_cast<contract_mts::ContractLine&>(*component)
      .CopyDeliverySchedules(header_, target, Variant(map), connection);
  CloseConnection(connection);
  EXPECT_EQ(Schedules(7, target), 2);
  // The copy keeps the time of day, 09:00 here, along with the quantity.
  EXPECT_DOUBLE_EQ(QuantityOn(7, Day(3, 1, 9), target).ToDouble(), 1.25);
  EXPECT_DOUBLE_EQ(QuantityOn(7, Day(3, 2), target).ToDouble(), 2);
  EXPECT_DOUBLE_EQ(QuantityOn(8, Day(4, 1), target).ToDouble(), 4);
  EXPECT_EQ(CountRows("CONTRACTDELSCHEDULE", "CONTRACTHEADERID = " + std::to_string(target)), 3);
  EXPECT_EQ(Schedules(3), 2);  // the source keeps its own
}

}  // namespace
}  // namespace talvo::testing
