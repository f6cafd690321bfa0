#pragma once
namespace talvo::utility {
// Registers the classes of TalvoUtility with the component host.
void RegisterComponents();
}  // namespace talvo::utility
