/*
 * Works out which IPv4 network the machine is on and keeps that key current. yerel_adres_bul asks
 * the system for a local address, ag_anahtari reduces it to a key, and ag_anahtarini_yaz stores
 * the key only on change. AgIzleyici repeats a caller's refresh on its own thread, paced and
 * stopped by a shared Bekleyici.
 */
#include "app/host/ag.hpp"

#include <pthread.h>

#include <asio/io_context.hpp>
#include <fmt/format.h>

namespace app {

std::optional<asio::ip::address> yerel_adres_bul(asio::ip::udp::endpoint hedef) {
  asio::io_context io;
  asio::ip::udp::socket soket(io);
  std::error_code ec;
  soket.open(asio::ip::udp::v4(), ec);
  if (!ec) soket.bind({asio::ip::address_v4::any(), 0}, ec);
  if (!ec) soket.connect(hedef, ec);
  if (ec) return std::nullopt;
  auto yerel = soket.local_endpoint(ec);
  if (ec) return std::nullopt;
  return yerel.address();
}

std::optional<std::string> ag_anahtari(const std::optional<asio::ip::address>& adres) {
  if (!adres || !adres->is_v4()) return std::nullopt;
  auto o = adres->to_v4().to_bytes();
  if (adres->to_v4().is_unspecified() || o[0] == 127) return std::nullopt;
  return fmt::format("{}.{}.{}", o[0], o[1], o[2]);
}

bool ag_anahtarini_yaz(ekran::TaninanDeposu& depo, std::optional<std::string> anahtar) {
  if (depo.gecerli_ag() == anahtar) return false;
  depo.ag_ayarla(std::move(anahtar));
  return true;
}

// is_ is declared last, so yenile_, bildir_ and bekleyici_ are all set before the thread starts
// using them.
AgIzleyici::AgIzleyici(std::function<bool()> yenile, std::function<void()> bildir, Bekleyici& bekleyici)
    : yenile_(std::move(yenile)), bildir_(std::move(bildir)), bekleyici_(bekleyici), is_([this] {
        do {
          if (yenile_()) bildir_();
        } while (bekleyici_.bekle(AG_YOKLAMA_ARALIGI));
      }) {
  pthread_setname_np(is_.native_handle(), "ag");
}

AgIzleyici::~AgIzleyici() {
  // join waits for the loop to end, which happens only once bekle returns false, as it does after
  // durdur.
  bekleyici_.durdur();
  is_.join();
}

}  // namespace app
