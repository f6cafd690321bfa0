// Base class of every component the host creates.
//
// A component has a context (see object_context.h) and a method table for
// calls by name (foundation/values/method_table.h).  Its public methods run their bodies through
// Guard(): enter the object's context for the call, then the failure frame of guard.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/components/guard.h"
#include "foundation/components/object_context.h"
#include "foundation/values/object.h"

namespace talvo {

class Component : public Object {
 public:
  std::string ClassName() const override { return prog_id_; }

  // The by-name interface (see Object::Invoke); a class without one can
  // only be called from C++.
  const MethodTable& Methods() const override;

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
    return Guard(source, votes, std::nullopt, std::forward<Body>(body));
  }
  // With the information value the failure layout shows (" INFO: ").
  template <class Body>
  auto Guard(std::string_view source, Votes votes, const ErrorInfo& info, Body&& body)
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
