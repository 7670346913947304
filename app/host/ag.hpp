#pragma once
// The network key: which local network this PC is on, for per-network settings and names.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <asio/ip/address.hpp>
#include <asio/ip/udp.hpp>

#include "app/host/bekleyici.hpp"
#include "ekran/taninan_deposu.hpp"

namespace app {

inline constexpr std::chrono::milliseconds AG_YOKLAMA_ARALIGI{5000};

// The local address the system picks to reach `hedef`: a UDP socket bound to 0.0.0.0 and connected
// there (connecting sends nothing). None when any step fails.
std::optional<asio::ip::address> yerel_adres_bul(
    asio::ip::udp::endpoint hedef = {asio::ip::make_address_v4("192.0.2.1"), 9});

// "a.b.c" from the first three octets of an IPv4 address; none for no address, IPv6, 0.0.0.0
// and 127.x.x.x.
std::optional<std::string> ag_anahtari(const std::optional<asio::ip::address>& adres);

// Puts the key into the store's current-network slot; true when it differs from what was there
// (both none counts as the same). Called with the store's lock held.
bool ag_anahtarini_yaz(ekran::TaninanDeposu& depo, std::optional<std::string> anahtar);

// Thread "ag": runs `yenile` at once and then every 5 seconds, and calls `bildir` each time it
// answers that the network key changed. Stopped and joined by its destructor (the host, at exit).
class AgIzleyici {
 public:
  AgIzleyici(std::function<bool()> yenile, std::function<void()> bildir, Bekleyici& bekleyici);
  ~AgIzleyici();
  AgIzleyici(const AgIzleyici&) = delete;
  AgIzleyici& operator=(const AgIzleyici&) = delete;

 private:
  std::function<bool()> yenile_;
  std::function<void()> bildir_;
  Bekleyici& bekleyici_;
  std::thread is_;
};

}  // namespace app
