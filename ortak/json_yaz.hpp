#pragma once
// The two text layouts of our JSON records. Values are built as nlohmann::ordered_json, whose
// members keep the order in which they were added (declaration order for records).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ortak::json {

// File form: two-space indent, `"name": value`, one element a line, `[]` and `{}` for empty
// containers, floats with an integral value as `1920.0`, no line break after the last bracket.
std::string dosya_metni(const nlohmann::ordered_json& j);

// Interface form: the same tokens with no white space between them.
std::string sikisik_metin(const nlohmann::ordered_json& j);

// A string value. Invalid UTF-8 becomes U+FFFD, so writing a record never fails.
nlohmann::ordered_json metin_degeri(std::string_view s);

}  // namespace ortak::json
