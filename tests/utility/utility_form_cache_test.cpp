// TalvoUtility.FormCache on real cache files below a scratch installation
// folder, at fixed dates and times.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_database.h"
#include "utility/file_system/file_times.h"
#include "utility/form_cache/cache_names.h"
#include "utility/form_cache/cache_table.h"
#include "utility/posted_form/posted_form.h"

namespace talvo::utility {
namespace {
namespace fs = std::filesystem;

talvo::DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return talvo::DateTime::FromParts(y, mo, d, h, mi, s);
}

// The lower bound defaults to 0; some tests pass 1 or 2 to check how the cache follows a caller's
// index range.
SafeArray Names(VariantList names, int32_t lower = 0) {
  return SafeArray::FromList(std::move(names), lower);
}

class UtilityFormCacheTest : public testing::DatabaseTest {
 protected:
  // Fixes the clock at 14:25:03 on 5 March 2024, so a key made now is "142503" and file names
  // start with "352024"; the installDir entry makes cache files land below the scratch folder.
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // This writes a new configuration file; the next test's DatabaseTest::SetUp selects the plain
    // one again.
    database().WriteConfiguration("<installDir>" + install_.path().string() + "</installDir>");
    Clock::Set(At(2024, 3, 5, 14, 25, 3));
  }
  void TearDown() override {
    // The clock is reset before the base teardown closes the pooled connections.
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  fs::path CacheFolder() const { return install_.path() / "Talvo/FileStorage/Application/Cache"; }
  ObjectPtr NewCache() { return GetComponent("TalvoUtility.FormCache"); }
  // A cache object initialised with `key` (in and out).
  ObjectPtr Open(Variant& key, int32_t session = 987654321, const char* container = "HDR") {
    ObjectPtr cache = NewCache();
    VariantList args{Variant(session), Variant(container), key};
    cache->Invoke("InitializeCache", args);
    key = args[2];
    return cache;
  }
  static void Update(const ObjectPtr& cache, PostedFormPtr form) {
    CallByName(cache, "UpdateCache", {Variant(form)});
  }
  static std::string Value(const ObjectPtr& cache, const char* name) {
    return CallByName(cache, "GetValueFromCache", {Variant(name)}).ToString();
  }

  testing::ScratchFolder install_;
};

TEST_F(UtilityFormCacheTest, NewCacheGetsTheTimeAsKeyAndNoFileUntilUpdated) {
  Clock::Set(At(2024, 3, 5, 9, 5, 7));
  Variant key("");
  ObjectPtr cache = Open(key);
  // 9:05:07 becomes "090507": hours, minutes and seconds with two digits each.
  EXPECT_EQ(key.ToString(), "090507");
  EXPECT_TRUE(fs::is_directory(CacheFolder()));  // the folder is made at once
  // Month 3, day 5 and year 2024 give "352024", followed by session, container and key.
  const fs::path file = CacheFolder() / "352024_987654321_HDR_090507.sca";
  EXPECT_FALSE(fs::exists(file));
  auto form = PostedForm::Create();
  form->Add("Colour", std::vector<std::string>{"red", "blue"});
  Update(cache, form);
  EXPECT_TRUE(fs::exists(file));
  // Nothing but the cache file: the temporary file of the save is renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(CacheFolder()), fs::directory_iterator()), 1);
}

TEST_F(UtilityFormCacheTest, FileNamesCarryTheDateWithoutLeadingZeros) {
  EXPECT_EQ(CacheFileName(At(2024, 3, 5), 987654321, "HDR", "142503"),
            "352024_987654321_HDR_142503.sca");
  // Both produce "1112024" (11 January and 1 November), and the test pins that down.
  EXPECT_EQ(CacheFileName(At(2024, 1, 11), 1, "C", "000000"),
            CacheFileName(At(2024, 11, 1), 1, "C", "000000"));
  EXPECT_EQ(utility::CacheFolder("/opt/talvo"), "/opt/talvo/Talvo/FileStorage/Application/Cache/");
  // Backslashes become slashes and a trailing separator is not doubled.
  EXPECT_EQ(utility::CacheFolder("\\opt\\talvo\\"), "/opt/talvo/Talvo/FileStorage/Application/Cache/");
}

TEST_F(UtilityFormCacheTest, MultiValuedFieldsRoundTrip) {
  Variant key;
  {
    ObjectPtr cache = Open(key);
    auto form = PostedForm::Create();
    form->Add("colour", std::vector<std::string>{"red", "blue"})
        .Add("HTMLFORMNAME", "order")
        .Add("Note", "  line one\r\nline two\t ")
        .Add("Blank", "   ")
        .Add("O'Brien", "quoted")
        .Add("100%", "percent");
    EXPECT_EQ(CallByName(cache, "UpdateCache", {Variant(form)}).ToString(), "");
  }
  // Reopening with the key returned by the first object reads the file it saved.
  ObjectPtr cache = Open(key);  // the next request
  EXPECT_EQ(key.ToString(), "142503");
  // Several values of one name are joined with ", ", and lookup ignores case.
  EXPECT_EQ(Value(cache, "Colour"), "red, blue");
  EXPECT_EQ(Value(cache, "htmlformname"), "order");
  EXPECT_EQ(Value(cache, "NOTE"), "line one\r\nline two\t");  // blanks trimmed, nothing else
  EXPECT_EQ(Value(cache, "O'Brien"), "quoted");
  EXPECT_EQ(Value(cache, "100%"), "percent");
  // "%" finds nothing, so names are never matched as patterns.
  EXPECT_EQ(Value(cache, "%"), "");  // no name is a pattern
  EXPECT_EQ(Value(cache, "absent"), "");

  // The stored values, exactly.
  CacheTable table = LoadCacheTable(CacheFolder() / "352024_987654321_HDR_142503.sca");
  // Six rows, one per posted name; names and form names are stored upper-case while values keep
  // their blanks, so trimming happens only on reading.
  ASSERT_EQ(table.rows().size(), 6u);
  EXPECT_EQ(table.rows()[0].name, "COLOUR");
  EXPECT_EQ(table.rows()[0].form, "ORDER");
  EXPECT_EQ(table.Find("note")->value, "  line one\r\nline two\t ");
  EXPECT_EQ(table.Find("blank")->value, "   ");
}

TEST_F(UtilityFormCacheTest, MergeClearsFieldsOfTheSameFormOnly) {
  Variant key;
  ObjectPtr first = Open(key);
  auto order = PostedForm::Create();
  order->Add("HTMLFORMNAME", "Order").Add("colour", "red").Add("qty", "2");
  Update(first, order);
  auto other = PostedForm::Create();
  other->Add("HTMLFORMNAME", "Other").Add("remark", "keep me");
  Update(first, other);

  ObjectPtr second = Open(key);
  auto again = PostedForm::Create();
  again->Add("HTMLFORMNAME", "ORDER").Add("qty", "3");
  // The second argument lists this form's fields: colour was saved for ORDER earlier but not
  // posted now, so it is cleared; optin is listed but not posted, so it is added as an ORDER row.
  CallByName(second, "UpdateCache",
             {Variant(again), Variant(Names({Variant("optin"), Variant("qty")}))});
  EXPECT_EQ(Value(second, "colour"), "");  // an unticked box of this form
  EXPECT_EQ(Value(second, "qty"), "3");
  // remark belongs to form Other and is untouched; "ORDER" matched "Order" regardless of case.
  EXPECT_EQ(Value(second, "remark"), "keep me");  // another form's row
  EXPECT_TRUE(
      CallByName(second, "CheckIfAtleastOneFieldExists", {Variant(Names({Variant("OPTIN")}))})
          .ToBool());
  CacheTable table =
      LoadCacheTable(CacheFolder() / ("352024_987654321_HDR_" + key.ToString() + ".sca"));
  std::vector<std::string> names;
  for (const CacheRow& row : table.rows()) names.push_back(row.name);
  // Existing rows keep their place and the new row is appended at the end.
  EXPECT_EQ(names, (std::vector<std::string>{"HTMLFORMNAME", "COLOUR", "QTY", "REMARK", "OPTIN"}));
  EXPECT_EQ(table.Find("OPTIN")->form, "ORDER");
}

TEST_F(UtilityFormCacheTest, UpdateValueChangesRowsOnly) {
  Variant key;
  ObjectPtr cache = Open(key);
  auto form = PostedForm::Create();
  form->Add("a", "1").Add("b", "2");
  Update(cache, form);
  const fs::path file = CacheFolder() / ("352024_987654321_HDR_" + key.ToString() + ".sca");
  // Backdated so that any rewrite would show as a changed time.
  fs::last_write_time(file, FileTime(At(2024, 3, 1)));
  CallByName(cache, "UpdateValueInCache",
             {Variant(Names({Variant("nope")}, 1)), Variant(Names({Variant("x")}, 1))});
  // None of the listed names exists, so the file is not written at all.
  EXPECT_EQ(LocalDateTime(fs::last_write_time(file)), At(2024, 3, 1));  // not written
  CallByName(cache, "UpdateValueInCache",
             {Variant(Names({Variant("B"), Variant("nope")}, 1)),
              Variant(Names({Variant::Null(), Variant("y")}, 1))});
  // A Null value stores an empty string in B; "nope" is skipped without adding a row.
  EXPECT_EQ(LoadCacheTable(file).Find("B")->value, "");
  EXPECT_EQ(LoadCacheTable(file).rows().size(), 2u);
}

TEST_F(UtilityFormCacheTest, FieldExistence) {
  Variant key;
  ObjectPtr cache = Open(key);
  // Not loaded rows yet: Empty, not an array of false.
  EXPECT_TRUE(CallByName(cache, "CheckIfFieldExists", {Variant(Names({Variant("a")}))}).IsEmpty());
  EXPECT_FALSE(
      CallByName(cache, "CheckIfAtleastOneFieldExists", {Variant(Names({Variant("a")}))}).ToBool());
  auto form = PostedForm::Create();
  form->Add("a", "1");
  Update(cache, form);
  Variant found =
      CallByName(cache, "CheckIfFieldExists", {Variant(Names({Variant("b"), Variant("A")}, 2))});
  // Names at indexes 1 and 2 give flags 0 to 3 here: index 1 empty, 2 false for "b", 3 true for
  // "A", matched regardless of case.
  const SafeArray& flags = found.AsArray();
  EXPECT_EQ(flags.LBound(), 0);
  EXPECT_EQ(flags.UBound(), 3);
  EXPECT_TRUE(flags.At(1).IsEmpty());  // below the names' lower index
  EXPECT_FALSE(flags.At(2).ToBool());
  EXPECT_TRUE(flags.At(3).ToBool());
}

TEST_F(UtilityFormCacheTest, KeysThatNameNoFileStartAfresh) {
  Variant key;
  ObjectPtr cache = Open(key);
  auto form = PostedForm::Create();
  form->Add("a", "1");
  Update(cache, form);
  const std::string saved = key.ToString();

  struct Case {
    const char* why;
    Variant key;
    talvo::DateTime now;
  } cases[] = {
      // The date is part of the name: the cache is gone after midnight.
      {"next day", Variant(saved), At(2024, 3, 6, 8, 0, 0)},
      {"not six digits", Variant("14250"), At(2024, 3, 5, 15, 0, 0)},
      {"a path", Variant("../../x"), At(2024, 3, 5, 15, 0, 0)},
      {"a pattern", Variant("14250%"), At(2024, 3, 5, 15, 0, 0)},
  };
  // Each case must hand back a different key and no saved value, so the old file is neither found
  // nor read.
  for (Case& c : cases) {
    SCOPED_TRACE(c.why);
    Clock::Set(c.now);
    Variant given = c.key;
    ObjectPtr fresh = Open(given);
    EXPECT_NE(given.ToString(), c.key.ToString());
    EXPECT_EQ(Value(fresh, "a"), "");
  }
  Clock::Set(At(2024, 3, 5, 15, 0, 0));
  Variant again(saved);
  ObjectPtr reopened = Open(again);
  EXPECT_EQ(again.ToString(), saved);
  // After DeleteCache the object holds no table and the file is gone.
  CallByName(reopened, "DeleteCache", {Variant(int32_t{0}), Variant(""), Variant("")});
  EXPECT_EQ(Value(reopened, "a"), "");  // released
  Variant after(saved);
  Open(after);
  // The clock stands at 15:00:00, so the new key is "150000".
  EXPECT_EQ(after.ToString(), "150000");  // the file is gone: a new key
}

TEST_F(UtilityFormCacheTest, ContainersWithPathCharactersAreRefused) {
  for (const char* container : {"a/b", "..\\..\\x", "x\ny"}) {
    SCOPED_TRACE(container);
    Variant key;
    // A container with a slash, backslashes or a newline fails before any folder is made.
    EXPECT_THROW(Open(key, 1, container), Failure);
  }
  EXPECT_FALSE(fs::exists(CacheFolder()));  // nothing was made
  Variant key;
  Open(key, 1, "..");  // harmless inside a name: "352024_1_.._<key>.sca"
  EXPECT_EQ(key.ToString(), "142503");
}

TEST_F(UtilityFormCacheTest, LifecycleAndFailures) {
  Variant key;
  ObjectPtr cache = Open(key);
  VariantList args{Variant(int32_t{1}), Variant("HDR"), Variant("")};
  // A second InitializeCache on the same object fails.
  EXPECT_THROW(cache->Invoke("InitializeCache", args), Failure);  // once per object
  EXPECT_THROW(Update(cache, PostedForm::Create()), Failure);     // the failure dropped the table

  ObjectPtr released = Open(key);
  // A released object answers empty values and refuses updates.
  CallByName(released, "ReleaseCache");
  EXPECT_EQ(Value(released, "a"), "");
  EXPECT_THROW(Update(released, PostedForm::Create()), Failure);

  // A cache file that is not valid XML: a clear failure, no table after it.
  fs::create_directories(CacheFolder());
  // A truncated document under the name that session 7, container HDR and key 111111 produce on 5
  // March.
  std::ofstream(CacheFolder() / "352024_7_HDR_111111.sca") << "<formCache><row>";
  Variant broken("111111");
  try {
    Open(broken, 7);
    FAIL() << "a broken cache must fail";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("is not valid XML"), std::string::npos);
    // The description also names the method that failed.
    EXPECT_NE(failure.description().find(" METHOD: TalvoUtility.FormCache.InitializeCache"),
              std::string::npos);
  }
}

