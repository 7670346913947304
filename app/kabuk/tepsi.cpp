/*
 * Builds the tray icon and its menu, routes icon clicks and menu choices, and turns each status
 * snapshot into the tray's status line, disconnect entry, image and tooltip. tepsi_kur must
 * succeed before updates can reach the tray. durum_yay sends the snapshot to the pages on the
 * calling thread and passes copies of its parts to tepsi_guncelle on the main thread. The text
 * builders depend only on the parts they are given.
 */
#include "app/kabuk/tepsi.hpp"

#include <fmt/format.h>

#include "app/kabuk/pencereler.hpp"
#include "app/kabuk/tepsi_simgesi.hpp"
#include "ortak/json_bicim.hpp"

namespace app {

using masaustu::MenuOgesiAyari;

namespace {

constexpr std::string_view URUN = "Ravez Oduvavi";
constexpr std::string_view KES = "kes";
constexpr std::string_view CIK = "cik";

// Joins the names in list order with ", ", so an empty list gives an empty string.
std::string adlar(const std::vector<BagliCihaz>& baglilar) {
  std::string s;
  for (auto& b : baglilar) {
    if (!s.empty()) s += ", ";
    s += b.ad;
  }
  return s;
}

}  // namespace

// The ids are also what menu_secildi compares against. The first two entries start disabled and
// are the ones tepsi_guncelle rewrites later.
std::vector<MenuOgesiAyari> tepsi_menusu() {
  return {
      {.id = std::string(DURUM_OLAYI), .metin = "Bağlı cihaz yok", .etkin = false},
      {.id = std::string(KES), .metin = "Bağlantıyı Kes", .etkin = false},
      {.ayirici = true},
      {.id = std::string(CIHAZ_EKLE_ETIKETI), .metin = "Cihaz Ekle…"},
      {.id = std::string(AYARLAR_ETIKETI), .metin = "Ayarlar…", .hizlandirici = "CmdOrCtrl+,"},
      {.ayirici = true},
      {.id = std::string(CIK), .metin = "Ravez Oduvavi’den Çık", .hizlandirici = "CmdOrCtrl+Q"},
  };
}

ortak::Sonuc<> tepsi_kur(Kabuk& kabuk, masaustu::Uygulama& uygulama) {
  auto menu = masaustu::Menu::yeni(tepsi_menusu());
  if (!menu) return ortak::hata(menu.error());
  // Both handles point into the same menu and are picked by id. They are stored before the image
  // and the icon are built, so they stay set even if a later step fails.
  kabuk.tepsi_ogeleri.ile([&](std::optional<TepsiOgeleri>& o) {
    o = TepsiOgeleri{{*menu, std::string(DURUM_OLAYI)}, {*menu, std::string(KES)}};
  });
  auto simge = tepsi_simgesi(false);
  if (!simge) return ortak::hata(simge.error());
  masaustu::TepsiAyari ayar;
  ayar.id = std::string(TEPSI_KIMLIGI);
  ayar.simge = std::move(*simge);
  ayar.sablon = true;
  ayar.ipucu = std::string(URUN);
  ayar.menu = *menu;
  ayar.sol_tikta_menu = false;
  // Both callbacks hold the shell by reference, so the shell must outlive the tray.
  ayar.menu_secildi = [&kabuk](masaustu::Uygulama& u, const std::string& id) { menu_secildi(kabuk, u, id); };
  ayar.tiklandi = [&kabuk](masaustu::Uygulama& u, const masaustu::TepsiOlayi& o) { tepsi_tiklandi(kabuk, u, o); };
  auto tepsi = uygulama.tepsi_olustur(std::move(ayar));
  if (!tepsi) return ortak::hata(tepsi.error());
  return {};
}

void tepsi_tiklandi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::TepsiOlayi& olay) {
  using masaustu::TepsiOlayi;
  // Only a completed left click gets through. Presses, other buttons, double clicks and hover
  // events are dropped.
  if (olay.tur != TepsiOlayi::Tur::Tik || olay.dugme != masaustu::FareDugmesi::Sol ||
      olay.durum != masaustu::DugmeDurumu::Birakildi)
    return;
  menu_goster(kabuk, uygulama, olay.dikdortgen);
}

