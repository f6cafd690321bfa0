// TalvoContractSIL.Contract on both engines: the reading methods answer as
// the query component does, left-out arguments stay left out, and a
// failure of the work it forwards reaches the caller with the facade's
// method in its text.
#include <string>

#include "app/json_codec.h"
#include "tests/support/caught_failure.h"
#include "tests/support/header_workflow_fixture.h"

namespace talvo::testing {
namespace {

class SupplierFacadeTest : public HeaderWorkflowTest {};

TEST_F(SupplierFacadeTest, ReadsAsTheQueryComponentDoes) {
  const int32_t header = Header(kApproved, 2);
  CallByName(lines_, "InsertDeliverySchedule",
             {Variant(header), Variant(int32_t{1}), Variant(DateTime::FromParts(2026, 3, 1)),
              Variant(5.0)});
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  struct Case {
    const char* method;
    VariantList args;
  };
  const Variant fields = Array({Variant("HEADERSTATUS"), Variant("CURRENCYCODE")});
  const std::vector<Case> cases{
      {"GetContractHeaderDetails", {Variant(header)}},
      {"GetContractHeaderDetails", {Variant(header), fields}},
      {"GetContractLineDetails", {Variant(header), Variant(int32_t{2})}},
      {"GetAllLinesFromHeader", {Variant(header), Array({Variant("LINESTATUS")})}},
      {"GetContractUserData", {Variant(header), Variant(int32_t{1})}},
      {"GetPriceDiscountBreakups", {Variant(header), Variant(int32_t{1}), Variant(int32_t{1})}},
      {"GetContractDeliverySchedule", {Variant(header)}},
  };
  for (const Case& c : cases) {
    const Variant expected = CallByName(query, c.method, c.args);
    const Variant answered = CallByName(supplier_, c.method, c.args);
    // The same answer, compared as the pages would receive it.
    EXPECT_EQ(json::Dump(json::Encode(answered)), json::Dump(json::Encode(expected))) << c.method;
  }
}

TEST_F(SupplierFacadeTest, AForwardedFailureNamesTheFacadesMethod) {
  const Failure failure = CaughtFailure([&] {
    VariantList args{Array({}), Variant("s1"), Variant()};
    supplier_->Invoke("ApproveContract", args);
  });
  EXPECT_NE(failure.description().find("TalvoContractSIL.Contract.ApproveContract"),
            std::string::npos);
  EXPECT_NE(failure.description().find("TalvoContractMTS.Contract.ApproveContract"),
            std::string::npos);
}

}  // namespace
}  // namespace talvo::testing
