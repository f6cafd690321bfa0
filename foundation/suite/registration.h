#pragma once
namespace talvo::suite {
// Registers the substitutes of the sibling products' components
// (NordeUtility.Parameter, ...).
void RegisterSubstitutes();
}  // namespace talvo::suite
