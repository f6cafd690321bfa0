// What the dialect layer makes of a statement for one engine, remembered
// per form.
//
// The system's SQL carries its values as literals, so one lookup is sent as
// many texts that differ only in their values.  Adapting a text to the
// engine (AdaptSql) and taking its literals out (BindLiterals) reads the
// whole text each time, which for a long statement costs more than the
// engine's own work on it.  Both depend only on the statement's form (the
// text with its bindable literals, texts and 32-bit whole numbers, left
// out), so the result is kept per form as a template and filled in with
// each text's values.
//
// A template is made from a probe: the text with every bindable literal
// replaced by a distinct stand-in, adapted and bound as usual, shows where
// each literal ends up (bound as a value, or kept in the text, as "TOP 10"
// is).  It is kept only when filling it with the real values gives exactly
// what adapting and binding the real text gives; otherwise the form is
// remembered as one to adapt afresh every time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/sql/sql_parameters.h"

namespace talvo::db::sql {

struct StatementForm {
  std::string adapted;                  // AdaptSql's text, values as literals
  std::optional<BoundStatement> bound;  // BindLiterals of that text
};

// AdaptSql and BindLiterals of `sql`, from the kept template of its form
// when there is one.  Fails as AdaptSql does.
StatementForm FormForEngine(std::string_view sql, Engine engine);

// The number of templates kept (for tests).
std::size_t KeptTemplateCount();

}  // namespace talvo::db::sql
