#pragma once
// The application object of the desktop framework: windows by label, events to every page, work
// posted to the main thread, the tray, the file dialog, start at login, exit and restart. The shell
// holds it through a shared handle and may use it from any thread.
//
// Ownership: the object owns the platform, the file dialog, the start-at-login entry, the window
// registry and the tray. `calistir` runs on the main thread until an exit or a restart.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "masaustu/ana_dongu.hpp"
#include "masaustu/komut.hpp"
#include "masaustu/pencere_kaydi.hpp"
#include "masaustu/platform.hpp"
#include "masaustu/tepsi.hpp"
#include "ortak/kilitli.hpp"
#include "sistem/oturum_acilisi.hpp"

namespace masaustu {

// An exit was asked for: with a code by `cik`, without one when the last window went away. The
// handler may prevent it.
struct CikisIstegi {
  std::optional<int> kod;
  bool engellendi = false;
  void engelle() { engellendi = true; }
};
// The loop is ending (exit or restart): the last moment to save. On a restart the process is replaced
// next; should that fail, the loop goes on (YenidenBaslamadi).
struct Cikiyor {
  bool yeniden_baslatma = false;
};
// After an exit's Cikiyor, once the pages were told to close and the platform has ended for good:
// what it started has ended and what it made is gone. The loop ends next.
struct Kapandi {};
// The replacement of the process failed after Cikiyor and the pages were told to close; the loop
// goes on. `pencereler`: the labels of the windows there were at that moment, in the registry's order.
struct YenidenBaslamadi {
  ortak::Hata hata;
  std::vector<std::string> pencereler;
};
using CalismaOlayi = std::variant<CikisIstegi, Cikiyor, Kapandi, YenidenBaslamadi>;

class Uygulama;
using UygulamaTutamaci = std::shared_ptr<Uygulama>;

// What the shell registers; every handler runs on the main thread except the command handler,
// which runs on the thread that received the call (it must not block it: start a task).
struct UygulamaKurulumu {
  KomutIsleyici komutlar;
  std::function<void(Uygulama&, const Pencere&, const PencereOlayi&)> pencere_olayi;
  // Run once when the loop is ready, before any posted work.
  std::function<ortak::Sonuc<>(Uygulama&)> hazirla;
  std::function<void(Uygulama&, CalismaOlayi&)> calisma_olayi;
};

// The facilities below the interface.
struct UygulamaAltyapisi {
  std::unique_ptr<Platform> platform;
  std::unique_ptr<DosyaSecici> dosya_secici;
  std::unique_ptr<sistem::OturumAcilisi> oturum_acilisi;
  // Replaces the process with a new run of the program; returns only when that failed (fakes
  // return success in its place).
  std::function<ortak::Sonuc<>()> yeniden_baslatici;
};

class Uygulama : public std::enable_shared_from_this<Uygulama> {
 public:
  static UygulamaTutamaci yeni(UygulamaKurulumu kurulum, UygulamaAltyapisi altyapi);
  ~Uygulama();
  Uygulama(const Uygulama&) = delete;
  Uygulama& operator=(const Uygulama&) = delete;

  // On the main thread: runs `hazirla`, then the loop until an exit or a restart; returns the exit
  // code, or the error of `hazirla` (then nothing else runs). After a restart was asked for, the
  // process is replaced; should that fail, its error is returned.
  ortak::Sonuc<int> calistir();

  // --- windows ---
  std::optional<Pencere> pencere(std::string_view etiket);
  ortak::Sonuc<Pencere> pencere_olustur(PencereAyari ayar);
  // The display that contains the physical point, if any.
  std::optional<Monitor> monitor_bul(double x, double y);

  // --- events and the main thread ---
  void yay(std::string_view ad, const JsonDeger& veri);
  // Runs `is` on the main thread, inline when called there. Error once the loop has ended.
  ortak::Sonuc<> ana_iplikte(std::function<void()> is);

  // --- exit and restart (any thread; the work happens on the main thread) ---
  void cik(int kod);
  // The exiting hook runs, every page is told to close, then the process is replaced. Should the
  // replacement fail, the run event YenidenBaslamadi follows, the loop goes on and `sonuc` gets the
  // error on the main thread (without `sonuc` the loop ends and `calistir` returns the error); a
  // replacement that returns (a fake's) reports success before the loop ends. Once the loop has
  // ended `sonuc` gets an error at once.
  void yeniden_baslat(std::function<void(ortak::Sonuc<>)> sonuc = {});

  // --- tray, file dialog, start at login ---
  ortak::Sonuc<Tepsi> tepsi_olustur(TepsiAyari ayar);
  std::optional<Tepsi> tepsi(std::string_view id);
  void dosyalari_sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc);
  sistem::OturumAcilisi& oturum_acilisi();

  // --- what the platform delivers ---
  // A command from a page; the handler or the framework answers it.
  void komut_al(Cagri cagri);
  // A tray event or a menu selection; the handlers run on the main thread.
  void tepsi_olayi(const TepsiOlayi& olay);
  void menu_olayi(std::string oge_id);
  PencereKaydi& pencereler() { return *kayit_; }
  Platform& platform() { return *altyapi_.platform; }
  AnaDongu& dongu() { return dongu_; }

  // Ends the last window's exit request and the restart flow; public for the fake's tests.
  void cikis_iste(std::optional<int> kod);

 private:
  Uygulama(UygulamaKurulumu kurulum, UygulamaAltyapisi altyapi);
  void bitir(int kod);
  void yeniden_baslat_ana(const std::function<void(ortak::Sonuc<>)>& sonuc);

  UygulamaKurulumu kurulum_;
  UygulamaAltyapisi altyapi_;
  AnaDongu dongu_;
  std::shared_ptr<PencereKaydi> kayit_;
  ortak::Kilitli<std::shared_ptr<TepsiModeli>> tepsi_;
  bool bitiyor_ = false;  // main thread only
  std::optional<ortak::Hata> yeniden_hatasi_;  // main thread only
};

}  // namespace masaustu
