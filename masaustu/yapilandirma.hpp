#pragma once
// The application's configuration, fixed at build time, and the application context built from it
// once per process: identity and version, where the pages come from, the content security policy,
// the icons, the update feed, the resolved permission table and the embedded page files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masaustu/izinler.hpp"
#include "masaustu/komut.hpp"
#include "masaustu/surum.hpp"
#include "masaustu/varliklar.hpp"
#include "ortak/hata.hpp"

namespace masaustu {

inline constexpr std::string_view URUN_ADI = "Ravez Oduvavi";
inline constexpr std::string_view SURUM = "0.1.0";
inline constexpr std::string_view ACIKLAMA = "Ravez Oduvavi: Windows bilgisayarı ya da tableti Mac'in ikinci ekranı yapar";
inline constexpr std::string_view UYGULAMA_KIMLIGI = "tr.ravez.oduvavi";
inline constexpr std::string_view SAYFA_KLASORU = "../dist";
inline constexpr std::string_view GELISTIRME_ADRESI = "http://localhost:1447/";
inline constexpr std::string_view POLITIKA = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";
inline constexpr std::string_view GUNCELLEME_YOLU = "/dizoved/guncelleme/{{target}}-{{arch}}/{{current_version}}";
// The public half of the key that signs update packages: a minisign public-key file in base64.
inline constexpr std::string_view GUNCELLEME_ACIK_ANAHTARI =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMUI5NUFGMzA3MTQ0RjM2NwpSV1JuODBSeE1LK1ZHeThmTGtOc3Z4a1BmRmpO"
    "MU8xVHluOXJROTFwVFhpQmFDWWRtdlFVTEVlVgo=";

// The update server's host (and port), fixed by the build setting GUNCELLEME_SUNUCUSU; empty for a
// build without an update feed.
std::string_view guncelleme_sunucusu();
// "https://{sunucu}" and GUNCELLEME_YOLU; none for an empty host.
std::optional<std::string> guncelleme_adresi(std::string_view sunucu);

struct UygulamaKaydi {
  std::string urun_adi;
  std::string surum;
  std::string aciklama;
  std::string kimlik;
  std::string sayfa_klasoru;
  std::string gelistirme_adresi;
  std::string politika;
  std::vector<std::string> simgeler;
};

struct UygulamaBaglami {
  UygulamaKaydi kayit;
  AnlamsalSurum paket_surumu;
  JsonDeger eklenti_ayarlari;  // {"updater": {...}}
  IzinTablosu izinler;
  const GomuluSayfalar* sayfalar = nullptr;
};

// What the context is built from; tests change the capability to reach the failure path.
struct BaglamGirdisi {
  const GomuluSayfalar* sayfalar = nullptr;
  std::vector<Yetenek> yetenekler = {program_yetenegi()};
};

// Builds the context in the order of its record, the update feed, the files, the version and the
// permission table. Error: a version that does not read, or a permission table that does not
// resolve (a window pattern that does not compile).
ortak::Sonuc<UygulamaBaglami> baglam_olustur(const BaglamGirdisi& girdi);

inline constexpr std::size_t BAGLAM_YIGINI = 8 * 1024 * 1024;
inline constexpr std::string_view BAGLAM_IPLIGI_YOK = "unable to create thread with 8MiB stack";
inline constexpr std::string_view BAGLAM_COKTU = "oluşturulan uygulama bağlamı oluşturulurken çöktü";

// Runs `olustur` on a new thread with an 8 MiB stack and waits for it. A thread that cannot be made
// gives BAGLAM_IPLIGI_YOK; an error or an exception on it gives BAGLAM_COKTU followed by ": " and
// its text.
ortak::Sonuc<UygulamaBaglami> baglami_iplikte_olustur(const std::function<ortak::Sonuc<UygulamaBaglami>()>& olustur);

// The shell's path: the context, or one line on standard error, `bildir` with it when given (where
// else the user hears of it), and exit code 101.
UygulamaBaglami baglam_kur_ya_da_cik(const BaglamGirdisi& girdi,
                                     const std::function<void(const std::string&)>& bildir = {});

}  // namespace masaustu
