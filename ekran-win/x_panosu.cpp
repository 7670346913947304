#include "ekran-win/x_panosu.hpp"

#include <pthread.h>

#include <system_error>

#include "ekran-win/png.hpp"
#include "ekran-win/x_pano_dongusu.hpp"

namespace ekranwin {

namespace {

// How much longer than its own limit the caller waits for the thread: the thread ends every read
// and write by itself, this only keeps a caller from hanging on a server that stopped answering.
constexpr std::chrono::seconds EK_BEKLEME{2};

xpano::PaylasilanBaytlar baytlar(std::string_view s) {
  return std::make_shared<const xpano::Baytlar>(s.begin(), s.end());
}

}  // namespace

XPanosu::XPanosu(XPanoAyari ayar) : ayar_(std::move(ayar)), ortak_(std::make_shared<xpano::Ortak>()) {
  if (ortak_->uyandirma < 0) {
    ortak_->bitir();
    return;
  }
  // The first connection is made here, so the clipboard answers as soon as it is made.
  auto d = xpano::Dongu::kur(ayar_, ortak_);
  std::unique_ptr<xpano::Dongu> ilk = d ? std::move(*d) : nullptr;
  ortak_->bagli = ilk != nullptr;
  try {
    is_ = std::thread([a = ayar_, o = ortak_, ilk = std::move(ilk)]() mutable { xpano::surdur(a, o, std::move(ilk)); });
    pthread_setname_np(is_.native_handle(), "pano-x");
  } catch (const std::system_error&) {
    ortak_->bagli = false;
    ortak_->bitir();
  }
}

std::chrono::milliseconds XPanosu::yazma_bekleme() const {
  // A read of another thread may be in progress in front of the write.
  return ayar_.okuma_suresi + ayar_.cevap_suresi + EK_BEKLEME;
}

void XPanosu::birak() { ortak_->durdur(); }

XPanosu::~XPanosu() {
  ortak_->durdur();
  if (is_.joinable()) is_.join();
}

bool XPanosu::bagli() const { return ortak_->bagli.load(); }

std::uint32_t XPanosu::sira() const { return ortak_->sira.load(); }

std::shared_ptr<const xpano::Okunan> XPanosu::oku() const {
  if (son_okunan_ && son_okunan_->sira == ortak_->sira.load()) return son_okunan_;
  std::promise<xpano::Okunan> p;
  auto f = p.get_future();
  ortak_->gonder(xpano::OkumaIstegi{std::move(p)});
  if (f.wait_for(ayar_.okuma_suresi + EK_BEKLEME) != std::future_status::ready) return nullptr;
  son_okunan_ = std::make_shared<const xpano::Okunan>(f.get());
  return son_okunan_;
}

std::optional<std::string> XPanosu::metin_oku() const {
  std::lock_guard k(okuma_kilidi_);
  auto o = oku();
  return o ? o->metin : std::nullopt;
}

std::shared_ptr<const xpano::Okunan> XPanosu::tutmadan_oku() const {
  std::lock_guard k(okuma_kilidi_);
  auto o = oku();
  // The PNG is not kept once handed out: an image may be large.
  son_okunan_.reset();
  return o;
}

namespace {

// The image the read found, or why an offered one was not read or decoded.
sistem::PanoIcerigi gorsele_coz(const xpano::Okunan& o) {
  if (!o.png) return {.hata = o.hata};
  auto g = png_coz(*o.png, PNG_COZUM_SINIRI);
  if (!g) return {.hata = g.error().mesaj};
  return {.gorsel = std::move(*g)};
}

}  // namespace

std::optional<sistem::RgbaGorsel> XPanosu::gorsel_oku() const {
  auto o = tutmadan_oku();
  return o ? gorsele_coz(*o).gorsel : std::nullopt;
}

sistem::PanoIcerigi XPanosu::icerik_oku() const {
  auto o = tutmadan_oku();
  if (!o) return {.yetismedi = true};
  if (o->metin) return {.metin = o->metin};
  return gorsele_coz(*o);
}

bool XPanosu::metin_yaz(std::string_view metin) {
  xpano::YazmaIstegi y;
  y.oge.metin = baytlar(metin);
  if (auto l = xpano::latin1_yaz(metin)) y.oge.latin1 = baytlar(*l);
  auto f = y.sonuc.get_future();
  ortak_->gonder(std::move(y));
  return f.wait_for(yazma_bekleme()) == std::future_status::ready && f.get();
}

bool XPanosu::gorsel_yaz(const sistem::RgbaGorsel& gorsel) {
  auto png = png_kodla(gorsel);
  if (!png) return false;
  xpano::YazmaIstegi y;
  y.oge.png = std::make_shared<const xpano::Baytlar>(std::move(*png));
  auto f = y.sonuc.get_future();
  ortak_->gonder(std::move(y));
  return f.wait_for(yazma_bekleme()) == std::future_status::ready && f.get();
}

}  // namespace ekranwin
