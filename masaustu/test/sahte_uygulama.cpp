/*
 * Fakes the platform, file dialog and start-at-login entry around a real Uygulama. Each fake keeps
 * its state under its own mutex and records what it is asked. SahteUygulama builds the application
 * over the fakes and keeps raw pointers to them for the test. komut sends a command through
 * komut_al and waits on a promise for its answer.
 */
#include "masaustu/test/sahte_uygulama.hpp"

#include <chrono>
#include <future>

#include <fmt/format.h>

#include "ortak/json_yaz.hpp"

namespace masaustu::test {

void SahtePlatform::kaydet(std::string satir) {
  // The hook is copied under the lock and called after the lock is released, so a hook may call
  // kayitlar() or other locked members without deadlocking on the non-recursive mutex.
  std::function<void(const std::string&)> kanca;
  {
    std::lock_guard k(kilit_);
    kayitlar_.push_back(satir);
    kanca = kanca_;
  }
  if (kanca) kanca(satir);
}

void SahtePlatform::kaydedilince(std::function<void(const std::string&)> kanca) {
  std::lock_guard k(kilit_);
  kanca_ = std::move(kanca);
}

void SahtePlatform::pencere_degisti(PencereIslemi islem, const PencereDurumu& d) {
  // Gives e.g. "konum_ayarla menu 10,20" for a move that has a position and "boyut_ayarla menu
  // 380x600" for a resize; other operations give only the name and the label.
  std::string satir = fmt::format("{} {}", islem_adi(islem), d.ayar.etiket);
  if (islem == PencereIslemi::KonumAyarla && d.konum) satir += fmt::format(" {},{}", d.konum->x, d.konum->y);
  if (islem == PencereIslemi::BoyutAyarla) satir += fmt::format(" {}x{}", d.boyut.genislik, d.boyut.yukseklik);
  kaydet(std::move(satir));
}

// Events and tray changes are recorded without calling the hook.
void SahtePlatform::yay(std::string_view ad, const JsonDeger& veri) {
  std::lock_guard k(kilit_);
  kayitlar_.push_back(fmt::format("yay {} {}", ad, ortak::json::sikisik_metin(veri)));
  olaylar_.emplace_back(std::string(ad), veri);
}

void SahtePlatform::tepsi_degisti(const TepsiDurumu& d) {
  std::lock_guard k(kilit_);
  kayitlar_.push_back("tepsi");
  tepsi_ = d;
}

std::vector<Monitor> SahtePlatform::monitorler() {
  std::lock_guard k(kilit_);
  return monitorler_;
}

std::vector<std::string> SahtePlatform::kayitlar() const {
  std::lock_guard k(kilit_);
  return kayitlar_;
}

// The last tray state and the monitors are kept.
void SahtePlatform::temizle() {
  std::lock_guard k(kilit_);
  kayitlar_.clear();
  olaylar_.clear();
}

std::vector<std::pair<std::string, JsonDeger>> SahtePlatform::olaylar() const {
  std::lock_guard k(kilit_);
  return olaylar_;
}

std::optional<TepsiDurumu> SahtePlatform::son_tepsi() const {
  std::lock_guard k(kilit_);
  return tepsi_;
}

void SahtePlatform::monitor_ekle(Monitor m) {
  std::lock_guard k(kilit_);
  monitorler_.push_back(m);
}

void SahteDosyaSecici::sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc) {
  std::lock_guard k(kilit_);
  basliklar_.push_back(std::move(baslik));
  bekleyenler_.push_back(std::move(sonuc));
}

std::vector<std::string> SahteDosyaSecici::basliklar() const {
  std::lock_guard k(kilit_);
  return basliklar_;
}

bool SahteDosyaSecici::yanitla(DosyaSecimi secim) {
  std::function<void(DosyaSecimi)> f;
  {
    std::lock_guard k(kilit_);
    if (bekleyenler_.empty()) return false;
    // The oldest callback is taken out under the lock and run after it is released, so the
    // callback may itself open a new request.
    f = std::move(bekleyenler_.front());
    bekleyenler_.pop_front();
  }
  f(std::move(secim));
  return true;
}

ortak::Sonuc<bool> SahteOturumAcilisi::etkin_mi() {
  std::lock_guard k(kilit_);
  // While an error is set, each operation fails with it and leaves etkin_ unchanged.
  if (hata_) return ortak::hata(*hata_);
  return etkin_;
}

ortak::Sonuc<> SahteOturumAcilisi::etkinlestir() {
  std::lock_guard k(kilit_);
  if (hata_) return ortak::hata(*hata_);
  etkin_ = true;
  return {};
}

ortak::Sonuc<> SahteOturumAcilisi::kapat() {
  std::lock_guard k(kilit_);
  if (hata_) return ortak::hata(*hata_);
  etkin_ = false;
  return {};
}

void SahteOturumAcilisi::hata_ver(std::optional<std::string> mesaj) {
  std::lock_guard k(kilit_);
  hata_ = std::move(mesaj);
}

SahteUygulama::SahteUygulama(UygulamaKurulumu kurulum, PlatformSarici sar) {
  UygulamaAltyapisi a;
  auto p = std::make_unique<SahtePlatform>();
  auto d = std::make_unique<SahteDosyaSecici>();
  auto o = std::make_unique<SahteOturumAcilisi>();
  // Raw pointers are taken before ownership moves into the infrastructure; platform still points
  // at the recording platform when sar wraps it.
  platform = p.get();
  dosya_secici = d.get();
  oturum_acilisi = o.get();
  a.platform = sar ? sar(std::move(p)) : std::move(p);
  a.dosya_secici = std::move(d);
  a.oturum_acilisi = std::move(o);
  // Captures the shared pointers rather than this, so the restarter reaches the counter and the
  // error through objects it shares with the SahteUygulama.
  a.yeniden_baslatici = [n = yeniden_baslatmalar_, h = yeniden_baslatma_hatasi_]() -> ortak::Sonuc<> {
    ++*n;
    if (auto m = h->kopya()) return ortak::hata(*m);
    return {};
  };
  uygulama = Uygulama::yeni(std::move(kurulum), std::move(a));
}

ortak::Sonuc<JsonDeger> SahteUygulama::komut(std::string etiket, std::string komut, std::string_view args_json) {
  // Malformed JSON returns its parse error without reaching the application.
  auto args = ortak::json::ayristir(args_json);
  if (!args) return ortak::hata(args.error());
  // The promise is shared with the answer callback, so an answer that arrives after the
  // five-second wait has given up still sets a live promise.
  auto vaat = std::make_shared<std::promise<ortak::Sonuc<JsonDeger>>>();
  auto gelecek = vaat->get_future();
  uygulama->komut_al(Cagri{std::move(komut), std::move(*args), std::move(etiket),
                           Yanit([vaat](ortak::Sonuc<JsonDeger> s) { vaat->set_value(std::move(s)); })});
  if (gelecek.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    return ortak::hata("yanıt gelmedi");
  return gelecek.get();
}

}  // namespace masaustu::test
