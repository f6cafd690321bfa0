// The page framework's posted form: the fields of one form post, in the
// order they were posted.  Field names compare without regard to case (as
// the framework's form collection does); each field holds one or more text
// values, indexed from 1, and reports their number as Count.  A field that
// was not posted has Count 0.
//
// C++ callers build one with Add; JSON callers pass the tagged value
// {"$form": [["name", ["v1", "v2"]], ["other", "v"]]} or a plain object
// {"name": ["v1", "v2"], "other": "v"}, which arrives as a Dictionary and is
// read as a form by FromVariant.
//
// By name: Count (number of fields), Key(i) (name of field i, from 1),
// Item(name or i) (a field object with Count and Item(i)).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/object.h"

namespace talvo::utility {

class FormField : public Object {
 public:
  FormField(std::string name, std::vector<std::string> values)
      : name_(std::move(name)), values_(std::move(values)) {}
  std::string ClassName() const override { return "Merex.FormField"; }
  Variant Invoke(std::string_view name, VariantList& args) override;

  const std::string& name() const { return name_; }
  int32_t Count() const { return static_cast<int32_t>(values_.size()); }
  // Value `index`, counted from 1; fails with "Subscript out of range".
  const std::string& Item(int32_t index) const;
  const std::vector<std::string>& values() const { return values_; }
  void Append(std::string value) { values_.push_back(std::move(value)); }

 private:
  std::string name_;
  std::vector<std::string> values_;
};

class PostedForm;
using PostedFormPtr = std::shared_ptr<PostedForm>;

class PostedForm : public Object {
 public:
  static PostedFormPtr Create() { return std::make_shared<PostedForm>(); }
  std::string ClassName() const override { return "Merex.PostedForm"; }
  Variant Invoke(std::string_view name, VariantList& args) override;

  // Appends values to the field `name` (added at the end when the form has
  // no field of that name in any case); a field posted twice holds both
  // posts' values in order.  Returns the form for chained building.
  PostedForm& Add(const std::string& name, std::vector<std::string> values);
  PostedForm& Add(const std::string& name, std::string value) {
    return Add(name, std::vector<std::string>{std::move(value)});
  }

  // The field of that name in any case; nullptr when it was not posted.
  const FormField* Find(std::string_view name) const;
  // Values of `name` (empty when the field was not posted).
  std::vector<std::string> Values(std::string_view name) const;
  int32_t Count() const { return static_cast<int32_t>(fields_.size()); }
  const std::vector<std::shared_ptr<FormField>>& fields() const { return fields_; }

  // A posted form as callers pass one: a PostedForm object, or a
  // Dictionary whose keys are field names and whose values are a text (one
  // value), an array (its elements as values) or Empty/Null (no value).
  // Anything else fails with a type mismatch.
  static PostedFormPtr FromVariant(const Variant& value);

 private:
  std::vector<std::shared_ptr<FormField>> fields_;
};

}  // namespace talvo::utility
