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

#include "foundation/components/guard.h"
#include "foundation/components/object_context.h"
#include "foundation/values/object.h"

namespace talvo {

// The by-name interface of a class: method name (compared without regard to
// case, as automation does) to an adapter that converts the argument list.
class MethodTable {
 public:
  using Adapter = std::function<Variant(Object& self, VariantList& args)>;
  struct Method {
    std::string name;
    size_t required;  // arguments that must be present
    size_t total;     // required + optional
    Adapter call;
  };

  // Typed registration: the adapter receives the concrete class.
  template <class Self>
  MethodTable& Add(std::string name, size_t required, size_t total,
                   std::function<Variant(Self&, VariantList&)> call) {
    Insert(Method{std::move(name), required, total,
                  [call = std::move(call)](Object& self, VariantList& args) {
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
    CallScope scope(EnsureContext());
    return talvo::Guard(source, votes, [&]() -> decltype(body()) {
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
