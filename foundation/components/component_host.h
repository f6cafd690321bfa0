// The component registry and the creation of components by programmatic
// identifier.
//
// Every deliverable registers its classes with their transaction attribute;
// the substitutes of outside components (framework, sibling products)
// register the same way, so a site can replace one with a real connector by
// registering another factory under the same identifier.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/components/component.h"

namespace talvo {

class ComponentRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Component>()>;
  using TableReader = const MethodTable& (*)();

  static ComponentRegistry& Instance();

  // Registers (or replaces) a class.  Identifiers compare without regard to case.
  void Register(std::string prog_id, TransactionAttribute attribute, Factory factory,
                TableReader table = nullptr);
  // A class whose construction needs the site (its configuration file)
  // declares its method table as a static Table(), so that the table can be
  // read without the site (talvo components).
  template <class T>
  void Register(std::string prog_id, TransactionAttribute attribute) {
    TableReader table = nullptr;
    if constexpr (requires { T::Table(); }) table = &T::Table;
    Register(
        std::move(prog_id), attribute, [] { return std::make_shared<T>(); }, table);
  }
  bool Has(std::string_view prog_id) const;
  // The static method table of a class that declares one; null otherwise.
  const MethodTable* StaticTable(std::string_view prog_id) const;
  std::vector<std::string> ProgIds() const;

  // Creates an instance; `creator` is the context of the creating object
  // (null: created directly, outside any context).  Fails with
  // "ActiveX component can't create object" for an unknown identifier.
  std::shared_ptr<Component> Create(std::string_view prog_id, const ObjectContext* creator) const;

 private:
  struct Entry {
    std::string prog_id;
    TransactionAttribute attribute;
    Factory factory;
    TableReader table;
  };
  const Entry* Find(std::string_view prog_id) const;
  std::vector<Entry> entries_;
};

// Creates a component by programmatic identifier: inside the caller's object
// context when there is one (so it joins the caller's activity and
// transaction), directly otherwise.  Guarded as a shared procedure; its
// failures carry "CreateObject(<id>) failed" or "CreateInstance(<id>)
// failed." and the note line.
ObjectPtr GetComponent(std::string_view prog_id);

// Creates a component directly, outside any object context, so that it
// does not join the caller's transaction.
ObjectPtr CreateDirect(std::string_view prog_id);

// The by-name table of a registered class, read without calling anything:
// its static table when the class declares one, else the table of an
// instance made directly (outside any transaction) only to read it; tables
// are static to their class, so the pointer outlives that instance.  Null
// for a class without a by-name table.
const MethodTable* ClassMethodTable(std::string_view prog_id);

// Calls a method by name with the given arguments (by-value convenience).
Variant CallByName(const ObjectPtr& object, std::string_view method, VariantList args = {});

}  // namespace talvo
