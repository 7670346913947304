/*
 * Defines the value types exchanged over a session: control-stream messages, input events,
 * clipboard items and the headers of video and file streams. Because the variant index is the wire
 * tag for Girdi, PanoOgesi and Mesaj, inserting or reordering alternatives changes the tags both
 * peers must agree on. Every type gets a defaulted ==, so whole messages compare field by field.
 */
#pragma once
// The records that cross a session's connection: control-stream messages and stream headers.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ekran/turler.hpp"

namespace ekran {

// The default version carried in Merhaba.
inline constexpr std::uint16_t PROTOKOL_SURUMU = 4;
// The default lifetime carried in EslesmeKodu.
inline constexpr std::uint32_t ESLESME_SURESI = 60;  // seconds

struct TabletBilgisi {
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;
  std::uint32_t hz = 0;  // 0 stands for 60
  std::uint16_t dpi = 0;
  std::vector<Kodek> kodekler;
  CihazTuru tur = CihazTuru::Diger;
  // Streams the tablet can accept; EkranAyari's akis_sayisi, which defaults to 1, is the chosen
  // count.
  std::uint8_t akis_sayisi = 0;
  bool dokunmatik = false;
  bool operator==(const TabletBilgisi&) const = default;
};

struct EkranAyari {
  std::uint32_t genislik = 0;
  std::uint32_t yukseklik = 0;
  std::uint32_t hz = 0;
  Kodek codec = Kodek::H264;
  bool retina = false;
  std::uint8_t akis_sayisi = 1;
  bool serit = true;
  bool girdi = true;
  EkranKipi kip = EkranKipi::Genislet;
  bool pano = true;
  bool operator==(const EkranAyari&) const = default;
};

// The pen's state in each Kalem sample: hovering, touching, or just lifted.
enum class KalemEvresi : std::uint8_t { Havada, Temas, Ayrildi };

enum class KisayolKomutu : std::uint8_t {
  Kopyala, Kes, Yapistir, GeriAl, Yinele, TumunuSec, Kaydet, Bul, Kapat, Kacis, Sil, UygulamaGecis, Giris
};

namespace girdi {
struct FareMutlak { std::uint16_t x = 0, y = 0; bool operator==(const FareMutlak&) const = default; };
struct FareTusu { std::uint8_t tus = 0; bool basili = false; bool operator==(const FareTusu&) const = default; };
struct Tekerlek { std::int16_t yatay = 0, dikey = 0; bool operator==(const Tekerlek&) const = default; };
// One key event; kisayol_olaylari builds these with basili true for a press and false for a
// release.
struct Tus {
  std::uint16_t tarama = 0;
  bool genis = false;
  bool basili = false;
  bool operator==(const Tus&) const = default;
};
struct FareGoreli { std::int16_t dx = 0, dy = 0; bool operator==(const FareGoreli&) const = default; };
struct Kisayol { KisayolKomutu komut = KisayolKomutu::Kopyala; bool operator==(const Kisayol&) const = default; };
struct Kalem {
  std::uint16_t x = 0, y = 0, basinc = 0;
  // Signed, so tilt can point either way along each axis.
  std::int8_t egim_x = 0, egim_y = 0;
  KalemEvresi evre = KalemEvresi::Havada;
  bool operator==(const Kalem&) const = default;
};
}  // namespace girdi

// Variant index = wire tag.
using Girdi = std::variant<girdi::FareMutlak, girdi::FareTusu, girdi::Tekerlek, girdi::Tus, girdi::FareGoreli,
                           girdi::Kisayol, girdi::Kalem>;

namespace pano {
struct Metin { std::string metin; bool operator==(const Metin&) const = default; };
struct Gorsel { std::vector<std::uint8_t> png; bool operator==(const Gorsel&) const = default; };
}  // namespace pano
using PanoOgesi = std::variant<pano::Metin, pano::Gorsel>;

namespace mesaj {
// The peer's name and public key; surum defaults to this build's protocol version.
struct Merhaba {
  std::string ad;
  AcikAnahtar acik{};
  std::uint16_t surum = PROTOKOL_SURUMU;
  bool operator==(const Merhaba&) const = default;
};
struct Imza { std::vector<std::uint8_t> imza; bool operator==(const Imza&) const = default; };
// Wraps the top-level struct of the same name, so the qualifier is needed inside this namespace.
struct TabletBilgisi { ekran::TabletBilgisi bilgi; bool operator==(const TabletBilgisi&) const = default; };
struct EslesmeKodu {
  std::string kod;
  std::uint32_t sure_sn = ESLESME_SURESI;
  bool operator==(const EslesmeKodu&) const = default;
};
// neden and ekran are optional, so a refusal can carry just a reason and an acceptance just the
// settings.
struct Karar {
  bool kabul = false;
  std::optional<std::string> neden;
  std::optional<EkranAyari> ekran;
  bool operator==(const Karar&) const = default;
};
// Carries no data; the tag alone is the request.
struct AnahtarKareIste { bool operator==(const AnahtarKareIste&) const = default; };
struct KareAlindi { std::uint32_t sira = 0; bool operator==(const KareAlindi&) const = default; };
struct BitHizi { std::uint32_t kbit = 0; bool operator==(const BitHizi&) const = default; };
struct Ayril { bool operator==(const Ayril&) const = default; };
struct SaatSor { std::uint64_t tablet_us = 0; bool operator==(const SaatSor&) const = default; };
struct SaatYanit {
  std::uint64_t tablet_us = 0;
  std::uint64_t bilgisayar_us = 0;
  bool operator==(const SaatYanit&) const = default;
};
// Wraps the input variant; ekran:: is needed because this struct has the same name.
struct Girdi { ekran::Girdi girdi; bool operator==(const Girdi&) const = default; };
struct GirdiYaniti {
  std::uint8_t yanit_turu = 0;  // 0 or 1
  std::uint16_t yanit_degeri = 0;
  bool operator==(const GirdiYaniti&) const = default;
};
struct Pil { std::uint8_t yuzde = 0; bool sarj = false; bool operator==(const Pil&) const = default; };
struct Pano { PanoOgesi oge; bool operator==(const Pano&) const = default; };
}  // namespace mesaj

// The control-stream message; variant index = wire tag.
using Mesaj = std::variant<mesaj::Merhaba, mesaj::Imza, mesaj::TabletBilgisi, mesaj::EslesmeKodu, mesaj::Karar,
                           mesaj::AnahtarKareIste, mesaj::KareAlindi, mesaj::BitHizi, mesaj::Ayril, mesaj::SaatSor,
                           mesaj::SaatYanit, mesaj::Girdi, mesaj::GirdiYaniti, mesaj::Pil, mesaj::Pano>;

// Head of each video stream; the access unit follows raw.
struct KareBasligi {
  // Frame number; the KareAlindi acknowledgement names it.
  std::uint32_t sira = 0;
  std::uint64_t zaman_us = 0;
  bool anahtar = false;
  bool ek = false;
  bool operator==(const KareBasligi&) const = default;
};

// Head of each file stream; the contents follow raw.
struct DosyaBasligi {
  std::string ad;
  // Size of the file contents that follow the header.
  std::uint64_t boyut = 0;
  bool operator==(const DosyaBasligi&) const = default;
};

}  // namespace ekran