void menu_secildi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const std::string& id) {
  if (id == CIHAZ_EKLE_ETIKETI || id == AYARLAR_ETIKETI)
    pencere_ac(kabuk, uygulama, id);
  else if (id == KES)
    kabuk.host->baglantiyi_kes(std::nullopt);  // the sessions' ends push the status
  else if (id == CIK)
    uygulama.cik(0);
}

Durum durum_al(const Kabuk& kabuk) {
  bool giris = kabuk.giris && kabuk.giris->acik_mi();
  return kabuk.host->durum(giris);
}

void durum_yay(const Kabuk& kabuk, masaustu::Uygulama& uygulama) {
  auto durum = durum_al(kabuk);
  // The whole snapshot is serialised here, before the lambda below moves its fields out.
  uygulama.yay(DURUM_OLAYI, ortak::json::yaz(durum));
  std::optional<std::string> yeni_surum = durum.guncelleme.surum;
  (void)uygulama.ana_iplikte([&kabuk, &uygulama, baglilar = std::move(durum.baglilar), bagli = std::move(durum.bagli),
                              hata = std::move(durum.hata), yeni_surum = std::move(yeni_surum)] {
    tepsi_guncelle(kabuk, uygulama, baglilar, bagli, hata, yeni_surum);
  });
}

void tepsi_guncelle(const Kabuk& kabuk, masaustu::Uygulama& uygulama, const std::vector<BagliCihaz>& baglilar,
                    const std::optional<BagliCihaz>& bagli, const std::optional<std::string>& hata,
                    const std::optional<std::string>& yeni_surum) {
  // Both lookups find nothing before tepsi_kur has run, and the pages have still been told.
  // Failures of the setters are ignored.
  if (auto ogeler = kabuk.tepsi_ogeleri.kopya()) {
    (void)ogeler->durum.metin_ayarla(durum_satiri(baglilar, bagli, hata, kabuk.yeniden_baslatilamadi.load()));
    (void)ogeler->kes.etkin_ayarla(bagli.has_value());
  }
  if (auto tepsi = uygulama.tepsi(TEPSI_KIMLIGI)) {
    // If the image fails to decode, the old icon stays but the tooltip still changes.
    if (auto simge = tepsi_simgesi(bagli.has_value())) tepsi->simge_ayarla(std::move(*simge));
    tepsi->ipucu_ayarla(ipucu_metni(baglilar, bagli, yeni_surum));
  }
}

std::string durum_satiri(const std::vector<BagliCihaz>& baglilar, const std::optional<BagliCihaz>& bagli,
                         const std::optional<std::string>& hata, bool yeniden_baslatilamadi) {
  // The checks run in priority order, and a start error loses to a connected device. For example,
  // Galaxy Tab at 2560×1600, 120 Hz with an error still shows "Galaxy Tab bağlı · 2560 × 1600, 120
  // Hz".
  if (yeniden_baslatilamadi) return "Yeniden başlatılamadı: Ayarlar'a bakın";
  if (baglilar.size() > 1) return fmt::format("{} cihaz bağlı: {}", baglilar.size(), adlar(baglilar));
  if (bagli) return fmt::format("{} bağlı · {} × {}, {} Hz", bagli->ad, bagli->genislik, bagli->yukseklik, bagli->hz);
  if (hata) return "Başlatılamadı: Ayarlar'a bakın";
  return "Bağlı cihaz yok";
}

std::string ipucu_metni(const std::vector<BagliCihaz>& baglilar, const std::optional<BagliCihaz>& bagli,
                        const std::optional<std::string>& yeni_surum) {
  // While connected, the tooltip names every device in baglilar and hides any update notice.
  if (bagli) return fmt::format("{}: {} bağlı", URUN, adlar(baglilar));
  if (yeni_surum) return fmt::format("{}: yeni sürüm var", URUN);
  return std::string(URUN);
}

}  // namespace app
