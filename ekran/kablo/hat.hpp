#pragma once
// One cable link without its endpoint: the byte stream's two threads, joined to a KabloSoketi by
// the channels `gelen` and `giden`, and the signal that one of the threads has ended because the
// stream did.
#include <memory>

#include <asio/ip/udp.hpp>

#include "ekran/kablo/bayt_akisi.hpp"
#include "ekran/kablo/hat_durumu.hpp"
#include "ekran/kablo/kablo_soketi.hpp"
#include "ortak/hata.hpp"
#include "ortak/isaret.hpp"

namespace ekran::kablo {

struct KabloHatti {
  std::unique_ptr<KabloSoketi> soket;  // for the endpoint
  ortak::IsaretPtr son_sinyali;        // for the watchman
  std::shared_ptr<HatDurumu> durum;
};

// Starts "kablo-oku" and "kablo-yaz" (detached; they end by themselves, see kablo_okuyucu and
// kablo_yazici) and makes the socket with the addresses given. Does not wait for any byte of the
// stream. Fails only when a thread cannot be started (the system's text); whatever had started
// then ends on its own.
ortak::Sonuc<KabloHatti> kablo_hatti_kur(std::unique_ptr<BaytOkuyucu> okuyucu, std::unique_ptr<BaytYazici> yazici,
                                         asio::ip::udp::endpoint yerel, asio::ip::udp::endpoint karsi);

}  // namespace ekran::kablo
