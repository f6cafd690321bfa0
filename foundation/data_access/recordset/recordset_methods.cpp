// The record set's by-name interface, for components that receive a record
// set as a Variant: the members of the classic record set the system uses.
#include "foundation/data_access/database_error.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/value_kind.h"

namespace talvo::db {
namespace {

// A field named by text or by position.
Variant ReadField(const Recordset& set, const Variant& key) {
  if (key.IsString()) return set.Field(key.ToString());
  return set.Field(key.ToLong());
}

void WriteField(Recordset& set, const Variant& key, const Variant& value) {
  set.SetField(key.IsString() ? key.ToString() : set.FieldName(key.ToLong()), value);
}

}  // namespace

const MethodTable& Recordset::Methods() const {
  // The table is built once on the first call and shared by every record set afterwards.
  static const MethodTable table = [] {
    MethodTable t;
    using Self = Recordset;
    // The field collection and the default member: read with a key, write
    // with a key and a value.
    for (const char* name : {"Fields", "Collect", "Item", "Value", ""}) {
      // Without a value argument the member reads the field named by the key. With one, it writes
      // that value and returns an empty Variant.
      t.Add<Self>(name, 1, {"key", "value"}, [](Self& self, Arguments& a) {
        if (a[1].IsMissing()) return ReadField(self, a[0]);
        WriteField(self, a[0], a[1]);
        return Variant();
      });
    }
    t.Add<Self>("EOF", 0, {}, [](Self& self, Arguments&) { return Variant(self.IsEOF()); });
    t.Add<Self>("BOF", 0, {}, [](Self& self, Arguments&) { return Variant(self.IsBOF()); });
    t.Add<Self>("RecordCount", 0, {},
                [](Self& self, Arguments&) { return Variant(self.RecordCount()); });
    for (const char* name : {"FieldCount", "Count"}) {
      t.Add<Self>(name, 0, {}, [](Self& self, Arguments&) { return Variant(self.FieldCount()); });
    }
    t.Add<Self>("FieldName", 1, {"index"},
                [](Self& self, Arguments& a) { return Variant(self.FieldName(a[0].ToLong())); });
    t.Add<Self>("State", 0, {},
                [](Self& self, Arguments&) { return Variant(int32_t{self.IsOpen() ? 1 : 0}); });
    t.Add<Self>("LockType", 0, {}, [](Self& self, Arguments&) {
      return Variant(static_cast<int32_t>(self.lock_type()));
    });
    t.Add<Self>("EditPending", 0, {},
                [](Self& self, Arguments&) { return Variant(self.EditPending()); });
    t.Add<Self>("GetRows", 0, {}, [](Self& self, Arguments&) { return Variant(self.GetRows()); });
    // A missing criteria only reads the filter, and a blank one clears it. Either way the current
    // filter text is returned.
    t.Add<Self>("Filter", 0, {"criteria"}, [](Self& self, Arguments& a) {
      const Variant& criteria = a[0];
      if (!criteria.IsMissing()) self.SetFilter(criteria.IsBlank() ? "" : criteria.ToString());
      return Variant(self.filter());
    });
    for (const char* name : {"ActiveConnection", "Attach"}) {
      // A non-null object attaches the set. Any other value that is present detaches it, and a
      // missing argument changes nothing.
      t.Add<Self>(name, 0, {"connection"}, [](Self& self, Arguments& a) {
        const Variant& connection = a[0];
        if (connection.IsObject() && connection.AsObject()) {
          self.Attach(connection.As<Connection>());
        } else if (!connection.IsMissing()) {
          self.Detach();
        }
        return Variant();
      });
    }
    // A key and a value set that field first, then Update saves the edit, or only ends it in batch
    // mode.
    t.Add<Self>("Update", 0, {"key", "value"}, [](Self& self, Arguments& a) {
      if (!a[1].IsMissing()) WriteField(self, a[0], a[1]);
      self.Update();
      return Variant();
    });
    using Action = void (Recordset::*)();
    // These members take no arguments and return an empty Variant.
    static const std::pair<const char*, Action> kActions[] = {
        {"MoveNext", &Recordset::MoveNext},
        {"MovePrevious", &Recordset::MovePrevious},
        {"MoveFirst", &Recordset::MoveFirst},
        {"MoveLast", &Recordset::MoveLast},
        {"Close", &Recordset::Close},
        {"AddNew", &Recordset::AddNew},
        {"UpdateBatch", &Recordset::UpdateBatch},
        {"CancelUpdate", &Recordset::CancelUpdate},
        {"CancelBatch", &Recordset::CancelBatch},
        {"Detach", &Recordset::Detach},
    };
    for (const auto& [name, action] : kActions) {
      // The member pointer is copied into each lambda through an init-capture, because C++17
      // lambdas cannot capture structured bindings.
      t.Add<Self>(name, 0, {}, [action = action](Self& self, Arguments&) {
        (self.*action)();
        return Variant();
      });
    }
    return t;
  }();
  // The same table serves every record set.
  return table;
}

}  // namespace talvo::db
