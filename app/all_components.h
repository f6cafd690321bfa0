#pragma once
namespace talvo {
// Registers every deliverable's classes and the substitutes of the outside
// components.  Safe to call more than once.
void RegisterAllComponents();
}  // namespace talvo
