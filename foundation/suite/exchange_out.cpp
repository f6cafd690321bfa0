/*
 * Implements the script-callable exchange component. ProcessRequest builds a wire JSON request
 * from the request dictionary and sends it to the built-in store or over HTTP, depending on the
 * site settings. It then turns the answer into a table and merges the answer's errors into the
 * caller's errors variable. RecordActivity and GetErpDocument reach the built-in store only, and
 * refuse when the settings name an endpoint. Every method body runs inside AsExchange, so failures
 * raised without a source are reported under this component's name.
 */
#include "foundation/suite/exchange_out.h"

#include <optional>

#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/suite/erp_http.h"
#include "foundation/suite/erp_store.h"
#include "foundation/suite/exchange_settings.h"
#include "foundation/suite/exchange_wire.h"
#include "foundation/values/safe_array.h"

namespace talvo::suite {
namespace {

constexpr const char* kSource = "NordeExchange.Out";

// Failures raised without a source are this component's.
template <class Body>
auto AsExchange(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Failure& failure) {
    if (!failure.source().empty()) throw;
    throw Failure(failure.number(), kSource, failure.description());
  }
}

// The built-in ERP is only the site's ERP when no endpoint is named.
void RequireBuiltIn() {
  // Settings are read on every call, so a change to the site file takes effect on the next call.
  const ExchangeSettings settings = ReadExchangeSettings();
  if (!settings.built_in()) {
    Raise(err::kInvalidProcedureCall, "The site exchanges with the ERP at " +
                                          DisplayedUrl(settings.url) +
                                          "; the built-in ERP is not in use");
  }
}

}  // namespace

DictionaryPtr ExchangeOut::ProcessRequest(int32_t action, int32_t document_type, Variant& request,
                                          Variant& errors) {
  return AsExchange([&] {
    if (document_type != EExchangeDocType::CONTRACT_OUT) {
      Raise(kExchangeFailed, "The exchange handles contracts (document type 12) only, not " +
                                 std::to_string(document_type));
    }
    // Any action other than Publish or Fetch is refused before the request dictionary is read.
    const bool publish = action == EactionType::Publish;
    if (!publish && action != EactionType::Fetch) {
      Raise(kExchangeFailed, "The exchange publishes (2) and fetches (1) contracts; action " +
                                 std::to_string(action) + " is not one of them");
    }
    const DictionaryPtr request_entries = request.AsDictionary();
    const nlohmann::ordered_json wire =
        publish ? PublishRequest(*request_entries) : FetchRequest(*request_entries);
    // The expected answer length comes from the request: its lines for Publish, its items for
    // Fetch. It is handed to the table builders below.
    const int32_t count =
        static_cast<int32_t>(publish ? wire["lines"].size() : wire["items"].size());
    const ExchangeSettings settings = ReadExchangeSettings();
    // An empty Url in the settings means the built-in store, and no HTTP traffic takes place.
    const nlohmann::ordered_json answer =
        settings.built_in() ? AnswerFromErpStore(wire) : PostToErp(settings, wire);
    // The answer is read whole before anything is handed back.
    std::optional<SafeArray> table;
    auto reported = Dictionary::Create();
    // A failure while reading the answer is raised again with the same number, prefixed with which
    // ERP answered, such as "The built-in ERP answered ...".
    try {
      table = publish ? PublishAnswerTable(answer, count) : FetchAnswerTable(answer, count);
      CopyAnswerErrors(answer, *reported);
    } catch (const Failure& failure) {
      const std::string erp = settings.built_in() ? std::string("The built-in ERP")
                                                  : "The ERP at " + DisplayedUrl(settings.url);
      Raise(failure.number(), erp + " answered " + failure.description());
    }
    // errors is a by-reference argument. Anything other than an object is replaced by a new
    // dictionary, while an existing dictionary keeps its entries and the answer's entries
    // overwrite those with the same key.
    if (!errors.IsObject()) errors = Variant(Dictionary::Create());
    for (const auto& entry : reported->entries()) {
      errors.AsDictionary()->SetItem(entry.key, entry.value);
    }
    auto result = Dictionary::Create();
    if (table) result->Add(Variant("ERP"), Variant(*table));
    return result;
  });
}

void ExchangeOut::RecordActivity(const std::string& document_no, int32_t item_no,
                                 const Variant& called_quantity, const Variant& called_amount,
                                 const Variant& invoiced_quantity, const Variant& invoiced_amount) {
  AsExchange([&] {
    RequireBuiltIn();
    RecordErpActivity(document_no, item_no, called_quantity, called_amount, invoiced_quantity,
                      invoiced_amount);
  });
}

DictionaryPtr ExchangeOut::GetErpDocument(const std::string& document_no) {
  return AsExchange([&] {
    RequireBuiltIn();
    return ErpDocument(document_no);
  });
}

// Built on the first call and shared by all instances. request and errors are registered by
// reference, so the dictionary that ProcessRequest assigns to errors reaches the caller's
// variable.
const MethodTable& ExchangeOut::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<ExchangeOut>(
        "ProcessRequest", 4, {"action", "documentType", ByRef("request"), ByRef("errors")},
        [](ExchangeOut& self, Arguments& a) {
          Variant& request = a[2];
          Variant& errors = a[3];
          return Variant(self.ProcessRequest(a[0].ToLong(), a[1].ToLong(), request, errors));
        });
    t.Add<ExchangeOut>("RecordActivity", 6,
                       {"documentNo", "itemNo", "calledQuantity", "calledAmount",
                        "invoicedQuantity", "invoicedAmount"},
                       [](ExchangeOut& self, Arguments& a) {
                         self.RecordActivity(a[0].ToString(), a[1].ToLong(), a[2], a[3], a[4],
                                             a[5]);
                         return Variant();
                       });
    // The document number is converted to text before the lookup, so a numeric argument searches
    // for its text form.
    t.Add<ExchangeOut>("GetErpDocument", 1, {"documentNo"}, [](ExchangeOut& self, Arguments& a) {
      return Variant(self.GetErpDocument(a[0].ToString()));
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
