#include "ortak/json_yaz.hpp"

#include "ortak/utf8.hpp"

namespace ortak::json {

namespace {

// Strings are cleaned when they are added (metin_degeri); replacing here only keeps dump from
// throwing on a string that bypassed it.
std::string dok(const nlohmann::ordered_json& j, int girinti) {
  return j.dump(girinti, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string dosya_metni(const nlohmann::ordered_json& j) { return dok(j, 2); }

std::string sikisik_metin(const nlohmann::ordered_json& j) { return dok(j, -1); }

nlohmann::ordered_json metin_degeri(std::string_view s) {
  if (utf8_gecerli(s)) return std::string(s);
  return utf8_kayipli(s);
}

}  // namespace ortak::json
