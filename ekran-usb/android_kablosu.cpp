/*
 * Runs the Android cable task. izle makes a USB context and selects the UsbDk back end, then
 * alternates Tarayici scans with pauses until a stop request or an error. Each scan lists the bus
 * on the blocking pool and prunes the seen keys and live links by the addresses present. It then
 * hands each device to ele_al, which opens accessory-mode devices as links with a detached accept
 * loop and switches other candidates once per stay. Both sets live in the Tarayici, keyed by bus
 * and address.
 */
#include "ekran-usb/android_kablosu.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "ekran-usb/aksesuar_baglantisi.hpp"
#include "ekran-usb/aksesuar_gecisi.hpp"
#include "ekran-usb/usb_hatasi.hpp"
#include "ekran/etiketler.hpp"
#include "ortak/engelleyen.hpp"

namespace ekran::usb {

namespace {

using Aygitlar = std::vector<std::shared_ptr<UsbAygiti>>;

// Rethrows the stored exception only to read it: a standard exception's text becomes the reason,
// and anything else gives the bare message.
ortak::Hata is_hatasi(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return ortak::Hata::sebepli("engelleyen iş çöktü", x.what());
  } catch (...) {
    return ortak::Hata{"engelleyen iş çöktü"};
  }
}

class Tarayici {
 public:
  Tarayici(SunucuPtr sunucu, AndroidKablosuAyari& ayar, std::shared_ptr<UsbBaglami> baglam)
      : sunucu_(std::move(sunucu)), ayar_(ayar), baglam_(std::move(baglam)) {}

  // One scan; an error when a blocking job failed.
  asio::awaitable<ortak::Sonuc<>> tara() {
    // An unreadable list is an empty bus: every link is closed and every key forgotten.
    auto listele = [b = baglam_]() -> Aygitlar {
      auto l = b->aygitlar();
      return l ? std::move(*l) : Aygitlar{};
    };
    Aygitlar aygitlar;
    std::exception_ptr hata;
    try {
      // The listing runs on the blocking pool; an exception thrown there comes back through the
      // co_await and ends the scan with an error.
      aygitlar = co_await ortak::engelleyende(std::move(listele));
    } catch (...) {
      hata = std::current_exception();
    }
    if (hata) co_return std::unexpected(is_hatasi(hata));

    std::set<UsbAdresi> mevcut;
    for (const auto& a : aygitlar) mevcut.insert({a->veri_yolu(), a->adres()});
    // Pruning comes before handling, so a key whose device has left is new again when a device
    // later appears under it.
    gorulenleri_ayikla(gorulenler_, mevcut);
    // A link whose stream ended is dropped here while its key stays seen, so that accessory is not
    // reopened during this stay.
    kablolari_ayikla(kablolar_, mevcut);

    for (auto& a : aygitlar) {
      // The first error stops the scan, and the devices after it are not handled.
      if (auto r = co_await ele_al(a); !r) co_return r;
    }
    co_return ortak::Sonuc<>{};
  }

