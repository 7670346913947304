#include "ekran/oturum_ortami.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"
#include "sistem/calistirici.hpp"

namespace ekran {

OturumOrtami OturumOrtami::yeni(std::string ad, std::shared_ptr<const Kimlik> kimlik, TaninanlarPtr taninanlar,
                                ortak::Gonderici<OnayIstegi> onay_gonderici,
                                ortak::Gonderici<OturumOlayi> olay_gonderici, std::uint32_t en_cok_kbit,
                                std::uint64_t piksel_butcesi, std::uint8_t en_cok_akis,
                                std::shared_ptr<std::atomic<bool>> eslesme_acik) {
  OturumOrtami o{
      .ad = std::move(ad),
      .kimlik = std::move(kimlik),
      .taninanlar = std::move(taninanlar),
      .onay_gonderici = std::move(onay_gonderici),
      .olay_gonderici = std::move(olay_gonderici),
      .en_cok_kbit = en_cok_kbit,
      .piksel_butcesi = piksel_butcesi,
      .en_cok_akis = en_cok_akis,
      .eslesme_acik = std::move(eslesme_acik),
      .baglantilar = std::make_shared<BagliOturumlar>(),
      .en_cok_tablet = std::make_shared<std::atomic<unsigned>>(1),
      // Its only receiver would be dropped at once: nobody listens until a session subscribes.
      .yayin = ortak::Yayin<HostMesaji>(YAYIN_KAPASITESI),
  };
  auto yer = indirme_yeri();
  o.indirme_klasoru = std::move(yer.klasor);
  o.indirme_ozel = yer.ozel;
  return o;
}

unsigned OturumOrtami::tablet_siniri() const {
  auto n = en_cok_tablet->load();
  return n == 0 ? 1 : n;
}

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> degisken_yolu(const char* ad) {
  const char* d = std::getenv(ad);
  if (!d || !*d || !ortak::utf8_gecerli(d)) return std::nullopt;
  return fs::path(d);
}

bool klasor_mu(const fs::path& yol) {
  std::error_code ec;
  return fs::is_directory(yol, ec);
}

// What the user's folder settings name as the download folder; none when they name none (the tool
// then answers the home folder) or it cannot be asked.
std::optional<fs::path> xdg_indirme_klasoru(const std::optional<fs::path>& ev) {
  sistem::SurecCalistirici calistirici;
  const std::string arguman = "DOWNLOAD";
  auto r = calistirici.calistir({"/usr/bin/xdg-user-dir", {}}, std::span(&arguman, 1), true);
  if (!r || r->cikis_kodu != 0) return std::nullopt;
  std::string_view cikti = r->cikti;
  while (!cikti.empty() && (cikti.back() == '\n' || cikti.back() == '\r')) cikti.remove_suffix(1);
  fs::path yol(cikti);
  // Compared with a trailing separator on both, so "/home/a/" and "/home/a" are one folder.
  if (cikti.empty() || !yol.is_absolute() || (ev && (yol / "").lexically_normal() == (*ev / "").lexically_normal()))
    return std::nullopt;
  return yol;
}

}  // namespace

IndirmeYeri indirme_yeri() {
  if (auto profil = degisken_yolu("USERPROFILE")) return {*profil / "Downloads", false};
  auto ev = degisken_yolu("HOME");
  // A home that is not an existing folder is no home: there would be nowhere to create Downloads.
  if (!ev || !ev->is_absolute() || !klasor_mu(*ev))
    return {ortak::gecici_klasor() / fmt::format("ravez-oduvavi-{}", ::geteuid()), true};
  // Missing folders are fine: the receiver creates them.
  if (auto xdg = xdg_indirme_klasoru(ev)) return {*xdg, false};
  return {*ev / "Downloads", false};
}

}  // namespace ekran
