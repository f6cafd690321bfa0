// A test that needs something outside the project (a loopback server's
// Python module, openssl): where CI is set the machine was set up with
// everything, so a missing piece fails the test; elsewhere the test is
// skipped with the reason.  Returns from the enclosing void function, as
// FAIL() and GTEST_SKIP() do.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// `why_not`: empty when everything needed is there, else the reason.
#define TALVO_NEEDS(why_not)                           \
  do {                                                 \
    const std::string talvo_why_not_ = (why_not);      \
    if (!talvo_why_not_.empty()) {                     \
      if (std::getenv("CI")) FAIL() << talvo_why_not_; \
      GTEST_SKIP() << talvo_why_not_;                  \
    }                                                  \
  } while (false)
