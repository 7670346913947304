/*
 * Builds the application context from build-time constants and the caller's input, then runs that
 * build on a thread with a large stack. baglam_olustur fills the record and the updater settings,
 * attaches the page files, reads the version and resolves permissions, and stops at the first
 * error. baglami_iplikte_olustur runs any such builder on a new thread, turns exceptions into
 * errors and waits for it. baglam_kur_ya_da_cik joins the two and turns a failure into one stderr
 * line and exit code 101.
 */
#include "masaustu/yapilandirma.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include <fmt/format.h>

namespace masaustu {

#ifndef GUNCELLEME_SUNUCUSU
// A build that does not define the host gets the empty string, so guncelleme_adresi gives none and
// the endpoint list stays empty.
#define GUNCELLEME_SUNUCUSU ""
#endif

std::string_view guncelleme_sunucusu() { return GUNCELLEME_SUNUCUSU; }

std::optional<std::string> guncelleme_adresi(std::string_view sunucu) {
  if (sunucu.empty()) return std::nullopt;
  return fmt::format("https://{}{}", sunucu, GUNCELLEME_YOLU);
}

ortak::Sonuc<UygulamaBaglami> baglam_olustur(const BaglamGirdisi& girdi) {
  UygulamaBaglami b;
  b.kayit = UygulamaKaydi{std::string(URUN_ADI),
                          std::string(SURUM),
                          std::string(ACIKLAMA),
                          std::string(UYGULAMA_KIMLIGI),
                          std::string(SAYFA_KLASORU),
                          std::string(GELISTIRME_ADRESI),
                          std::string(POLITIKA),
                          {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.png"}};
  JsonDeger guncelleme;
  // A build without a feed has no endpoint: its checks find nothing.
  guncelleme["endpoints"] = JsonDeger::array();
  if (auto adres = guncelleme_adresi(guncelleme_sunucusu())) guncelleme["endpoints"].push_back(*adres);
  guncelleme["pubkey"] = std::string(GUNCELLEME_ACIK_ANAHTARI);
  guncelleme["windows"] = JsonDeger{{"installMode", "passive"}};
  b.eklenti_ayarlari["updater"] = std::move(guncelleme);
  b.sayfalar = girdi.sayfalar;
  // The version is read from the record's copy of SURUM, so "0.1.0" gives AnlamsalSurum{0, 1, 0);
  // a failure here returns before any permission is resolved.
  auto surum = surum_oku(b.kayit.surum);
  if (!surum) return ortak::hata(surum.error());
  b.paket_surumu = *surum;
  // A window pattern in the capabilities that does not compile, such as "[menu", fails here.
  auto tablo = izinleri_coz(cerceve_izin_tanimlari(), girdi.yetenekler);
  if (!tablo) return ortak::hata(tablo.error());
  b.izinler = std::move(*tablo);
  return b;
}

namespace {

// Lives on the caller's stack: the caller waits for the thread, so the builder pointer stays
// valid, and sonuc is read only after the join.
struct IplikIsi {
  const std::function<ortak::Sonuc<UygulamaBaglami>()>* olustur;
  std::optional<ortak::Sonuc<UygulamaBaglami>> sonuc;
};

// Every exception is caught and stored as an error, so none leaves the thread body;
// std::bad_alloc, for one, is stored with the text "std::bad_alloc".
void* iplik_govdesi(void* p) {
  auto* is = static_cast<IplikIsi*>(p);
  try {
    is->sonuc = (*is->olustur)();
  } catch (const std::exception& e) {
    is->sonuc = ortak::hata(e.what());
  } catch (...) {
    is->sonuc = ortak::hata("bilinmeyen hata");
  }
  return nullptr;
}

}  // namespace

ortak::Sonuc<UygulamaBaglami> baglami_iplikte_olustur(const std::function<ortak::Sonuc<UygulamaBaglami>()>& olustur) {
  IplikIsi is{&olustur, std::nullopt};
  pthread_attr_t oz;
  if (pthread_attr_init(&oz) != 0) return ortak::hata(std::string(BAGLAM_IPLIGI_YOK));
  pthread_t iplik;
  // With &&, the thread is created only when the stack size was accepted; the attribute object is
  // destroyed either way before the result is checked.
  bool oldu = pthread_attr_setstacksize(&oz, BAGLAM_YIGINI) == 0 &&
              pthread_create(&iplik, &oz, iplik_govdesi, &is) == 0;
  pthread_attr_destroy(&oz);
  if (!oldu) return ortak::hata(std::string(BAGLAM_IPLIGI_YOK));
  pthread_join(iplik, nullptr);
  // Both an unset result and an error become BAGLAM_COKTU with the reason appended after ": ".
  if (!is.sonuc || !*is.sonuc)
    return ortak::hata(ortak::Hata::sebepli(BAGLAM_COKTU, is.sonuc ? is.sonuc->error().mesaj : "sonuç yok"));
  return std::move(**is.sonuc);
}

UygulamaBaglami baglam_kur_ya_da_cik(const BaglamGirdisi& girdi,
                                     const std::function<void(const std::string&)>& bildir) {
  // The lambda holds girdi by reference; this holds because the build thread is joined before
  // baglami_iplikte_olustur returns.
  auto b = baglami_iplikte_olustur([&] { return baglam_olustur(girdi); });
  if (!b) {
    std::fprintf(stderr, "%s\n", b.error().mesaj.c_str());
    // The line is flushed before bildir runs, so it reaches stderr ahead of anything bildir writes
    // there.
    std::fflush(stderr);
    if (bildir) bildir(b.error().mesaj);
    std::exit(101);
  }
  return std::move(*b);
}

}  // namespace masaustu
