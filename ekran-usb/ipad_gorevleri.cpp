/*
 * Keeps one cable task per iPad attached by USB, driven by the usbmux service's notices.
 * `ipad_dinleyici` runs `usbmux_dinle` on the blocking pool, which passes each notice through a
 * channel; `bildirim_isle` applies it to a map from DeviceID to a shared flag. Each
 * `ipad_kablo_gorevi` checks its flag, and clearing it on Detached or when the listening ends
 * makes the task close its link and stop. A task connects through the service, builds a cable
 * endpoint over the socket, hands it to `baglanti_kabul`, and tries again after
 * `baglanti_araligi`.
 */
#include "ekran-usb/ipad_gorevleri.hpp"

#include <cstdio>
#include <exception>
#include <map>
#include <optional>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "ekran/kablo/soket_akisi.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ortak/engelleyen.hpp"
#include "ortak/kanal.hpp"
#include "ortak/kilitli.hpp"

namespace ekran::usb {

namespace {

using Bayrak = std::shared_ptr<std::atomic<bool>>;

void yaz(const IpadAyari& ayar, const std::string& satir) {
  // The hook gets the line without its line end; only the stderr path adds one.
  if (ayar.gunluk) return ayar.gunluk(satir);
  std::fputs((satir + "\n").c_str(), stderr);
  std::fflush(stderr);
}

bool durdu(const IpadAyari& ayar) { return ayar.durdurma && ayar.durdurma->durdu(); }

// A notice's DeviceID as a whole number 0..2^64-1, or none.
std::optional<std::uint64_t> cihaz_no(const PlistSozlugu& d) { return d.sayi("DeviceID"); }

// One notice of the listening applied to the set of attached iPads.
void bildirim_isle(const PlistSozlugu& d, std::map<std::uint64_t, Bayrak>& ipadler, const SunucuPtr& sunucu,
                   const std::string& alpn, const IpadAyari& ayar, const asio::any_io_executor& yurutucu) {
  auto cihaz = cihaz_no(d);
  if (!cihaz) return;
  auto tur = d.metin("MessageType");
  if (tur == "Attached") {
    auto ozellikler = d.sozluk("Properties");
    if (!ozellikler || ozellikler->metin("ConnectionType") != "USB") return;
    // A second Attached for a known device is dropped, so each device has one task and one link at
    // a time.
    if (ipadler.contains(*cihaz)) return;
    auto bayrak = std::make_shared<std::atomic<bool>>(true);
    ipadler.emplace(*cihaz, bayrak);
    auto a = alpn;
    auto s = sunucu;
    auto y = ayar;
    asio::co_spawn(yurutucu, ipad_kablo_gorevi(std::move(a), std::move(s), *cihaz, std::move(bayrak), std::move(y)),
                   asio::detached);
  } else if (tur == "Detached") {
    if (auto i = ipadler.find(*cihaz); i != ipadler.end()) {
      // The flag is cleared before the entry goes, so the running task sees it at its next check
      // and closes with "kablo bitti".
      i->second->store(false);
      ipadler.erase(i);
    }
  }
}

}  // namespace

asio::awaitable<void> ipad_dinleyici(SunucuPtr sunucu, std::string alpn, IpadAyari ayar) {
  auto yurutucu = co_await asio::this_coro::executor;
  // Set once a failure is printed and cleared by any notice, so repeated failures with no notice
  // between them print a single line.
  bool yok_yazildi = false;
  while (!durdu(ayar)) {
    auto [gonderici, alici] = ortak::kanal<PlistSozlugu>(std::nullopt);
    // The job's outcome is stored before its sender goes, so it is there once the channel closes;
    // empty when the job did not complete.
    auto sonuc = std::make_shared<ortak::Kilitli<std::optional<UsbmuxSonuc<>>>>();
    // The sender lives in the job, so the channel closes when the job ends and the loop below
    // finishes.
    ortak::engelleyen_havuz().calistir(
        [g = std::move(gonderici), sonuc, adres = ayar.adres, durdurma = ayar.durdurma]() mutable {
          auto gonderen = std::move(g);
          try {
            auto r = usbmux_dinle(gonderen, adres, durdurma);
            sonuc->ile([&](auto& s) { s = std::move(r); });
          } catch (const std::exception&) {
          }
        });
    // Made anew for each listening: a new listening knows iPads only from its own notices.
    std::map<std::uint64_t, Bayrak> ipadler;
    while (auto d = co_await alici.al()) {
      yok_yazildi = false;
      bildirim_isle(*d, ipadler, sunucu, alpn, ayar, yurutucu);
    }
    // The listening ended, so every task it started ends as well, even with the cables still in.
    for (auto& [cihaz, bayrak] : ipadler) bayrak->store(false);
    auto r = sonuc->kopya();
    // Printed only when the job completed with an error; an exception leaves `sonuc` empty and
    // prints nothing.
    if (r && !*r && !yok_yazildi && !durdu(ayar)) {
      yaz(ayar, fmt::format("kablo: iPad kanalı (usbmuxd) yok: {}", (*r).error().mesaj));
      yok_yazildi = true;
    }
    // A true result from `uyu` ends the listener.
    if (co_await ortak::uyu(ayar.sureler.dinleme_araligi, ayar.durdurma)) break;
  }
}

asio::awaitable<void> ipad_kablo_gorevi(std::string alpn, SunucuPtr sunucu, std::uint64_t cihaz,
                                        std::shared_ptr<std::atomic<bool>> hala_takili, IpadAyari ayar) {
  auto yurutucu = co_await asio::this_coro::executor;
  while (hala_takili->load() && !durdu(ayar)) {
    std::optional<UsbmuxSonuc<ortak::Tanimlayici>> boru;
    // Named and moved in: g++ 12 destroys a lambda temporary in a co_await call twice.
    auto baglan = [cihaz, adres = ayar.adres, sure = ayar.baglan_yanit_suresi, durdurma = ayar.durdurma] {
      return cihaza_baglan(cihaz, IPAD_PORTU, adres, sure, durdurma);
    };
    try {
      boru = co_await ortak::engelleyende(std::move(baglan));
    } catch (const std::exception&) {
      // the job did not complete: a failed attempt
    }
    // A failed or thrown attempt logs nothing and simply waits for the next try.
    if (boru && *boru) {
      // The reader and the writer share the one connection.
      auto akis = kablo::soket_akisi(std::move(**boru));
      auto hat = kablo::kablo_uc_noktasi_kur(yurutucu, alpn, std::move(akis.okuyucu), std::move(akis.yazici));
      if (hat) {
        yaz(ayar, fmt::format("kablo: iPad ({}) bağlandı", cihaz));
        auto s = sunucu;
        auto uc = hat->uc_nokta();
        asio::co_spawn(yurutucu, baglanti_kabul(std::move(s), std::move(uc), true), asio::detached);
        // Polled every `yoklama`: the link's end, the device's removal and the stop request all
        // break it.
        while (!hat->kapandi() && hala_takili->load() && !durdu(ayar)) {
          co_await ortak::uyu(ayar.sureler.yoklama, ayar.durdurma);
        }
        hat->kapat("kablo bitti");
        yaz(ayar, fmt::format("kablo: iPad ({}) koptu", cihaz));
      }
    }
    if (co_await ortak::uyu(ayar.sureler.baglanti_araligi, ayar.durdurma)) break;
  }
}

}  // namespace ekran::usb
