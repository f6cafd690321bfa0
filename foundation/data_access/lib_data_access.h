// The shared data-access procedures every component uses: open a connection
// from the site configuration, ask whether rows exist, write rows from
// Dictionary records, and close record sets and connections.
#pragma once

#include <string>
#include <string_view>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/recordset.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo {

// An open connection to the contract database ("Ledra").  Inside a
// transaction the handle uses the transaction's connection.  Settings are
// read from Merex.Configuration once per thread and cached; the cache
// counts as loaded only once all four settings were read and the
// connection text is not blank, so a failed read is retried by the next
// call.  "Norde" is selected over "Pellam" when both are installed.
db::ConnectionPtr GetTalvoConnection();

// The engine of the contract database, from the same cached settings,
// without opening a connection (for SQL text handed to a page that runs it).
db::Engine GetTalvoEngine();

// Forgets this thread's cached connection settings (the next
// GetTalvoConnection reads the configuration again).  For the program and
// tests that switch sites.
void ResetConnectionSettingsCache();

bool CheckIfExistsInTable(std::string_view table, const SafeArray& columns, const SafeArray& values,
                          const SafeArray& text_flags, db::ConnectionPtr connection = nullptr);
bool CheckIfExistsWithSql(std::string_view sql, db::ConnectionPtr connection = nullptr);
void InsertTable(std::string_view table, const Dictionary& values,
                 const db::ConnectionPtr& connection);
void UpdateTable(std::string_view table, const Dictionary& values, const Dictionary& keys,
                 const db::ConnectionPtr& connection);
void DeleteTable(std::string_view table, const Dictionary& keys,
                 const db::ConnectionPtr& connection);
// Both empty the reference in every case.
void CloseRecordset(db::RecordsetPtr& recordset);
void CloseConnection(db::ConnectionPtr& connection);

// The SQL texts the procedures above send, built without running them (the
// statement log of statement_log.h shows what was actually sent).
//
// Literals by value kind:
//   kind      CheckIfExists  Insert/Update values  Update keys  Delete keys
//   text      SqlString      SqlText               SqlString    SqlString
//   Long      SqlLong        SqlLong               SqlLong      SqlLong
//   Double    SqlDouble      SqlDouble             SqlDouble    SqlDouble
//   Date      SqlDate        SqlDate               SqlDate      SqlDate
//   Boolean   1 / 0          1 / 0                 1 / 0        1 / 0
//   Null      " IS NULL"     NULL                  NULL         NULL
//   Empty     (nothing)      NULL                  NULL         NULL
//   other     plain text form (16-bit integer, currency: their number text)
// A text given as a new value for a number or date column of a table the
// schema describes, or a number for a date column, is first converted as
// CoerceForColumn does (value_kind.h), so text that is no number and
// serials outside the date range fail alike on both engines.
// In CheckIfExistsInTable a true text flag renders the value's text with
// SqlString.  Text is always a quoted literal, even where the text flag is
// false, so no value is ever spliced into the SQL unquoted.  A null or
// empty key gives "=NULL", which matches no row.
std::string BuildCheckIfExistsSql(std::string_view table, const SafeArray& columns,
                                  const SafeArray& values, const SafeArray& text_flags);
std::string BuildInsertSql(std::string_view table, const Dictionary& values);
std::string BuildUpdateSql(std::string_view table, const Dictionary& values,
                           const Dictionary& keys);
std::string BuildDeleteSql(std::string_view table, const Dictionary& keys);

}  // namespace talvo
