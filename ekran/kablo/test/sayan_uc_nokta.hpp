#pragma once
// An endpoint that only records how often and with what it was closed: the watchman's view.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ekran/tasima/baglanti.hpp"
#include "ortak/kilitli.hpp"

namespace ekran::kablo::test {

class SayanUcNokta final : public tasima::UcNokta {
 public:
  tasima::awaitable<tasima::BaglantiPtr> kabul() override;
  tasima::awaitable<ortak::Sonuc<tasima::BaglantiPtr>> baglan(asio::ip::udp::endpoint adres) override;
  void kapat(std::uint64_t kod, std::string_view neden) override;
  asio::ip::udp::endpoint yerel_adres() const override { return {}; }

  // (code, reason) of every close, in order.
  std::vector<std::pair<std::uint64_t, std::string>> kapanislar() const { return kapanislar_.kopya(); }

 private:
  ortak::Kilitli<std::vector<std::pair<std::uint64_t, std::string>>> kapanislar_;
};

}  // namespace ekran::kablo::test
