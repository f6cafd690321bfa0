// The rewrite rules of the dialect layer (see dialect.h for the list).
//
// Each rule reads the token list of one SQL text and adds edits; none of them
// changes the text itself, so the rules are independent of each other and of
// the order in which they run.
#pragma once

#include "foundation/data_access/connection.h"
#include "foundation/data_access/sql/sql_edits.h"
#include "foundation/data_access/sql/sql_tokenizer.h"

namespace talvo::db::sql {

// Fails with kDatabaseStatementError on "IN ()": SQL Server rejects an
// empty list, SQLite would silently match nothing, and a caller that built
// one has lost its values.
void RejectEmptyInLists(const TokenList& tokens);

// "SELECT [DISTINCT|ALL] TOP n ..." -> "SELECT [DISTINCT|ALL] ... LIMIT n",
// the LIMIT closing the (sub)query that carries the TOP.
void MoveTopToLimit(const TokenList& tokens, EditList& edits);

// "INSERT T(...)" / "INSERT T VALUES" / "INSERT T SELECT" -> "INSERT INTO T ...".
void AddInsertInto(const TokenList& tokens, EditList& edits);

// "INSERT INTO T (cols) ( SELECT ... )" -> "INSERT INTO T (cols)  SELECT ... ".
void DropInsertSelectParentheses(const TokenList& tokens, EditList& edits);

// "SET TRANSACTION ISOLATION LEVEL <level>" -> the engine's own form.
void AdaptIsolationLevel(const TokenList& tokens, Engine engine, EditList& edits);

// PostgreSQL only: NULL sorts below every value, as on SQLite and in the
// SQL Server dialect the components write: ASC items get "NULLS FIRST", DESC items "NULLS LAST".
void SortNullsLowest(const TokenList& tokens, EditList& edits);

// SQLite only: a decimal literal that the engine could read one unit in the
// last place off ("881.749212") becomes an expression it evaluates exactly,
// "(881749212/1e6)"; see sql_rewrite_numbers.cpp for the forms and why
// they are exact.
void MakeDecimalsExact(const TokenList& tokens, EditList& edits);

// A cheap scan of the raw text: false when no number in it can have a
// fraction or an exponent, so MakeDecimalsExact has nothing to do.  Loose:
// true may also mean a name such as "T1.A".
bool MayHoldDecimalNumber(std::string_view sql);

}  // namespace talvo::db::sql
