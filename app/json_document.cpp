// Parsing of JSON documents for the codec: strict JSON, no duplicate member
// names (which would silently drop a dictionary entry), bounded nesting.
#include <set>
#include <vector>

#include "app/json_codec.h"

namespace talvo::json {

JsonDecodeError::JsonDecodeError(const std::string& description)
    : Failure(err::kInvalidProcedureCall, kDecodeSource, description) {}

namespace {

// Parser callback state: one entry per open container, holding the member
// names seen so far when the container is an object.
class DocumentChecks {
 public:
  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (static_cast<int>(open_.size()) >= kMaxDepth) {
          throw JsonDecodeError("JSON nested deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        open_.emplace_back();
        break;
      case Event::object_end:
      case Event::array_end:
        open_.pop_back();
        break;
      case Event::key:
        if (!open_.back().insert(parsed.get<std::string>()).second) {
          throw JsonDecodeError("the member name \"" + parsed.get<std::string>() +
                                "\" appears twice in one object");
        }
        break;
      case Event::value:
        break;
    }
    return true;
  }

 private:
  std::vector<std::set<std::string>> open_;
};

}  // namespace

Json ParseDocument(std::string_view text) {
  DocumentChecks checks;
  try {
    return Json::parse(text.begin(), text.end(),
                       [&checks](int depth, Json::parse_event_t event, Json& parsed) {
                         return checks(depth, event, parsed);
                       });
  } catch (const Json::exception& error) {
    // Syntax errors and numbers out of range ("1e400") alike.
    std::string message = error.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    size_t end = message.find("] ");
    if (message.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    throw JsonDecodeError("malformed JSON: " + message);
  }
}

}  // namespace talvo::json
