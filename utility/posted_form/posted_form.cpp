/*
 * Implements the posted form and its fields as objects that callers can reach by name through
 * Invoke as well as directly from C++. A form keeps its fields in a vector in first-posted order
 * and finds them by a linear, case-insensitive scan of their names; each field keeps its values in
 * posting order. FromVariant turns a caller's argument, either a form or a dictionary, into a form
 * by passing each entry through Add.
 */
#include "utility/posted_form/posted_form.h"

#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::utility {

const std::string& FormField::Item(int32_t index) const {
  // Valid indexes are 1 to Count, so a field with no values rejects every index.
  if (index < 1 || index > Count()) {
    Raise(err::kSubscriptOutOfRange, "Subscript out of range: the field " + name_ + " has " +
                                         std::to_string(Count()) + " value(s), not " +
                                         std::to_string(index));
  }
  return values_[static_cast<size_t>(index - 1)];
}

Variant FormField::Invoke(std::string_view name, VariantList& args) {
  if (EqualsNoCase(name, "Count") && args.empty()) return Variant(Count());
  if (EqualsNoCase(name, "Item") && args.size() == 1) return Variant(Item(args[0].ToLong()));
  // The field's default value: its values joined as the framework shows them.
  if (EqualsNoCase(name, "Value") && args.empty()) {
    std::string joined;
    // Values "a", "b" and "c" give "a, b, c".
    for (const std::string& value : values_) joined += (joined.empty() ? "" : ", ") + value;
    return Variant(joined);
  }
  return Object::Invoke(name, args);
}

PostedForm& PostedForm::Add(const std::string& name, std::vector<std::string> values) {
  // The field keeps the name's casing from its first post: Add("Qty", {"1"}) then Add("QTY",
  // {"2"}) leaves one field named Qty that holds 1 and 2.
  for (auto& field : fields_) {
    if (EqualsNoCase(field->name(), name)) {
      for (std::string& value : values) field->Append(std::move(value));
      return *this;
    }
  }
  fields_.push_back(std::make_shared<FormField>(name, std::move(values)));
  return *this;
}

const FormField* PostedForm::Find(std::string_view name) const {
  for (const auto& field : fields_) {
    if (EqualsNoCase(field->name(), name)) return field.get();
  }
  return nullptr;
}

std::vector<std::string> PostedForm::Values(std::string_view name) const {
  const FormField* field = Find(name);
  return field ? field->values() : std::vector<std::string>();
}

Variant PostedForm::Invoke(std::string_view name, VariantList& args) {
  if (EqualsNoCase(name, "Count") && args.empty()) return Variant(Count());
  if (EqualsNoCase(name, "Key") && args.size() == 1) {
    int32_t index = args[0].ToLong();
    if (index < 1 || index > Count()) Raise(err::kSubscriptOutOfRange, "Subscript out of range");
    return Variant(fields_[static_cast<size_t>(index - 1)]->name());
  }
  if (EqualsNoCase(name, "Item") && args.size() == 1) {
    // A number picks the field by position, a text by name; a name that
    // was not posted answers an empty field, as the framework does.
    if (args[0].IsNumber()) {
      int32_t index = args[0].ToLong();
      if (index < 1 || index > Count()) Raise(err::kSubscriptOutOfRange, "Subscript out of range");
      return Variant(fields_[static_cast<size_t>(index - 1)]);
    }
    std::string field_name = args[0].ToString();
    for (const auto& field : fields_) {
      if (EqualsNoCase(field->name(), field_name)) return Variant(field);
    }
    // The empty field is made afresh for this answer and is not added to the form, so the form's
    // Count stays the same.
    return Variant(std::make_shared<FormField>(field_name, std::vector<std::string>()));
  }
  return Object::Invoke(name, args);
}

namespace {

std::vector<std::string> ValuesOf(const Variant& value) {
  std::vector<std::string> values;
  // Empty or Null gives a field with no values, whose Count is 0.
  if (value.IsEmpty() || value.IsNull()) return values;
  if (value.IsArray()) {
    const SafeArray& array = value.AsArray();
    if (array.Dimensions() != 1) {
      Raise(err::kTypeMismatch, "Type mismatch: a form field's values are a one-dimensional array");
    }
    for (const Variant& element : array.elements()) values.push_back(element.ToString());
    return values;
  }
  values.push_back(value.ToString());
  return values;
}

}  // namespace

PostedFormPtr PostedForm::FromVariant(const Variant& value) {
  if (value.IsObject()) {
    ObjectPtr object = value.AsObject();
    // An existing form is returned as the same object, not as a copy.
    if (auto form = std::dynamic_pointer_cast<PostedForm>(object)) return form;
    if (auto dictionary = std::dynamic_pointer_cast<Dictionary>(object)) {
      auto form = Create();
      // Entries are added in the dictionary's order; keys that differ only in case merge into one
      // field through Add.
      for (const Dictionary::Entry& entry : dictionary->entries()) {
        form->Add(entry.key.ToString(), ValuesOf(entry.value));
      }
      return form;
    }
  }
  Raise(err::kTypeMismatch,
        std::string("Type mismatch: a posted form is a form object or a dictionary of field "
                    "values, not ") +
            DisplayText(value));
}

}  // namespace talvo::utility
