// The failure a body raises, for tests that check its number and text;
// a Failure numbered 0 when the body raised nothing.
#pragma once

#include "foundation/errors/failure.h"

namespace talvo::testing {

template <class Body>
Failure CaughtFailure(Body&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure;
  }
  return Failure(0, "", "no failure");
}

}  // namespace talvo::testing
