#pragma once
namespace talvo::contract_mts {
// Registers the classes of this deliverable with the component host.
void RegisterComponents();
}  // namespace talvo::contract_mts
