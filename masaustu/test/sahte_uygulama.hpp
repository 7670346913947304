#pragma once
// The in-process fake of the desktop framework: the real application object over a platform, a
// file dialog and a start-at-login entry that record every call and answer what the test says.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "masaustu/uygulama.hpp"
#include "ortak/kilitli.hpp"

namespace masaustu::test {

// Records each change as one line: "olustur ayarlar", "goster menu", "konum_ayarla menu 10,20",
// "boyut_ayarla menu 380x600", "yay durum {...}", "tepsi", "cikiyor", "sonlandir".
class SahtePlatform final : public Platform {
 public:
  void baglan(Uygulama& uygulama) override { uygulama_ = &uygulama; }
  void pencere_degisti(PencereIslemi islem, const PencereDurumu& durum) override;
  void yay(std::string_view ad, const JsonDeger& veri) override;
  void tepsi_degisti(const TepsiDurumu& durum) override;
  std::vector<Monitor> monitorler() override;
  void cikiyor() override { kaydet("cikiyor"); }
  void sonlandir() override { kaydet("sonlandir"); }

  std::vector<std::string> kayitlar() const;
  // Called with each window change, "cikiyor" and "sonlandir" as it is recorded, on the thread that made it: what
  // else holds at that moment.
  void kaydedilince(std::function<void(const std::string&)> kanca);
  void temizle();
  // The events sent to the pages, in order.
  std::vector<std::pair<std::string, JsonDeger>> olaylar() const;
  std::optional<TepsiDurumu> son_tepsi() const;
  void monitor_ekle(Monitor m);

 private:
  void kaydet(std::string satir);
  Uygulama* uygulama_ = nullptr;
  mutable std::mutex kilit_;
  std::vector<std::string> kayitlar_;
  std::vector<std::pair<std::string, JsonDeger>> olaylar_;
  std::optional<TepsiDurumu> tepsi_;
  std::vector<Monitor> monitorler_;
  std::function<void(const std::string&)> kanca_;
};

// Keeps each request until the test answers it.
class SahteDosyaSecici final : public DosyaSecici {
 public:
  void sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc) override;
  std::vector<std::string> basliklar() const;
  // Answers the oldest open request; false when none is open.
  bool yanitla(DosyaSecimi secim);

 private:
  mutable std::mutex kilit_;
  std::vector<std::string> basliklar_;
  std::deque<std::function<void(DosyaSecimi)>> bekleyenler_;
};

class SahteOturumAcilisi final : public sistem::OturumAcilisi {
 public:
  ortak::Sonuc<bool> etkin_mi() override;
  ortak::Sonuc<> etkinlestir() override;
  ortak::Sonuc<> kapat() override;
  // Every operation fails with this text while set.
  void hata_ver(std::optional<std::string> mesaj);

 private:
  std::mutex kilit_;
  bool etkin_ = false;
  std::optional<std::string> hata_;
};

class SahteUygulama {
 public:
  // `sar`: puts a platform around the recording one (a tray back end under test).
  using PlatformSarici = std::function<std::unique_ptr<Platform>(std::unique_ptr<Platform>)>;
  explicit SahteUygulama(UygulamaKurulumu kurulum = {}, PlatformSarici sar = {});

  Uygulama& operator*() { return *uygulama; }
  Uygulama* operator->() { return uygulama.get(); }

  // Runs the work posted to the main thread so far, on the calling thread.
  std::size_t isle() { return uygulama->dongu().bekleyenleri_calistir(); }
  // A page of the window `etiket` invokes a command; waits up to five seconds for the answer.
  ortak::Sonuc<JsonDeger> komut(std::string etiket, std::string komut, std::string_view args_json = "{}");

  int yeniden_baslatmalar() const { return *yeniden_baslatmalar_; }
  // Every restart from now on fails with this text (none: restarts succeed).
  void yeniden_baslatma_hatasi(std::optional<std::string> mesaj) {
    yeniden_baslatma_hatasi_->ile([&](auto& m) { m = std::move(mesaj); });
  }

  SahtePlatform* platform;
  SahteDosyaSecici* dosya_secici;
  SahteOturumAcilisi* oturum_acilisi;
  UygulamaTutamaci uygulama;

 private:
  std::shared_ptr<int> yeniden_baslatmalar_ = std::make_shared<int>(0);
  std::shared_ptr<ortak::Kilitli<std::optional<std::string>>> yeniden_baslatma_hatasi_ =
      std::make_shared<ortak::Kilitli<std::optional<std::string>>>();
};

}  // namespace masaustu::test
