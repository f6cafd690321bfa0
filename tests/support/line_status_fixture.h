// What the line status tests share: contracts of a partner and buyer,
// lines written directly in a status with a business identity and a
// validity window, and the batch operations called by name with their
// ErrorDocuments read back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/data_access/sql_literals.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {

constexpr int32_t kNotInStatus = -2147218964;
constexpr int32_t kOverlaps = -2147218946;

enum LineStatus { kDraft = 5, kRejected = 15, kApproved = 20, kActive = 25, kTerminated = 30 };

inline Variant Day(int year, int month, int day) {
  return Variant(DateTime::FromParts(year, month, day));
}

// A line's business identity and window; Null parts are NULL columns.
struct LineSpec {
  int32_t status = kApproved;
  Variant effective = Day(2026, 1, 1);
  Variant expiry = Variant::Null();
  Variant ship_from = Variant(int32_t{1});
  Variant product = Variant(int32_t{100});
  Variant commodity = Variant("C1");
  Variant office = Variant("OFF");
};

// What a batch operation handed back.
struct BatchOutcome {
  std::vector<int32_t> processed;            // the result array, in order
  std::map<int32_t, int32_t> error_numbers;  // ErrorDocuments
  bool empty_result = false;                 // the result was Empty
  Variant error_documents;
};

class LineStatusTest : public ContractLineTest {
 protected:
  int32_t Contract(int32_t partner, const std::string& buyer = "buyer") {
    const int32_t header = NewHeader();
    Execute("UPDATE CONTRACTHEADER SET BUSINESSPARTNERID = " + std::to_string(partner) +
            ", BUYERID = " + db::SqlString(buyer) +
            " WHERE CONTRACTHEADERID = " + std::to_string(header));
    return header;
  }

  static std::string Literal(const Variant& value) {
    if (value.IsNull()) return "NULL";
    if (value.type() == VarType::Date) return db::SqlDate(value.ToDate());
    if (value.IsString()) return db::SqlString(value.ToString());
    return std::to_string(value.ToLong());
  }

  void Line(int32_t header, int32_t line, const LineSpec& spec) {
    InsertLine(header, line,
               "LINESTATUS, EFFECTIVEDATE, EXPIRYDATE, SHIPFMADDR, PRODID, COMMCODE, ADMINOFFICE",
               std::to_string(spec.status) + "," + Literal(spec.effective) + "," +
                   Literal(spec.expiry) + "," + Literal(spec.ship_from) + "," +
                   Literal(spec.product) + "," + Literal(spec.commodity) + "," +
                   Literal(spec.office));
  }

  int32_t Status(int32_t header, int32_t line) {
    const Variant status = Column(header, line, "LINESTATUS");
    return status.IsEmpty() ? 0 : status.ToLong();
  }

  static Variant Ids(const std::vector<int32_t>& ids) {
    VariantList values;
    for (int32_t id : ids) values.push_back(Variant(id));
    return Array(std::move(values));
  }

  // Calls a batch operation; `error_documents` is what the caller passes.
  BatchOutcome Batch(const char* method, int32_t header, const Variant& ids,
                     Variant error_documents = Variant()) {
    VariantList args{Variant(header), ids, error_documents};
    const Variant result = lines_->Invoke(method, args);
    BatchOutcome outcome;
    outcome.empty_result = result.IsEmpty();
    if (result.IsArray()) {
      for (const Variant& id : result.AsArray().elements())
        outcome.processed.push_back(id.ToLong());
    }
    outcome.error_documents = args[2];
    if (args[2].IsObject()) {
      for (const auto& entry : args[2].AsDictionary()->entries()) {
        outcome.error_numbers[entry.key.ToLong()] = entry.value.ToLong();
      }
    }
    return outcome;
  }
  BatchOutcome Activate(int32_t header, const std::vector<int32_t>& ids) {
    return Batch("ActivateContractLines", header, Ids(ids));
  }
};

}  // namespace talvo::testing