 private:
  asio::awaitable<ortak::Sonuc<>> ele_al(std::shared_ptr<UsbAygiti> aygit) {
    const UsbAdresi k{aygit->veri_yolu(), aygit->adres()};
    if (aksesuar_modunda_mi(*aygit)) {
      // Skips a device that has a live link or was already seen; the insert both tests the key and
      // marks it.
      if (kablolar_.contains(k) || !gorulenler_.insert(k).second) co_return ortak::Sonuc<>{};
      auto ex = co_await asio::this_coro::executor;
      auto kablo = aksesuari_ac(ex, *aygit, ALPN);
      if (!kablo) {
        ayar_.satir(fmt::format("kablo: aksesuar açılamadı: {}", kablo.error().mesaj));
        gorulenler_.erase(k);  // tried again next scan
        co_return ortak::Sonuc<>{};
      }
      ayar_.satir("kablo: Android bağlandı");
      // The accept loop runs detached on the link's endpoint, while the link itself stays in
      // kablolar_ until pruning closes it.
      asio::co_spawn(ex, baglanti_kabul(sunucu_, kablo->uc_nokta(), true), asio::detached);
      kablolar_.emplace(k, std::move(*kablo));
      co_return ortak::Sonuc<>{};
    }

    // Looked at once per stay on the bus, candidate or not, switched or not.
    if (!gorulenler_.insert(k).second || !android_adayi_mi(*aygit)) co_return ortak::Sonuc<>{};
    // The lambda holds the shared pointer, so the device stays alive while the job runs on the
    // blocking pool.
    auto gecir = [aygit] { return aksesuar_moduna_gecir(*aygit); };
    std::expected<void, UsbHatasi> r;
    std::exception_ptr hata;
    try {
      r = co_await ortak::engelleyende(std::move(gecir));
    } catch (...) {
      hata = std::current_exception();
    }
    if (hata) co_return std::unexpected(is_hatasi(hata));
    // A failed switch is not reported; the device is not tried again during this stay.
    if (r) ayar_.satir("kablo: Android aksesuar moduna geçiriliyor");
    co_return ortak::Sonuc<>{};
  }

  SunucuPtr sunucu_;
  AndroidKablosuAyari& ayar_;
  std::shared_ptr<UsbBaglami> baglam_;
  Gorulenler gorulenler_;
  Kablolar kablolar_;
};

// Ends with the error that stops the task, or with none when it was asked to stop.
asio::awaitable<std::optional<ortak::Hata>> izle(SunucuPtr sunucu, AndroidKablosuAyari& ayar) {
  auto baglam = ayar.usb->baglam_olustur();
  // A failed context passes on its own code, so a missing context and a failed UsbDk selection
  // print the same message.
  UsbKodu kod = baglam ? (*baglam)->usbdk_sec() : baglam.error();
  if (kod < 0)
    co_return ortak::Hata{fmt::format("UsbDk kurulu değil ({}): Android kablosu için `dovuv-avuzora-vuve usb-kur`",
                                      usb_hata_metni(kod))};

  Tarayici tarayici(std::move(sunucu), ayar, std::move(*baglam));
  for (;;) {
    // Scan first, then pause, so each pause runs from the end of a scan; uyu returning true means
    // a stop was requested.
    if (auto r = co_await tarayici.tara(); !r) co_return r.error();
    if (co_await ortak::uyu(ayar.tarama_arasi, ayar.durdurma)) co_return std::nullopt;
  }
}

}  // namespace

void gorulenleri_ayikla(Gorulenler& gorulenler, const std::set<UsbAdresi>& mevcut) {
  std::erase_if(gorulenler, [&](const UsbAdresi& k) { return !mevcut.contains(k); });
}

void kablolari_ayikla(Kablolar& kablolar, const std::set<UsbAdresi>& mevcut) {
  for (auto i = kablolar.begin(); i != kablolar.end();) {
    // A link is kept only while its device is present and its stream has not ended.
    if (mevcut.contains(i->first) && !i->second.kapandi()) {
      ++i;
      continue;
    }
    i->second.kapat("kablo cekildi");
    // erase returns the next iterator, which keeps the loop valid while it removes entries.
    i = kablolar.erase(i);
  }
}

asio::awaitable<void> android_kablo_gorevi(SunucuPtr sunucu, AndroidKablosuAyari ayar) {
  if (!ayar.usb) ayar.usb = libusb_api();
  if (!ayar.satir) ayar.satir = [](std::string_view s) { fmt::print(stderr, "{}\n", s); };
  auto h = co_await izle(std::move(sunucu), ayar);
  // A stop ends the task without a line; only an error is printed.
  if (h) ayar.satir(fmt::format("Android kablosu izlenemiyor: {}", h->mesaj));
}

}  // namespace ekran::usb
