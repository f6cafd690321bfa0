/*
 * Builds the failures raised by database code: the source text naming the engine, and Recordset
 * failures with fixed messages.
 */
#include "foundation/data_access/database_error.h"

namespace talvo::db {
std::string DatabaseSource(Engine engine) {
  return std::string("Talvo.Database (") + EngineName(engine) + ")";
}

namespace rs {
void Raise(int32_t number) {
  const char* text = "";
  // A number not listed here is still thrown, with an empty description.
  switch (number) {
    case kItemNotFound:
      text =
          "Item cannot be found in the collection corresponding to the requested name or "
          "ordinal.";
      break;
    case kNoCurrentRecord:
      text =
          "Either BOF or EOF is True, or the current record has been deleted. Requested "
          "operation requires a current record.";
      break;
    case kBadArguments:
      text =
          "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
          "with one another.";
      break;
    case kNotAllowed:
      text = "Operation is not allowed in this context.";
      break;
    case kNotUpdatable:
      text =
          "Current Recordset does not support updating. This may be a limitation of the "
          "provider, or of the selected locktype.";
      break;
    case kObjectClosed:
      text = "Operation is not allowed when the object is closed.";
      break;
  }
  // Every recordset failure carries the same source, whatever the engine.
  throw Failure(number, "TalvoData.Recordset", text);
}
}  // namespace rs

}  // namespace talvo::db
