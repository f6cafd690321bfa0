/*
 * NewTextAccumulator creates the component by identifier. It returns the object itself when it
 * implements ITextAccumulator and otherwise wraps it in an adapter that forwards each call by
 * name.
 */
#include "foundation/interfaces/text_accumulator.h"

#include "foundation/components/component_host.h"

namespace talvo {
namespace {

// Adapts a component that answers Add / Value / Reset by name only.
class ByNameAccumulator : public ITextAccumulator {
 public:
  explicit ByNameAccumulator(ObjectPtr object) : object_(std::move(object)) {}
  void Add(const std::string& value) override { CallByName(object_, "Add", {Variant(value)}); }
  // The by-name result is converted with ToString, whatever type the component returns.
  std::string Value() override { return CallByName(object_, "Value").ToString(); }
  void Reset() override { CallByName(object_, "Reset"); }

 private:
  ObjectPtr object_;
};

}  // namespace

std::shared_ptr<ITextAccumulator> NewTextAccumulator() {
  ObjectPtr object = GetComponent("TalvoUtility.String");
  // A direct implementation is shared as is, with no adapter in between.
  if (auto direct = std::dynamic_pointer_cast<ITextAccumulator>(object)) return direct;
  return std::make_shared<ByNameAccumulator>(std::move(object));
}

}  // namespace talvo
