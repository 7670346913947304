/*
 * Sets up a cable link: a reading thread and a writing thread over the byte stream, joined to a
 * new KabloSoketi by two bounded datagram channels. All of them share one HatDurumu and one end
 * signal. The reader thread is started first, and a failure to start the writer afterwards has to
 * stop the reader explicitly.
 */
#include "ekran/kablo/hat.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "ekran/kablo/iplikler.hpp"

namespace ekran::kablo {

namespace {

// A detached thread with a name the system shows.
template <class F>
ortak::Sonuc<> iplik_baslat(const char* ad, F govde) {
  try {
    std::thread([ad, govde = std::move(govde)]() mutable {
      pthread_setname_np(pthread_self(), ad);
      govde();
    }).detach();
  } catch (const std::system_error& e) {
    // Constructing std::thread throws std::system_error when no thread can be created; its text
    // becomes the failure.
    return ortak::hata(e.code().message());
  }
  return {};
}

}  // namespace

ortak::Sonuc<KabloHatti> kablo_hatti_kur(std::unique_ptr<BaytOkuyucu> okuyucu, std::unique_ptr<BaytYazici> yazici,
                                         asio::ip::udp::endpoint yerel, asio::ip::udp::endpoint karsi) {
  // `durdurucu()` is taken before `okuyucu` is moved into its thread, so that the shared state can
  // still stop the reading.
  auto durum = std::make_shared<HatDurumu>(okuyucu->durdurucu());
  auto [gelen_g, gelen_a] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
  auto [giden_g, giden_a] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
  auto son_sinyali = std::make_shared<ortak::Isaret>();

  auto oku = iplik_baslat("kablo-oku", [o = std::move(okuyucu), g = std::move(gelen_g), son_sinyali]() mutable {
    kablo_okuyucu(std::move(o), std::move(g), std::move(son_sinyali));
  });
  if (!oku) return ortak::hata(oku.error());
  auto yaz = iplik_baslat("kablo-yaz", [a = std::move(giden_a), y = std::move(yazici), son_sinyali, durum]() mutable {
    kablo_yazici(std::move(a), std::move(y), std::move(son_sinyali), std::move(durum));
  });
  if (!yaz) {
    // The reader would otherwise wait in the stream until the device side fails.
    durum->yazici_bitti();
    durum->durdur();
    return ortak::hata(yaz.error());
  }
  // The socket holds the receiving end of `gelen` and the sending end of `giden`, the opposite
  // ends from the threads.
  auto soket = std::make_unique<KabloSoketi>(yerel, karsi, std::move(gelen_a), std::move(giden_g), durum);
  return KabloHatti{std::move(soket), std::move(son_sinyali), std::move(durum)};
}

}  // namespace ekran::kablo
