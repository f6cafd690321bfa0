#pragma once
namespace talvo::contract_sil {
// Registers the classes of this deliverable with the component host.
void RegisterComponents();
}  // namespace talvo::contract_sil
