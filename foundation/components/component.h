// Base class of every component the host creates.
//
// A component has a context (see object_context.h) and a method table for
// calls by name.  Its public methods run their bodies through Guard(): enter
// the object's context for the call, then the failure frame of guard.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/components/guard.h"
#include "foundation/components/object_context.h"
#include "foundation/errors/failure.h"
#include "foundation/values/object.h"

namespace talvo {

// One parameter of a by-name method: its name as callers see it (talvo
// components lists them) and how it is passed.  A plain name is an input;
// ByRef marks one the method may change; ConnectionRef one that must be an
// open connection object, which only another component can pass, so the
// method is for the system's own use.
struct Parameter {
  Parameter(const char* parameter_name) : name(parameter_name) {}
  std::string name;
  bool by_reference = false;
  bool connection = false;
};
inline Parameter ByRef(const char* name) {
  Parameter parameter(name);
  parameter.by_reference = true;
  return parameter;
}
inline Parameter ConnectionRef(const char* name) {
  Parameter parameter = ByRef(name);
  parameter.connection = true;
  return parameter;
}

// A failure in an argument itself (its kind, a missing one, the count),
// found before the method's body runs: the caller's mistake, not the
// method's.  Raised by the Arguments conversions and the count check.
class ArgumentFailure : public Failure {
 public:
  using Failure::Failure;
};

class Arguments;

// The by-name interface of a class: method name (compared without regard to
// case, as automation does) to an adapter that converts the argument list.
class MethodTable {
 public:
  using Adapter = std::function<Variant(Object& self, Arguments& args)>;
  struct Method {
    std::string name;
    size_t required;                    // arguments that must be present
    std::vector<Parameter> parameters;  // required ones first, then the optional ones
    Adapter call;

    size_t total() const { return parameters.size(); }
    // Takes a connection object: callable only by the system's own components.
    bool internal() const;
  };

  // Typed registration: the adapter receives the concrete class.  The
  // first `required` parameters must be given, the rest may be left out.
  template <class Self, class Call>
  MethodTable& Add(std::string name, size_t required, std::vector<Parameter> parameters,
                   Call call) {
    Insert(Method{std::move(name), required, std::move(parameters),
                  [call = std::move(call)](Object& self, Arguments& args) -> Variant {
                    return call(static_cast<Self&>(self), args);
                  }});
    return *this;
  }

  const Method* Find(std::string_view name) const;
  // Method names in interface order.
  const std::vector<std::string>& names() const { return order_; }

 private:
  void Insert(Method method);
  std::map<std::string, Method> methods_;  // keyed by upper-cased name
  std::vector<std::string> order_;
};

// The argument list an adapter converts.  A conversion that fails names the
// argument ("args[2] (amount): Type mismatch") and raises ArgumentFailure;
// an argument handed on unconverted is the caller's Variant itself, so a
// method taking it by reference changes the caller's value.
class Arguments {
 public:
  Arguments(VariantList& values, const MethodTable::Method& method)
      : values_(values), method_(method) {}

  class Argument {
   public:
    Argument(Variant& value, const Arguments& list, size_t index)
        : value_(value), list_(list), index_(index) {}
    operator Variant&() const { return value_; }
    // Writes a by-reference argument back.
    const Argument& operator=(Variant value) const {
      value_ = std::move(value);
      return *this;
    }
    bool IsMissing() const { return value_.IsMissing(); }
    bool IsNull() const { return value_.IsNull(); }
    bool ToBool() const { return Convert(&Variant::ToBool); }
    int32_t ToLong() const { return Convert(&Variant::ToLong); }
    double ToDouble() const { return Convert(&Variant::ToDouble); }
    Currency ToCurrency() const { return Convert(&Variant::ToCurrency); }
    DateTime ToDate() const { return Convert(&Variant::ToDate); }
    std::string ToString() const { return Convert(&Variant::ToString); }
    DictionaryPtr AsDictionary() const { return Convert(&Variant::AsDictionary); }

   private:
    template <class Result>
    Result Convert(Result (Variant::*conversion)() const) const {
      try {
        return (value_.*conversion)();
      } catch (const Failure& failure) {
        throw ArgumentFailure(failure.number(), failure.source(),
                              list_.Label(index_) + ": " + failure.description());
      }
    }
    Variant& value_;
    const Arguments& list_;
    size_t index_;
  };

  Argument operator[](size_t index) { return Argument(values_.at(index), *this, index); }
  size_t size() const { return values_.size(); }
  // "args[1] (amount)": how failures name an argument.
  std::string Label(size_t index) const;

 private:
  VariantList& values_;
  const MethodTable::Method& method_;
};

class Component : public Object {
 public:
  std::string ClassName() const override { return prog_id_; }

  // Calls a method by name: checks the argument count (left-out optional
  // arguments become Missing), runs it, and leaves arguments passed by
  // reference changed in `args`.
  Variant Invoke(std::string_view name, VariantList& args) override;

  // The by-name interface; a class without one can only be called from C++.
  virtual const MethodTable& Methods() const;

  const std::shared_ptr<ObjectContext>& context() const { return context_; }

  // Set by the host when it creates the object.
  void AttachContext(std::string prog_id, std::shared_ptr<ObjectContext> context) {
    prog_id_ = std::move(prog_id);
    context_ = std::move(context);
  }

 protected:
  // Runs `body` as a public operation named `source` in this object's
  // context (see the file comment).  Finishing the call applies the vote and
  // may end a root transaction, so a failing commit is guarded too.
  template <class Body>
  auto Guard(std::string_view source, Votes votes, Body&& body) -> decltype(body()) {
    return GuardWithInfo(source, votes, std::nullopt, std::forward<Body>(body));
  }
  // As Guard; `info` is the text of the failure's " INFO: " line.
  template <class Body>
  auto GuardWithInfo(std::string_view source, Votes votes, const ErrorInfo& info, Body&& body)
      -> decltype(body()) {
    CallScope scope(EnsureContext());
    return talvo::Guard(source, votes, info, [&]() -> decltype(body()) {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        scope.Finish();
      } else {
        auto result = body();
        scope.Finish();
        return result;
      }
    });
  }
  template <class Body>
  auto Guard(std::string_view source, Body&& body) -> decltype(body()) {
    return Guard(source, Votes::No, std::forward<Body>(body));
  }

 private:
  // An object made with make_shared instead of the host still gets a
  // context, as if created directly.
  const std::shared_ptr<ObjectContext>& EnsureContext();

  std::string prog_id_;
  std::shared_ptr<ObjectContext> context_;
};

}  // namespace talvo
