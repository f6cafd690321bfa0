/*
 * Smoke test: a newly created dictionary holds no entries.
 */
#include <gtest/gtest.h>

#include "foundation/values/dictionary.h"
TEST(Smoke, Builds) { EXPECT_EQ(talvo::Dictionary::Create()->Count(), 0); }
