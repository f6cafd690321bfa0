// MerexLibrary.Utilities: the SQL literal renderer as a component, for
// callers that render by name.  The deliverables' own C++ code calls the
// same functions directly (foundation/data_access/sql_literals.h).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

class SqlRenderer : public Component {
 public:
  const MethodTable& Methods() const override;
};

}  // namespace talvo::framework
