#pragma once
// The status snapshot: everything the pages show, built fresh from the host's parts for every
// push and every `durum` command, and its JSON form (every key in order, null for none).
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/host/kullanim.hpp"
#include "app/host/uygulama_ayari.hpp"
#include "ekran-usb/ipad_varligi.hpp"
#include "ekran/ayar.hpp"
#include "ekran/ayar_json.hpp"
#include "ekran/tur_adlari.hpp"
#include "ortak/json_bicim.hpp"
#include "ortak/saat.hpp"

namespace app {

inline constexpr std::string_view SURUM = "0.1.0";
inline constexpr std::string_view ISLETIM = "windows";
inline constexpr std::uint32_t EN_COK_TABLET_SINIRI = 1;

// One live session, kept by the session event loop from Baglandi to its Koptu.
struct BagliCihaz {
  std::string acik;  // 64 lower-case hex digits
  std::string ad;
  std::uint32_t genislik = 0, yukseklik = 0, hz = 0;
  std::uint64_t baslangic = 0;  // ms since the Unix epoch
  std::uint32_t rtt_ms = 0, kare_sn = 0, kbit = 0;
  std::optional<std::pair<std::uint8_t, bool>> pil;  // per cent, charging
  bool tasarruf = false;
  ekran::EkranKipi kip = ekran::EkranKipi::Genislet;
  ekran::CihazTuru tur = ekran::CihazTuru::Diger;
  // Usage up to here (ms since the Unix epoch) was saved before a restart that did not happen; 0:
  // none. Not shown.
  std::uint64_t sayildi = 0;
  bool operator==(const BagliCihaz&) const = default;
};

// One known device as the pages see it.
struct CihazBilgisi {
  std::string acik;
  std::string ad;
  ekran::CihazTuru tur = ekran::CihazTuru::Diger;
  std::optional<ekran::SonKip> son;
  std::optional<ekran::Panel> panel;
  ekran::CihazAyari ayar;  // in force on the current network
  bool profil = false;     // has its own settings on the current network
  std::optional<std::pair<std::uint64_t, std::uint64_t>> son_baglanti;  // start ms, length s
  std::uint64_t toplam_sure = 0;
  bool operator==(const CihazBilgisi&) const = default;
};

// The pairing approval waiting for the user, as shown.
struct OnayTeklifi {
  std::string ad;
  std::string kod;  // "ddd ddd"
  ekran::CihazTuru tur = ekran::CihazTuru::Diger;
  ekran::SonKip ekran;  // the device's screen as reported: width, height, refresh rate
  std::string adres;    // "" for a cable link
  std::uint64_t bitis = 0;  // deadline, ms since the Unix epoch
  bool operator==(const OnayTeklifi&) const = default;
};

// The last file transfer, either way.
struct DosyaDurumu {
  std::string ad;
  std::string yol;  // where a received file was saved; "" for an outgoing one
  bool gelen = false;
  std::string cihaz;
  std::uint16_t binde = 0;
  bool bitti = false;
  std::optional<std::string> hata;
  std::uint64_t an = 0;  // last change, ms since the Unix epoch
  bool operator==(const DosyaDurumu&) const = default;
};

// The update check and installation; all none until the first check.
struct GuncellemeDurumu {
  std::optional<std::string> surum;
  std::optional<std::string> notlar;
  std::optional<std::uint16_t> iniyor;
  std::optional<std::string> hata;
  std::optional<std::uint64_t> denetlendi;
  bool operator==(const GuncellemeDurumu&) const = default;
};

struct Izinler {
  bool ekran = true;
  bool erisilebilirlik = true;
  bool operator==(const Izinler&) const = default;
};

struct SanalEkranDurumu {
  bool kurulu = false;
  bool yonetici = false;
  bool operator==(const SanalEkranDurumu&) const = default;
};

// Seconds of use.
struct KullanimOzeti {
  std::uint64_t bugun = 0, hafta = 0, toplam = 0;
  bool operator==(const KullanimOzeti&) const = default;
};

struct AgBilgisi {
  std::string anahtar;
  std::string ad;  // "" when the network has no name
  bool operator==(const AgBilgisi&) const = default;
};

struct Durum {
  std::string ad;
  std::string sistem_adi;
  std::vector<CihazBilgisi> cihazlar;
  std::optional<BagliCihaz> bagli;
  std::vector<BagliCihaz> baglilar;
  bool eslesme = false;
  std::optional<OnayTeklifi> onay;
  std::optional<std::string> son_ret;
  std::optional<std::string> hata;
  Izinler izinler;
  UygulamaAyari uygulama;
  bool giriste_baslat = false;
  std::string surum{SURUM};
  std::pair<double, double> mac_ekrani;
  std::string isletim{ISLETIM};
  SanalEkranDurumu sanal_ekran;
  ekran::IpadKablo ipad_kablo;
  KullanimOzeti kullanim;
  std::optional<AgBilgisi> ag;
  std::optional<DosyaDurumu> dosya;
  GuncellemeDurumu guncelleme;
  std::uint32_t en_cok_tablet_siniri = EN_COK_TABLET_SINIRI;
  // Stored files that did not read whole at this start and what became of them, one line each;
  // the host runs on (unlike `hata`).
  std::optional<std::string> kayit_uyarisi;
  bool operator==(const Durum&) const = default;
};

// One entry per known device, in store order: the settings in force and the profile flag for the
// network key, the usage from the per-device records.
std::vector<CihazBilgisi> cihaz_listesi_olustur(const std::vector<ekran::Taninan>& cihazlar,
                                                const std::map<std::string, CihazKullanimi>& kullanim,
                                                const std::optional<std::string>& ag);

// Today, this week (from Monday) and all time, in local time: the per-day records (keys that are
// no date are skipped) plus, while sessions run, the span from the earliest live start to `simdi`.
KullanimOzeti kullanim_ozeti(const std::map<std::string, std::uint64_t>& gunler,
                             std::optional<std::uint64_t> en_erken_baslangic_ms, ortak::DuvarZamani simdi);

// The interface form: compact JSON.
std::string durum_metni(const Durum& durum);

}  // namespace app

