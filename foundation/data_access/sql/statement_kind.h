// What a statement does to the transaction it runs in, as the backends need
// to know before they send it: a plain read takes no write lock on SQLite
// and needs no savepoint on PostgreSQL while the transaction holds nothing
// else to protect.
#pragma once

#include <string_view>

#include "foundation/data_access/sql/sql_tokenizer.h"

namespace talvo::db::sql {

// A SELECT that only reads: no row locks ("FOR UPDATE", "FOR SHARE", ...),
// no INTO.  Anything else (including a WITH, whose body may write) counts
// as a write, which is the safe side.
bool IsPlainRead(std::string_view sql);
bool IsPlainRead(const TokenList& tokens);

// COMMIT, END, ROLLBACK or ABORT that ends the whole transaction (not
// "ROLLBACK TO SAVEPOINT").
bool EndsTransaction(std::string_view sql);

}  // namespace talvo::db::sql
