/*
 * Records every close's code and reason in a locked vector; accept yields null and connect always
 * fails, so only closes leave a trace.
 */
#include "ekran/kablo/test/sayan_uc_nokta.hpp"

namespace ekran::kablo::test {

tasima::awaitable<tasima::BaglantiPtr> SayanUcNokta::kabul() { co_return nullptr; }

tasima::awaitable<ortak::Sonuc<tasima::BaglantiPtr>> SayanUcNokta::baglan(asio::ip::udp::endpoint) {
  co_return ortak::hata("bağlanılamaz");
}

void SayanUcNokta::kapat(std::uint64_t kod, std::string_view neden) {
  kapanislar_.ile([&](auto& v) { v.emplace_back(kod, std::string(neden)); });
}

}  // namespace ekran::kablo::test
