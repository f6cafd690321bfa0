/*
 * Keeps one process-wide list of registered classes, guarded by a single mutex, and creates
 * instances from it. Register replaces an entry whose identifier matches without regard to case.
 * Create finds the entry, runs its factory and attaches a context built from the entry's attribute
 * and the creator's context. GetComponent adds the creation-failure text, and ClassMethodTable
 * reads a table without the site when the class offers a static one.
 */
#include "foundation/components/component_host.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo {
namespace {

// Registration happens at start-up; creation may come from several threads.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Register(std::string prog_id, TransactionAttribute attribute,
                                 Factory factory, TableReader table) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // Replacing in place keeps the entry's position, and the new spelling of the identifier becomes
  // the registered one.
  for (Entry& entry : entries_) {
    if (EqualsNoCase(entry.prog_id, prog_id)) {
      entry = Entry{std::move(prog_id), attribute, std::move(factory), table};
      return;
    }
  }
  entries_.push_back(Entry{std::move(prog_id), attribute, std::move(factory), table});
}

const MethodTable* ComponentRegistry::StaticTable(std::string_view prog_id) const {
  const Entry* entry = Find(prog_id);
  return entry && entry->table ? &entry->table() : nullptr;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view prog_id) const {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (const Entry& entry : entries_) {
    if (EqualsNoCase(entry.prog_id, prog_id)) return &entry;
  }
  return nullptr;
}

bool ComponentRegistry::Has(std::string_view prog_id) const {
  return Find(prog_id) != nullptr;
}

std::vector<std::string> ComponentRegistry::ProgIds() const {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::vector<std::string> ids;
  for (const Entry& entry : entries_) ids.push_back(entry.prog_id);
  // Sorted, so the listing does not follow registration order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view prog_id,
                                                     const ObjectContext* creator) const {
  const Entry* entry = Find(prog_id);
  if (!entry) {
    Raise(err::kCannotCreateObject,
          "ActiveX component can't create object: no class is registered as '" +
              std::string(prog_id) + "'");
  }
  std::shared_ptr<Component> component = entry->factory();
  if (!component) {
    Raise(err::kCannotCreateObject, "ActiveX component can't create object: the factory of '" +
                                        entry->prog_id + "' made nothing");
  }
  // The registered spelling, not the caller's, becomes the class name; with a null creator the
  // context is made as for a direct creation.
  component->AttachContext(entry->prog_id, ObjectContext::ForNewObject(entry->attribute, creator));
  return component;
}

ObjectPtr GetComponent(std::string_view prog_id) {
  // While a failure is already being handled, creation runs without the added text, and its
  // failure passes on as it is.
  if (HandlingFailure()) {
    return ComponentRegistry::Instance().Create(prog_id, CurrentContext());
  }
  try {
    return ComponentRegistry::Instance().Create(prog_id, CurrentContext());
  } catch (...) {
    std::string info;
    // Without a current context the call counts as CreateObject; inside one, as CreateInstance
    // with the note on classes that are not creatable.
    if (CurrentContext() == nullptr) {
      info = "CreateObject(" + std::string(prog_id) + ") failed";
    } else {
      info = "CreateInstance(" + std::string(prog_id) +
             ") failed.\r\nNote: Objects having 'Instancing=PublicNotCreatable' may only be "
             "instantiated with 'New', not with GetComponent()";
    }
    RaiseError("Lib_General.GetComponent", info);
    throw;
  }
}

ObjectPtr CreateDirect(std::string_view prog_id) {
  return ComponentRegistry::Instance().Create(prog_id, nullptr);
}

const MethodTable* ClassMethodTable(std::string_view prog_id) {
  if (const MethodTable* table = ComponentRegistry::Instance().StaticTable(prog_id)) return table;
  // Made outside any context, so reading the table joins no transaction.
  auto component = std::dynamic_pointer_cast<Component>(CreateDirect(prog_id));
  return component ? &component->Methods() : nullptr;
}

Variant CallByName(const ObjectPtr& object, std::string_view method, VariantList args) {
  if (!object) Raise(err::kObjectRequired, "Object required");
  // args is the by-value copy, so arguments the method changes by reference do not reach the
  // caller.
  return object->Invoke(method, args);
}

}  // namespace talvo
