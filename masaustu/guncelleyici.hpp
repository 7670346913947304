#pragma once
// The framework's updater: asks the feed of the application context for a newer version, downloads
// its package, checks the package's minisign signature with the context's public key, and puts it
// in place of the running executable. Restarting is the application's (Uygulama::yeniden_baslat).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "masaustu/https.hpp"
#include "masaustu/minisign.hpp"
#include "masaustu/surum.hpp"
#include "masaustu/yapilandirma.hpp"
#include "ortak/hata.hpp"

namespace masaustu {

inline constexpr std::size_t BESLEME_SINIRI = 64 * 1024;
inline constexpr std::size_t PAKET_SINIRI = std::size_t{512} * 1024 * 1024;

// One release the feed offers.
struct Guncelleme {
  std::string surum;
  std::optional<std::string> notlar;
  std::optional<std::string> tarih;  // pub_date, as the feed gives it
  std::string adres;                 // the package
  std::string imza;                  // minisign signature of the package (the file's text or its base64)
  bool operator==(const Guncelleme&) const = default;
};

class Guncelleyici {
 public:
  virtual ~Guncelleyici() = default;
  // A release newer than the running version, none, or the error's text.
  virtual ortak::Sonuc<std::optional<Guncelleme>> denetle() = 0;
  // Downloads the package (each chunk reported to `parca`), checks its signature and replaces the
  // executable with it. Nothing is written before the signature holds.
  virtual ortak::Sonuc<> indir_ve_kur(const Guncelleme& g, const ParcaBildirimi& parca) = 0;
};

struct GuncelleyiciAyari {
  std::shared_ptr<Aktarici> aktarici;
  std::filesystem::path hedef;  // the executable an installation replaces
  std::string sistem = "linux";
  std::string mimari = "x86_64";
};

// The updater configured by the context's "updater" settings. Without an endpoint (a build with no
// feed) every check finds nothing. Errors: "güncelleme ayarları okunamadı: {why}" (no settings, an
// endpoint that is not HTTPS or an unreadable public key).
ortak::Sonuc<std::unique_ptr<Guncelleyici>> guncelleyici_kur(const UygulamaBaglami& baglam, GuncelleyiciAyari ayar);

// The feed's answer: 204 none; 200 a JSON object with "version", "notes", "pub_date", "url" and
// "signature", an update only when its version is above `mevcut`. Errors: "güncelleme yanıtı
// okunamadı: {why}", "güncelleme sunucusu beklenmeyen bir yanıt verdi ({status})".
ortak::Sonuc<std::optional<Guncelleme>> besleme_yanitini_oku(const HttpYaniti& yanit, const AnlamsalSurum& mevcut);

// Replaces `hedef` atomically with an executable holding `icerik`: a file beside it is written,
// flushed, given mode 0755 and renamed over it; then the folder is flushed. The error carries the
// system's text.
ortak::Sonuc<> calistirilabilir_yaz(const std::filesystem::path& hedef, std::string_view icerik);

}  // namespace masaustu