namespace ortak::json {

template <>
struct KayitTanimi<app::BagliCihaz> {
  using B = app::BagliCihaz;
  static constexpr std::string_view ad = "BagliCihaz";
  static constexpr std::array alanlar{
      alan<&B::acik>("acik"),         alan<&B::ad>("ad"),         alan<&B::genislik>("genislik"),
      alan<&B::yukseklik>("yukseklik"), alan<&B::hz>("hz"),       alan<&B::baslangic>("baslangic"),
      alan<&B::rtt_ms>("rtt_ms"),     alan<&B::kare_sn>("kare_sn"), alan<&B::kbit>("kbit"),
      alan<&B::pil>("pil"),           alan<&B::tasarruf>("tasarruf"), alan<&B::kip>("kip"),
      alan<&B::tur>("tur"),
  };
};

template <>
struct KayitTanimi<app::CihazBilgisi> {
  using C = app::CihazBilgisi;
  static constexpr std::string_view ad = "CihazBilgisi";
  static constexpr std::array alanlar{
      alan<&C::acik>("acik"),   alan<&C::ad>("ad"),       alan<&C::tur>("tur"),
      alan<&C::son>("son"),     alan<&C::panel>("panel"), alan<&C::ayar>("ayar"),
      alan<&C::profil>("profil"), alan<&C::son_baglanti>("son_baglanti"), alan<&C::toplam_sure>("toplam_sure"),
  };
};

template <>
struct KayitTanimi<app::OnayTeklifi> {
  using O = app::OnayTeklifi;
  static constexpr std::string_view ad = "OnayTeklifi";
  static constexpr std::array alanlar{alan<&O::ad>("ad"),       alan<&O::kod>("kod"),     alan<&O::tur>("tur"),
                                      alan<&O::ekran>("ekran"), alan<&O::adres>("adres"), alan<&O::bitis>("bitis")};
};

template <>
struct KayitTanimi<app::DosyaDurumu> {
  using D = app::DosyaDurumu;
  static constexpr std::string_view ad = "DosyaDurumu";
  static constexpr std::array alanlar{alan<&D::ad>("ad"),       alan<&D::yol>("yol"),     alan<&D::gelen>("gelen"),
                                      alan<&D::cihaz>("cihaz"), alan<&D::binde>("binde"), alan<&D::bitti>("bitti"),
                                      alan<&D::hata>("hata"),   alan<&D::an>("an")};
};

template <>
struct KayitTanimi<app::GuncellemeDurumu> {
  using G = app::GuncellemeDurumu;
  static constexpr std::string_view ad = "GuncellemeDurumu";
  static constexpr std::array alanlar{alan<&G::surum>("surum"), alan<&G::notlar>("notlar"),
                                      alan<&G::iniyor>("iniyor"), alan<&G::hata>("hata"),
                                      alan<&G::denetlendi>("denetlendi")};
};

template <>
struct KayitTanimi<app::Izinler> {
  static constexpr std::string_view ad = "Izinler";
  static constexpr std::array alanlar{alan<&app::Izinler::ekran>("ekran"),
                                      alan<&app::Izinler::erisilebilirlik>("erisilebilirlik")};
};

template <>
struct KayitTanimi<app::SanalEkranDurumu> {
  static constexpr std::string_view ad = "SanalEkranDurumu";
  static constexpr std::array alanlar{alan<&app::SanalEkranDurumu::kurulu>("kurulu"),
                                      alan<&app::SanalEkranDurumu::yonetici>("yonetici")};
};

template <>
struct KayitTanimi<ekran::IpadKablo> {
  static constexpr std::string_view ad = "IpadKablo";
  static constexpr std::array alanlar{alan<&ekran::IpadKablo::takili>("takili"),
                                      alan<&ekran::IpadKablo::apple>("apple")};
};

template <>
struct KayitTanimi<app::KullanimOzeti> {
  using K = app::KullanimOzeti;
  static constexpr std::string_view ad = "KullanimOzeti";
  static constexpr std::array alanlar{alan<&K::bugun>("bugun"), alan<&K::hafta>("hafta"), alan<&K::toplam>("toplam")};
};

template <>
struct KayitTanimi<app::AgBilgisi> {
  static constexpr std::string_view ad = "AgBilgisi";
  static constexpr std::array alanlar{alan<&app::AgBilgisi::anahtar>("anahtar"), alan<&app::AgBilgisi::ad>("ad")};
};

template <>
struct KayitTanimi<app::Durum> {
  using D = app::Durum;
  static constexpr std::string_view ad = "Durum";
  static constexpr std::array alanlar{
      alan<&D::ad>("ad"),
      alan<&D::sistem_adi>("sistem_adi"),
      alan<&D::cihazlar>("cihazlar"),
      alan<&D::bagli>("bagli"),
      alan<&D::baglilar>("baglilar"),
      alan<&D::eslesme>("eslesme"),
      alan<&D::onay>("onay"),
      alan<&D::son_ret>("son_ret"),
      alan<&D::hata>("hata"),
      alan<&D::izinler>("izinler"),
      alan<&D::uygulama>("uygulama"),
      alan<&D::giriste_baslat>("giriste_baslat"),
      alan<&D::surum>("surum"),
      alan<&D::mac_ekrani>("mac_ekrani"),
      alan<&D::isletim>("isletim"),
      alan<&D::sanal_ekran>("sanal_ekran"),
      alan<&D::ipad_kablo>("ipad_kablo"),
      alan<&D::kullanim>("kullanim"),
      alan<&D::ag>("ag"),
      alan<&D::dosya>("dosya"),
      alan<&D::guncelleme>("guncelleme"),
      alan<&D::en_cok_tablet_siniri>("en_cok_tablet_siniri"),
      alan<&D::kayit_uyarisi>("kayit_uyarisi"),
  };
};

}  // namespace ortak::json
