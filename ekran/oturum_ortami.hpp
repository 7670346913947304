#pragma once
// What every session needs from the host, gathered once per host start, and the messages between
// the sessions and the host: session events, approval requests and the host's broadcast.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/ip/address.hpp>

#include "ekran/kaynak_birakici.hpp"
#include "ekran/mesaj.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/kanal.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/saat.hpp"
#include "ortak/tek_seferlik.hpp"
#include "ortak/yayin.hpp"

namespace ekran {

class Kimlik;
class TaninanDeposu;

// What a session reports to the host; variant index = tag.
namespace olay {
struct Baglandi {
  std::string ad;
  AcikAnahtar acik{};
  EkranAyari ayar;
  bool operator==(const Baglandi&) const = default;
};
struct Olcum {
  AcikAnahtar acik{};
  std::uint32_t kbit = 0;
  std::uint32_t ucusta = 0;
  std::uint32_t rtt_ms = 0;
  std::uint32_t kare_sn = 0;
  bool operator==(const Olcum&) const = default;
};
struct Koptu {
  std::optional<AcikAnahtar> acik;  // only for sessions that had sent Baglandi
  std::string neden;
  bool operator==(const Koptu&) const = default;
};
struct Pil {
  AcikAnahtar acik{};
  std::uint8_t yuzde = 0;
  bool sarj = false;
  bool tasarruf = false;
  bool operator==(const Pil&) const = default;
};
struct Pano {
  PanoOgesi oge;
  bool operator==(const Pano&) const = default;
};
struct DosyaGeldi {
  AcikAnahtar acik{};
  std::filesystem::path yol;
  bool operator==(const DosyaGeldi&) const = default;
};
struct DosyaGidiyor {
  AcikAnahtar acik{};
  std::string ad;
  std::uint16_t binde = 0;
  bool operator==(const DosyaGidiyor&) const = default;
};
struct DosyaGitti {
  AcikAnahtar acik{};
  std::string ad;
  std::optional<std::string> hata;
  bool operator==(const DosyaGitti&) const = default;
};
}  // namespace olay

using OturumOlayi = std::variant<olay::Baglandi, olay::Olcum, olay::Koptu, olay::Pil, olay::Pano, olay::DosyaGeldi,
                                 olay::DosyaGidiyor, olay::DosyaGitti>;

// A session's request for the user's approval of a device that is not known.
struct OnayIstegi {
  struct Ekran {
    std::uint32_t genislik = 0, yukseklik = 0, hz = 0;  // as the peer reported them; hz may be 0
    bool operator==(const Ekran&) const = default;
  };
  std::string ad;
  std::string kod;
  CihazTuru tur = CihazTuru::Diger;
  Ekran ekran;
  asio::ip::address adres;
  bool kablo = false;  // the session runs over a cable endpoint
  std::chrono::nanoseconds bekleme{std::chrono::seconds{ESLESME_SURESI}};
  // true accepts; false, dropping it, or no answer within `bekleme` refuse.
  ortak::TekSeferlikGonderici<bool> cevap;
};

// What the host broadcasts to every session.
namespace host_mesaji {
struct Pano {
  PanoOgesi oge;
  bool operator==(const Pano&) const = default;
};
struct DosyaGonder {
  std::filesystem::path yol;
  AcikAnahtar acik{};  // only the session of this device sends it
  bool operator==(const DosyaGonder&) const = default;
};
}  // namespace host_mesaji

using HostMesaji = std::variant<host_mesaji::Pano, host_mesaji::DosyaGonder>;

inline constexpr std::size_t ONAY_KANALI_KAPASITESI = 4;
inline constexpr std::size_t YAYIN_KAPASITESI = 16;

// One live session: its device key and its connection (matched by identity when it ends).
struct BagliOturum {
  AcikAnahtar acik{};
  tasima::BaglantiPtr baglanti;
};

using BagliOturumlar = ortak::Kilitli<std::vector<BagliOturum>>;
using TaninanlarPtr = std::shared_ptr<ortak::Kilitli<TaninanDeposu>>;

// The waits of a session; tests shorten them.
struct OturumSureleri {
  std::chrono::nanoseconds kontrol_akisi{std::chrono::seconds{10}};  // control stream, and each handshake read
  std::chrono::nanoseconds onay{std::chrono::seconds{ESLESME_SURESI}};
  std::chrono::nanoseconds reddet_kapanis{std::chrono::milliseconds{500}};
  std::chrono::nanoseconds olcum{std::chrono::milliseconds{250}};  // the loop's timer
  std::chrono::nanoseconds yeniden_baglanti_adimi{std::chrono::milliseconds{50}};  // 60 steps at most
  // The most a new session waits for ended sessions' frame sources to be released before it builds
  // its own; past it the new one is built all the same.
  std::chrono::nanoseconds kaynak_birakimi{std::chrono::seconds{10}};
};

// Made once per host start and moved into the session server; the shared parts inside change under
// their own locks or atomically.
struct OturumOrtami {
  static OturumOrtami yeni(std::string ad, std::shared_ptr<const Kimlik> kimlik, TaninanlarPtr taninanlar,
                           ortak::Gonderici<OnayIstegi> onay_gonderici, ortak::Gonderici<OturumOlayi> olay_gonderici,
                           std::uint32_t en_cok_kbit, std::uint64_t piksel_butcesi, std::uint8_t en_cok_akis,
                           std::shared_ptr<std::atomic<bool>> eslesme_acik);

  std::string ad;
  std::shared_ptr<const Kimlik> kimlik;
  TaninanlarPtr taninanlar;
  ortak::Gonderici<OnayIstegi> onay_gonderici;
  ortak::Gonderici<OturumOlayi> olay_gonderici;
  std::uint32_t en_cok_kbit = 60000;
  std::uint64_t piksel_butcesi = 600000000;
  std::uint8_t en_cok_akis = 1;
  std::shared_ptr<std::atomic<bool>> eslesme_acik;
  std::filesystem::path indirme_klasoru;
  bool indirme_ozel = false;  // the folder is the private fallback (IndirmeYeri::ozel)
  std::shared_ptr<BagliOturumlar> baglantilar;
  std::shared_ptr<std::atomic<unsigned>> en_cok_tablet;
  ortak::Yayin<HostMesaji> yayin;
  // Releases the frame sources of ended sessions; the host shares its own, which its quit waits for.
  std::shared_ptr<KaynakBirakici> kaynak_birakici = std::make_shared<KaynakBirakici>();

  // Not set by `yeni`'s callers in the running system; tests replace them.
  OturumSureleri sureler;
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();

  // The tablet limit, read as at least 1.
  unsigned tablet_siniri() const;
  // Received files go to `klasor`, an ordinary folder of the caller's choice, instead of the default.
  void indirme_klasorunu_sec(std::filesystem::path klasor) {
    indirme_klasoru = std::move(klasor);
    indirme_ozel = false;
  }
};

// Where received files go: "Downloads" under USERPROFILE when it is set and valid text; else, when
// HOME is an absolute path of an existing folder, the user's download folder (`xdg-user-dir
// DOWNLOAD`, else ~/Downloads), whether it exists yet or not; else a folder of this user alone in the
// temporary folder. Neither checked nor created here (indirme_klasoru_hazirla does that).
struct IndirmeYeri {
  std::filesystem::path klasor;
  // The private fallback: made owner-only, and refused unless it is this user's alone (a shared
  // temporary folder lets others plant one first).
  bool ozel = false;
  bool operator==(const IndirmeYeri&) const = default;
};
IndirmeYeri indirme_yeri();

}  // namespace ekran
