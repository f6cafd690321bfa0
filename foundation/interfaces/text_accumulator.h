// The interface of TalvoUtility.String, shared by every deliverable that
// builds SQL with it.  Callers create the component by programmatic
// identifier (NewTextAccumulator) and use it through this interface; a
// replacement registered under the same identifier that only answers calls
// by name is wrapped, so callers never depend on the class itself.
#pragma once

#include <memory>
#include <string>

namespace talvo {

class ITextAccumulator {
 public:
  virtual ~ITextAccumulator() = default;
  virtual void Add(const std::string& value) = 0;
  virtual std::string Value() = 0;
  virtual void Reset() = 0;
};

// GetComponent("TalvoUtility.String") as an ITextAccumulator.
std::shared_ptr<ITextAccumulator> NewTextAccumulator();

}  // namespace talvo