TEST_F(UtilityFormCacheTest, GarbageBeforeYesterdayIsDeleted) {
  // No cache folder yet: a failure.
  EXPECT_THROW(CallByName(NewCache(), "DeleteCacheGarbage"), Failure);
  fs::create_directories(CacheFolder());
  // Writes one byte and backdates the file's modification time.
  auto stamp = [](const fs::path& file, talvo::DateTime when) {
    std::ofstream(file) << "x";
    fs::last_write_time(file, FileTime(when));
  };
  // With the clock at noon on 10 March, 23:59 on the 8th lies before the start of the 9th and is
  // deleted, while 00:01 on the 9th is kept.
  stamp(CacheFolder() / "old.sca", At(2024, 3, 8, 23, 59));
  stamp(CacheFolder() / "recent.sca", At(2024, 3, 9, 0, 1));
  stamp(CacheFolder() / "readonly.sca", At(2024, 3, 1));
  // A read-only file is deleted too.
  fs::permissions(CacheFolder() / "readonly.sca", fs::perms::owner_read);
  stamp(install_.path() / "outside.sca", At(2024, 1, 1));
  // A link pointing outside the folder, older than the cutoff, is neither followed nor removed.
  fs::create_symlink(install_.path() / "outside.sca", CacheFolder() / "link.sca");
  Clock::Set(At(2024, 3, 10, 12, 0));
  CallByName(NewCache(), "DeleteCacheGarbage");
  EXPECT_FALSE(fs::exists(CacheFolder() / "old.sca"));
  EXPECT_FALSE(fs::exists(CacheFolder() / "readonly.sca"));
  EXPECT_TRUE(fs::exists(CacheFolder() / "recent.sca"));
  EXPECT_TRUE(fs::exists(install_.path() / "outside.sca"));
  EXPECT_TRUE(fs::is_symlink(CacheFolder() / "link.sca"));  // left alone
}

}  // namespace
}  // namespace talvo::utility
