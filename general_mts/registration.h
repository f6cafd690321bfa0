#pragma once
namespace talvo::general_mts {
// Registers the classes of this deliverable with the component host.
void RegisterComponents();
}  // namespace talvo::general_mts
