// Kept statement forms: a text filled into its form's template must read
// exactly as adapting and binding that text afresh, for every engine and for
// values that change what a rule does with the text around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql/statement_forms.h"
#include "foundation/errors/failure.h"

namespace talvo::testing {
namespace {

db::sql::StatementForm Afresh(const std::string& sql, db::Engine engine) {
  db::sql::StatementForm form;
  form.adapted = db::AdaptSql(sql, engine);
  form.bound = db::sql::BindLiterals(form.adapted, engine);
  return form;
}

std::string Describe(const db::sql::StatementForm& form) {
  std::string text = form.adapted + "\n";
  if (!form.bound) return text + "(not bound)";
  text += form.bound->text;
  for (const Variant& value : form.bound->values) {
    text += "\n" + std::string(VarTypeName(value.type())) + " " + value.ToString();
  }
  return text;
}

// Each row: one form, sent with several value sets in turn, twice over (the
// first two sightings make its template, the later ones are filled from it).
const std::vector<std::vector<std::string>> kForms = {
    {"SELECT TOP 10 A FROM T WHERE B = 5 AND C = 'x' ORDER BY D DESC",
     "SELECT TOP 3 A FROM T WHERE B = 17 AND C = 'it''s' ORDER BY D DESC",
     "SELECT TOP 1 A FROM T WHERE B = 0 AND C = '' ORDER BY D DESC",
     "SELECT TOP 1900000001 A FROM T WHERE B = 1900000000 AND C = '\x01"
     "0\x01' ORDER BY D DESC"},
    // A sign stands before the number, in the form.
    {"SELECT A FROM T WHERE B = -2", "SELECT A FROM T WHERE B = -7"},
    {"SELECT A FROM T WHERE B IN (1, 2, 3) AND D >= TALVO_DATE('2026-03-15 00:00:00')",
     "SELECT A FROM T WHERE B IN (7, 8, 9) AND D >= TALVO_DATE('2027-01-01 12:30:00')",
     "SELECT A FROM T WHERE B IN (0, 0, 0) AND D >= TALVO_DATE('2026-03-15 00:00:00')"},
    // Decimals, large numbers and positions stay in the form; only the
    // bindable values change.
    {"SELECT CAST(A AS DECIMAL(18, 2)), 2.5 FROM T WHERE B = 3000000000 AND C = 4 ORDER BY 1",
     "SELECT CAST(A AS DECIMAL(18, 2)), 2.5 FROM T WHERE B = 3000000000 AND C = 9 ORDER BY 1",
     "SELECT CAST(A AS DECIMAL(12, 4)), 2.5 FROM T WHERE B = 3000000000 AND C = 9 ORDER BY 2"},
    {"SELECT A FROM T WHERE B LIKE 'a%' -- 'not' 5\n AND C = 1 /* 7 */",
     "SELECT A FROM T WHERE B LIKE 'b_' -- 'not' 5\n AND C = 2 /* 7 */"},
    // Writes are adapted, never bound.
    {"INSERT INTO T (A, B) VALUES (1, 'x')", "INSERT INTO T (A, B) VALUES (2, 'y')",
     "INSERT INTO T (A, B) VALUES (3, 'z')"},
    {"UPDATE T SET A = 1 WHERE B = 'q'", "UPDATE T SET A = 2 WHERE B = 'r'",
     "UPDATE T SET A = 3 WHERE B = 's'"},
    {"SELECT A FROM (VALUES (0, 'x'), (1, CAST('Y' AS CITEXT))) R WHERE B = 2",
     "SELECT A FROM (VALUES (5, 'p'), (6, CAST('q' AS CITEXT))) R WHERE B = 3"},
};

TEST(StatementForms, FilledTemplatesReadAsTextsAdaptedAfresh) {
  const std::size_t kept_before = db::sql::KeptTemplateCount();
  for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
    for (const auto& texts : kForms) {
      for (int round = 0; round < 2; ++round) {
        for (const std::string& sql : texts) {
          SCOPED_TRACE(std::string(db::EngineName(engine)) + ": " + sql);
          EXPECT_EQ(Describe(db::sql::FormForEngine(sql, engine)), Describe(Afresh(sql, engine)));
        }
      }
    }
  }
  // None of these forms depends on its values: each was filled from a
  // template, on each engine.
  EXPECT_EQ(db::sql::KeptTemplateCount() - kept_before, kForms.size() * 2);
}

// The same text with a different engine, or a mark letter where another
// text has a literal, is another form.
TEST(StatementForms, FormsDoNotMixEnginesOrMarks) {
  const std::string with_literal = "SELECT A FROM T WHERE B = 'T' AND C = T";
  const std::string with_name = "SELECT A FROM T WHERE B = T AND C = 'T'";
  for (int round = 0; round < 3; ++round) {
    for (const std::string& sql : {with_literal, with_name}) {
      for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(Describe(db::sql::FormForEngine(sql, engine)), Describe(Afresh(sql, engine)));
      }
    }
  }
}

TEST(StatementForms, AnEmptyTextFailsAsAdaptationDoes) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(db::sql::FormForEngine("  ;  ", db::Engine::SQLite), Failure);
    EXPECT_THROW(db::sql::FormForEngine("-- nothing", db::Engine::PostgreSQL), Failure);
  }
}

}  // namespace
}  // namespace talvo::testing
