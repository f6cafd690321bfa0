#pragma once
namespace talvo::framework {
// Registers the substitutes of the framework's and sibling products'
// components (configuration, log, membership, renderer, ...).
void RegisterSubstitutes();
}  // namespace talvo::framework
