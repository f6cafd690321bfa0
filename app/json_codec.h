// The JSON encoding of Variant used by `talvo call` and `talvo serve`.
//
// The common kinds are written as plain JSON, so that arguments are natural
// to type by hand:
//
//   "text"                 String
//   true / false           Boolean
//   null                   Null
//   42                     Long (an integer literal that fits 32 bits)
//   1.5, 3000000000        Double (any other number)
//   [1, "a"]               1-D array, lower bound 0
//   {"A": 1, "B": "x"}     Dictionary with text keys, in the given order
//
// Everything else is a tagged object: a JSON object with exactly one member
// whose name starts with "$":
//
//   {"$empty": true}                          Empty
//   {"$missing": true}                        Missing (an optional argument left out)
//   {"$nothing": true}                        the null object reference
//   {"$int16": 5}                             Integer (16-bit)
//   {"$double": 2.0}                          Double with a whole value
//   {"$double": "NaN"}                        also "Infinity", "-Infinity"
//   {"$currency": "12.3400"}                  Currency (text is exact; a number is
//                                             rounded half to even to 4 decimals)
//   {"$date": "2026-12-11 14:00:00"}          Date ("YYYY-MM-DD[ HH:MM:SS]"), or
//   {"$date": 46367.5}                        a date serial when seconds do not suffice
//                                             (years 100 to 9999 only)
//   {"$bytes": "c3a9"}                        String whose bytes are not valid UTF-8 (hex)
//   {"$array": {"bounds": [[1, 3]], "items": [...]}}
//                                             array with other bounds; 2-D arrays have
//                                             bounds [[l1,u1],[l2,u2]] and items in
//                                             first-index-fastest order; at most
//                                             SafeArray::kMaxElements elements
//   {"$dict": [[key, value], ...]}            Dictionary whose keys are not all text,
//                                             or with a key starting with "$"
//   {"$dict": {"compare": "text", "entries": [[key, value], ...]}}
//                                             Dictionary comparing keys without case
//   {"$form": [["name", ["v1", "v2"]], ["other", "v"]]}
//                                             a posted form: its fields in order, each
//                                             with its values (a text or texts)
//   {"$object": "ClassName"}                  any other object (encoded, never decoded)
//
// Encode always writes the form that Decode reads back to the identical
// value (dictionaries: the same keys, kinds, order and values).  Decode fails
// with a JsonDecodeError naming the path of the offending value.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/errors/failure.h"
#include "foundation/values/variant.h"

namespace talvo::json {

// Ordered, so that dictionary entries keep the order in which they were typed.
using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects accepted in a document; deeper input
// is refused before it can exhaust the stack of the recursive decoder.
constexpr int kMaxDepth = 64;

// Source of every decoding failure.
inline constexpr const char* kDecodeSource = "Talvo.Json";

// A document that is not JSON, or JSON that is no encoded Variant.  Carries
// "Invalid procedure call or argument" (5) and the source kDecodeSource.
class JsonDecodeError : public Failure {
 public:
  explicit JsonDecodeError(const std::string& description);
};

// Parses a JSON document; refuses syntax errors, duplicate member names and
// nesting deeper than kMaxDepth.
Json ParseDocument(std::string_view text);

// Serialises compactly (indent < 0) or pretty-printed.
std::string Dump(const Json& json, int indent = -1);

Json Encode(const Variant& value);
// `path` names the value in error messages ("args[2]").
Variant Decode(const Json& json, const std::string& path = "value");

// ParseDocument then Decode.
Variant DecodeText(std::string_view text, const std::string& path = "value");

}  // namespace talvo::json
