// Member names of the tagged forms of the JSON encoding (json_codec.h).
#pragma once

namespace talvo::json::tag {
inline constexpr const char* kEmpty = "$empty";
inline constexpr const char* kMissing = "$missing";
inline constexpr const char* kNothing = "$nothing";
inline constexpr const char* kInt16 = "$int16";
inline constexpr const char* kDouble = "$double";
inline constexpr const char* kCurrency = "$currency";
inline constexpr const char* kDate = "$date";
inline constexpr const char* kBytes = "$bytes";
inline constexpr const char* kArray = "$array";
inline constexpr const char* kDict = "$dict";
inline constexpr const char* kObject = "$object";
inline constexpr const char* kRecordset = "$recordset";
// A posted form of the page framework (utility/posted_form/posted_form.h).
inline constexpr const char* kForm = "$form";
}  // namespace talvo::json::tag
