// The shared enumerations as C++ constants: EContractHeaderStatus::Active,
// EBreakupKind::PRICE, ...  Each enumeration is a namespace holding an
// unnamed enumeration of 32-bit values, so that the members read as the
// callers of the suite know them and convert to int32_t without casts.
#pragma once

#include <cstdint>

namespace talvo {

#define TALVO_ENUMERATION(name) \
  namespace name {              \
  enum : int32_t {
#define TALVO_MEMBER(member, value) member = value,
#define TALVO_END_ENUMERATION() \
  }                             \
  ;                             \
  }

#include "foundation/enums/general_enumerations.def"
#include "foundation/enums/shared_enumerations.def"

#undef TALVO_ENUMERATION
#undef TALVO_MEMBER
#undef TALVO_END_ENUMERATION

}  // namespace talvo
