// The web alert list as talvo call and talvo serve show it: a record set
// encodes as its column names and rows.
#include "app/json_codec.h"
#include "tests/support/alert_fixture.h"

namespace talvo::testing {
namespace {

class AlertWebListJson : public AlertTest {};

TEST_F(AlertWebListJson, TheListEncodesAsColumnsAndRows) {
  Subscribe("anna", 12, 1, 0);
  AlertSpec spec;
  spec.line = Variant("3");
  Call("RaiseAlerts", {Variant(Batch({{"anna", spec}}))});
  const json::Json encoded = json::Encode(Call("GetWebAlertsForUser", {Variant("anna")}));
  EXPECT_EQ(json::Dump(encoded),
            R"({"$recordset":{"fields":["ALERTTYPE","DOCUMENTHEADERID","DOCUMENTLINEID",)"
            R"("REVISION","GENERATIONDATE"],"rows":[[12,"100","3",null,)"
            R"({"$date":"2026-12-11 10:15:30"}]]}})");
  // Output only: it cannot be passed back.
  EXPECT_THROW(json::Decode(encoded), Failure);
}

}  // namespace
}  // namespace talvo::testing
