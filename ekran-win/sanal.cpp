/*
 * Manages a virtual display driver through the services in `Hizmetler`: the device list, the
 * display list, the clock, folder access and program runs. Installation copies the driver files,
 * writes a settings file for 1920×1080 at 60 Hz, creates the root device only when none exists,
 * updates the driver and leaves the device disabled. A session bring-up records the current output
 * names and writes the wanted mode. It then disables and re-enables the device, polls for an
 * output whose name is new, positions it, sets its mode and polls until the size matches. The
 * settings text, the hardware-id match and the pnputil output parser are pure functions.
 */
#include "ekran-win/sanal.hpp"

#include <algorithm>
#include <chrono>

#include "ekran/konum.hpp"
#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"

namespace ekranwin {

using namespace std::chrono_literals;
using ortak::hata;
using ortak::Sonuc;
namespace fs = std::filesystem;

namespace {

// A new output is looked for over up to 8 s, once every 150 ms. The size is then awaited for up to
// 3 s, once every 100 ms.
constexpr auto BELIRME_SURESI = 8s;
constexpr auto BELIRME_ARALIGI = 150ms;
constexpr auto BOYUT_SURESI = 3s;
constexpr auto BOYUT_ARALIGI = 100ms;

// The size the driver is installed with.
constexpr std::uint32_t KURULUM_GENISLIK = 1920, KURULUM_YUKSEKLIK = 1080, KURULUM_HZ = 60;

// The driver folder, open. Reached without following a link on the drive, so that a link planted
// anywhere on the way (or in place of the machine's folder where it may not be one) leads nothing
// written or removed elsewhere. `olustur`: made when missing.
Sonuc<ortak::Tanimlayici> surucu_klasoru(const Hizmetler& h, bool olustur) {
  return h.ortam.windows_klasoru_ac(SURUCU_KLASORU, olustur);
}

// The instance id of the first virtual display device in enumeration order, if any.
Sonuc<std::optional<std::string>> aygit_bul(const Hizmetler& h) {
  auto aygitlar = h.aygitlar.ekran_aygitlari();
  if (!aygitlar) return hata(aygitlar.error());
  // The first device whose hardware-id property matches wins. Devices without that property are
  // skipped.
  for (auto& a : *aygitlar)
    if (a.donanim_kimligi && sanal_ekran_kimligi_mi(*a.donanim_kimligi)) return a.kimlik;
  return std::nullopt;
}

// Steps after the device is enabled: find its new output, place it, set its mode, wait for the size.
Sonuc<EkranBilgisi> belir_ve_yerles(const Hizmetler& h, std::uint32_t genislik, std::uint32_t yukseklik,
                                    std::uint32_t hz, ekran::Yerlesim yerlesim, std::optional<std::uint16_t> kayma,
                                    const std::vector<std::string>& onceki_adlar) {
  std::optional<EkranBilgisi> sanal;
  // The deadline is on the monotonic clock, and the list is read before any sleep, so at least one
  // check is made. The first output whose name was not in the earlier snapshot counts as the
  // virtual one.
  for (auto son = h.saat.monoton() + BELIRME_SURESI; h.saat.monoton() < son;) {
    auto liste = ekranlari_listele(h.ekranlar);
    if (!liste) return hata(liste.error());
    auto yeni = std::ranges::find_if(*liste, [&](auto& e) { return std::ranges::find(onceki_adlar, e.ad) == onceki_adlar.end(); });
    if (yeni != liste->end()) {
      sanal = *yeni;
      break;
    }
    h.saat.uyu(BELIRME_ARALIGI);
  }
  if (!sanal) return hata("sanal ekran belirmedi");

  // The position is worked out from the primary screen's size and the chosen placement.
  auto [pw, ph] = h.ekranlar.birincil_boyut();
  auto [x, y] = ekran::sanal_ekran_konumu(yerlesim, kayma, static_cast<std::int32_t>(genislik),
                                          static_cast<std::int32_t>(yukseklik), pw, ph);
  sistem::Kip kip{.alanlar = sistem::KIP_KONUM | sistem::KIP_GENISLIK | sistem::KIP_YUKSEKLIK | sistem::KIP_HZ,
                  .x = x, .y = y, .genislik = genislik, .yukseklik = yukseklik, .hz = hz};
  // A refused mode is only written to the error stream. The size wait still runs and its last
  // reading is returned.
  if (auto kod = h.ekranlar.kip_degistir(ortak::utf16_yaz(sanal->ad), kip); kod != sistem::KIP_BASARILI)
    h.hata_akisi << fmt::format("sanal ekranın kipi ayarlanamadı ({}×{} @{}: {})\n", genislik, yukseklik, hz, kod);

  // Ends when the reported size matches or the deadline passes. A size that never matches is not
  // an error: the last known information is returned.
  for (auto son = h.saat.monoton() + BOYUT_SURESI;;) {
    auto liste = ekranlari_listele(h.ekranlar);
    if (!liste) return hata(liste.error());
    // If the output is missing from a listing, the previous information is kept.
    if (auto e = std::ranges::find(*liste, sanal->ad, &EkranBilgisi::ad); e != liste->end()) sanal = *e;
    if (static_cast<std::int64_t>(sanal->genislik) == genislik && static_cast<std::int64_t>(sanal->yukseklik) == yukseklik) break;
    if (h.saat.monoton() >= son) break;
    h.saat.uyu(BOYUT_ARALIGI);
  }
  return *sanal;
}

}  // namespace

bool sanal_ekran_kimligi_mi(std::u16string_view ozellik) {
  auto metin = ortak::utf16_oku(ozellik);
  std::string_view kalan = metin;
  // Each NUL-separated piece is compared, including a final empty one after the last NUL. Example:
  // "PCI\X\0root\mttvdd\0" matches on its second piece.
  for (;;) {
    auto son = kalan.find('\0');
    if (ortak::ascii_esit(kalan.substr(0, son), DONANIM_KIMLIGI)) return true;
    if (son == std::string_view::npos) return false;
    kalan.remove_prefix(son + 1);
  }
}

std::string vdd_ayarlari(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t hz) {
  // {2} appears twice, so the refresh rate fills both the global and the per-mode field. Example:
  // 1920, 1080, 60.
  return fmt::format(
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<vdd_settings>\n"
      "  <monitors><count>1</count></monitors>\n"
      "  <gpu><friendlyname>default</friendlyname></gpu>\n"
      "  <global><g_refresh_rate>{2}</g_refresh_rate></global>\n"
      "  <resolutions>\n"
      "    <resolution><width>{0}</width><height>{1}</height><refresh_rate>{2}</refresh_rate></resolution>\n"
      "  </resolutions>\n"
      "  <options>\n"
      "    <CustomEdid>false</CustomEdid><PreventSpoof>false</PreventSpoof><EdidCeaOverride>false</EdidCeaOverride>\n"
      "    <HardwareCursor>true</HardwareCursor><SDR10bit>false</SDR10bit><HDRPlus>false</HDRPlus>\n"
      "    <logging>false</logging><debuglogging>false</debuglogging>\n"
      "  </options>\n"
      "</vdd_settings>\n",
      genislik, yukseklik, hz);
}

std::vector<std::string> silinecek_paketler(std::string_view cikti) {
  auto metin = ortak::utf8_kayipli(cikti);
  std::string_view kalan = metin;
  std::optional<std::string> yayim_adi;
  std::vector<std::string> r;
  // Lines split on '\n' with a trailing '\r' dropped. Only the text after the first colon is read,
  // trimmed, and lines without a colon or with an empty value are skipped.
  while (!kalan.empty()) {
    auto son = kalan.find('\n');
    auto satir = kalan.substr(0, son);
    kalan.remove_prefix(son == std::string_view::npos ? kalan.size() : son + 1);
    if (satir.ends_with('\r')) satir.remove_suffix(1);
    auto iki_nokta = satir.find(':');
    if (iki_nokta == std::string_view::npos) continue;
    auto deger = ortak::bosluk_kirp(satir.substr(iki_nokta + 1));
    if (deger.empty()) continue;
    auto kucuk = ortak::ascii_kucuk(deger);
    // A value starting with "oem" and ending with ".inf" replaces any remembered name. A following
    // "mttvdd.inf" takes that name once: "Published Name: oem12.inf" then "Original Name:
    // mttvdd.inf" yields "oem12.inf".
    if (kucuk.starts_with("oem") && kucuk.ends_with(".inf")) {
      yayim_adi = std::string(deger);
    } else if (kucuk == "mttvdd.inf" && yayim_adi) {
      r.push_back(std::move(*yayim_adi));
      yayim_adi.reset();
    }
  }
  return r;
}

bool surucu_kurulu_mu(const Hizmetler& h) {
  auto d = surucu_durumu(h);
  // A failed lookup and a missing device both give false.
  return d && *d;
}

Sonuc<bool> surucu_durumu(const Hizmetler& h) {
  auto a = aygit_bul(h);
  if (!a) return hata(a.error());
  return a->has_value();
}

Sonuc<> sanal_ekran_etkinlestir(const Hizmetler& h, bool ac) {
  auto a = aygit_bul(h);
  if (!a) return hata(a.error());
  // The device is looked up again on each call, so a removed device gives the error here.
  if (!*a) return hata("sanal ekran sürücüsü kurulu değil");
  return h.aygitlar.etkinlestir(**a, ac);
}

Sonuc<> vdd_ayarlari_yaz(const Hizmetler& h, std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t hz) {
  // The folder is not created here, so writing fails when it is missing.
  auto klasor = surucu_klasoru(h, false);
  if (!klasor) return hata(klasor.error());
  return ortak::klasorde_atomik_yaz(klasor->fd(), "vdd_settings.xml", vdd_ayarlari(genislik, yukseklik, hz));
}

Sonuc<> surucu_kur(const Hizmetler& h, const fs::path& vdd_klasoru) {
  // The folder may exist already, made by someone else: a link standing in its place is removed,
  // never followed, as the removal does.
  auto klasor = surucu_klasoru(h, true);
  if (!klasor) return hata(klasor.error());
  // Each file is read whole and written under the same name. The first failure stops installation,
  // wrapped with that file's name.
  for (std::string_view ad : {"MttVDD.inf", "MttVDD.dll", "mttvdd.cat", "vdd_settings.xml"}) {
    // Written beside and renamed over the old entry, so a link planted there is replaced, not
    // written through.
    auto icerik = ortak::dosya_oku(vdd_klasoru / ad);
    auto r = icerik ? ortak::klasorde_atomik_yaz(klasor->fd(), std::string(ad), *icerik) : Sonuc<>(hata(icerik.error()));
    if (!r) return hata(ortak::Hata::sebepli(fmt::format("{} kopyalanamadı", ad), r.error()));
  }
  // Runs after the copies, so the copied vdd_settings.xml is overwritten with the install size
  // 1920×1080 at 60 Hz.
  if (auto r = vdd_ayarlari_yaz(h, KURULUM_GENISLIK, KURULUM_YUKSEKLIK, KURULUM_HZ); !r) return r;
  if (!surucu_kurulu_mu(h)) {
    // The hardware id as a multi-string: the id, then two NULs ending the list. A device is
    // created only when none is found, so a reinstall does not add a second one.
    auto kimlik = ortak::utf16_yaz(DONANIM_KIMLIGI) + u'\0' + u'\0';
    if (auto r = h.aygitlar.kok_aygit_olustur("Dizoved", "Virtual Dizoved Driver", kimlik); !r) return r;
  }
  if (auto r = h.aygitlar.surucu_guncelle(DONANIM_KIMLIGI, fmt::format("{}\\MttVDD.inf", SURUCU_KLASORU)); !r)
    return hata(ortak::Hata::sebepli("sürücü yüklenemedi", r.error()));
  // The monitor is left off until a session brings it up.
  return sanal_ekran_etkinlestir(h, false);
}

Sonuc<> surucu_kaldir(const Hizmetler& h) {
  auto a = aygit_bul(h);
  if (!a) return hata(a.error());
  if (*a) {
    // Only a failing lookup or device removal stops removal. Package deletion and folder removal
    // below report nothing.
    if (auto r = h.aygitlar.kaldir(**a); !r) return r;
  }
  std::vector<std::string> listele{"/enum-drivers"};
  // If pnputil cannot be run, no package is deleted. Each delete's result is ignored.
  if (auto liste = h.calistirici.calistir(h.programlar.pnputil, listele, false)) {
    for (auto& paket : silinecek_paketler(liste->cikti)) {
      std::vector<std::string> sil{"/delete-driver", paket, "/uninstall", "/force"};
      (void)h.calistirici.calistir(h.programlar.pnputil, sil, false);
    }
  }
  // The path is split into parent and last name, so the tree is removed as an entry of the parent
  // folder opened through the same helper.
  auto [ust, ad] = sistem::windows_yolu_ayir(SURUCU_KLASORU);
  if (auto klasor = h.ortam.windows_klasoru_ac(ust, false)) (void)ortak::klasorde_agaci_sil(klasor->fd(), std::string(ad));
  return {};
}

Sonuc<EkranBilgisi> sanal_ekrani_hazirla(const Hizmetler& h, std::uint32_t genislik, std::uint32_t yukseklik,
                                         std::uint32_t hz, ekran::Yerlesim yerlesim,
                                         std::optional<std::uint16_t> kayma) {
  auto onceki = ekranlari_listele(h.ekranlar);
  if (!onceki) return hata(onceki.error());
  std::vector<std::string> onceki_adlar;
  // The names present before enabling are what makes the virtual output recognisable as the new
  // one.
  for (auto& e : *onceki) onceki_adlar.push_back(e.ad);

  if (auto r = vdd_ayarlari_yaz(h, genislik, yukseklik, hz); !r) return hata(r.error());
  (void)sanal_ekran_etkinlestir(h, false);
  if (auto r = sanal_ekran_etkinlestir(h, true); !r) return hata(r.error());

  auto sonuc = belir_ve_yerles(h, genislik, yukseklik, hz, yerlesim, kayma, onceki_adlar);
  // A monitor left on after a failure keeps its output name, which the next bring-up would then
  // count as already there and never find.
  if (!sonuc) (void)sanal_ekran_etkinlestir(h, false);
  return sonuc;
}

}  // namespace ekranwin
