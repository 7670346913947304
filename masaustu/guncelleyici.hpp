#pragma once
// The framework's updater: asks the feed of the application context for a newer version, downloads
// its package into a file beside the running executable, checks the package's minisign signature
// with the context's public key from that file, and renames it over the executable. Restarting is
// the application's (Uygulama::yeniden_baslat).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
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

// Both operations block the calling thread for their transfer; a stop request through `dur` ends
// it at once with AKTARIM_DURDURULDU.
class Guncelleyici {
 public:
  virtual ~Guncelleyici() = default;
  // A release newer than the running version, none, or the error's text.
  virtual ortak::Sonuc<std::optional<Guncelleme>> denetle(std::stop_token dur = {}) = 0;
  // Streams the package (each chunk reported to `parca`) into a new file beside the executable,
  // checks its signature from that file and renames it over the executable. On any failure the file
  // is removed and the executable is untouched.
  virtual ortak::Sonuc<> indir_ve_kur(const Guncelleme& g, const ParcaBildirimi& parca, std::stop_token dur = {}) = 0;
  // Removes the packages that installations which never finished (a crash, a power cut) left
  // beside the executable; one still being written is left alone.
  virtual void artiklari_sil() = 0;
};

struct GuncelleyiciAyari {
  std::shared_ptr<Aktarici> aktarici;
  std::filesystem::path hedef;  // the executable an installation replaces
  std::string sistem = "linux";
  std::string mimari = "x86_64";
  std::size_t paket_siniri = PAKET_SINIRI;
};

// The updater configured by the context's "updater" settings. Without an endpoint (a build with no
// feed) every check finds nothing. Errors: "güncelleme ayarları okunamadı: {why}" (no settings, an
// endpoint that is not HTTPS or an unreadable public key).
ortak::Sonuc<std::unique_ptr<Guncelleyici>> guncelleyici_kur(const UygulamaBaglami& baglam, GuncelleyiciAyari ayar);

// The feed's answer: 204 none; 200 a JSON object with "version", "notes", "pub_date", "url" and
// "signature", an update only when its version is above `mevcut`. Errors: "güncelleme yanıtı
// okunamadı: {why}", "güncelleme sunucusu beklenmeyen bir yanıt verdi ({status})".
ortak::Sonuc<std::optional<Guncelleme>> besleme_yanitini_oku(const HttpYaniti& yanit, const AnlamsalSurum& mevcut);

// The start of the name of a package on its way to replacing `hedef`: "." + its name +
// ".guncelleme."; 16 random hex digits follow. Such a file lives in the folder of `hedef`.
std::string paket_oneki(const std::filesystem::path& hedef);

// Removes every file of the folder of `hedef` whose name starts with paket_oneki(hedef), unless the
// installation writing it still holds its lock. Links and folders are left alone.
void paket_artiklarini_sil(const std::filesystem::path& hedef);

}  // namespace masaustu
