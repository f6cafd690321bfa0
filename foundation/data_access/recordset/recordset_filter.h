// The criteria expression of a record set's filter, in the classic syntax:
//
//   PRODID = 7 AND (ADMINOFFICE = NULL OR ADMINOFFICE = 'north')
//   COMMCODE LIKE 'AB*'      EXPIRYDATE >= #2024-05-01#      NOT CODE <> 'x'
//
// Comparisons: = <> != < > <= >= LIKE, "IS [NOT] NULL"; "= NULL" means IS
// NULL and "<> NULL" IS NOT NULL.  Values: 'text' (a quote doubled inside),
// numbers, #date#, NULL.  LIKE takes * or % for any run of characters.
// Text compares without regard to case, as the database does.  A null
// field satisfies no other comparison.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "foundation/values/variant.h"

namespace talvo::db {

class FilterExpression {
 public:
  virtual ~FilterExpression() = default;
  // `field` gives the value of a column by name and fails for an unknown one.
  virtual bool Matches(const std::function<Variant(std::string_view)>& field) const = 0;
};

// Fails with the record set's "Arguments are of the wrong type..." failure
// for text that is no criteria expression.
std::unique_ptr<FilterExpression> ParseFilter(std::string_view criteria);

}  // namespace talvo::db
