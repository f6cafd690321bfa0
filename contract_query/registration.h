#pragma once
namespace talvo::contract_query {
// Registers the classes of this deliverable with the component host.
void RegisterComponents();
}  // namespace talvo::contract_query
