#pragma once
// What the shell's parts share for the life of the application: the host, the runtime that its
// tasks and the commands run on, the services the commands call, and the shell's small states
// (the tray entries that change, the instants the tray panel last hid itself and the set-up step
// opened a window).
//
// Built once by `calistir` before the application exists; reached from the main thread (set-up,
// tray and window events), from command tasks and from the host's threads.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/any_io_executor.hpp>

#include "app/host/host.hpp"
#include "app/host/platform.hpp"
#include "app/kabuk/guncelleyici.hpp"
#include "app/kabuk/tek_ornek.hpp"
#include "masaustu/uygulama.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/saat.hpp"
#include "sistem/acici.hpp"

namespace app {

// The two tray-menu entries whose text and enabled state follow the status.
struct TepsiOgeleri {
  masaustu::MenuOgesi durum;
  masaustu::MenuOgesi kes;
};

struct Kabuk {
  std::shared_ptr<Host> host;
  // Set once the application is built; the commands and the host's notifiers reach it through here.
  std::weak_ptr<masaustu::Uygulama> uygulama;
  asio::any_io_executor yurutucu;
  std::shared_ptr<Guncelleyici> guncelleyici = std::make_shared<GuncellemeYok>();
  std::shared_ptr<sistem::Acici> acici = std::make_shared<sistem::XdgAcici>();
  std::shared_ptr<ZamanlanmisGorevler> gorevler;
  // Built by giris_kur once the application (and its start-at-login entry) exists, before the
  // set-up step runs; never replaced.
  std::unique_ptr<GiristeBaslat> giris;
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();
  // The wait of a new window's fallback show; it runs on that window's own thread.
  std::function<void(std::chrono::nanoseconds)> uyu = [](std::chrono::nanoseconds s) {
    std::this_thread::sleep_for(s);
  };
  // The process arguments, the program path first.
  std::vector<std::string> argumanlar;
  // The single-instance listener's settings (the set-up step's third step); none: no listener.
  std::optional<TekOrnekDinleyici::Ayar> tek_ornek_ayari;

  // When the tray panel last hid itself on losing the focus.
  ortak::Kilitli<std::optional<ortak::MonotonZaman>> menu_son_gizlenme;
  // The tray icon's rectangle of the click that last showed the panel: a shown panel whose page
  // changes its height is placed again beside it.
  ortak::Kilitli<std::optional<masaustu::SimgeDikdortgeni>> son_simge;
  // When the set-up step opened a window by itself (the start window, what's new); none if it did not.
  ortak::Kilitli<std::optional<ortak::MonotonZaman>> kendiliginden_acilis;
  // Set by the tray set-up; none until then (and when it failed).
  ortak::Kilitli<std::optional<TepsiOgeleri>> tepsi_ogeleri;

  // The listener the set-up step started; none without one or when the port was taken. Only the
  // main thread touches it.
  std::unique_ptr<TekOrnekDinleyici> tek_ornek;
  // A restart after an update failed and the program went on: the tray's status line says so.
  std::atomic<bool> yeniden_baslatilamadi{false};

  void giris_kur(masaustu::Uygulama& uygulama) {
    giris = std::make_unique<GiristeBaslat>(*gorevler, uygulama.oturum_acilisi());
  }
};

// The scheduled tasks of a machine that has none: start at login is the desktop's own entry.
class GorevsizMakine final : public ZamanlanmisGorevler {
 public:
  bool yonetici_gorevi_var_mi() override { return false; }
  bool giris_gorevi_etkin_mi() override { return false; }
  ortak::Sonuc<> giris_gorevi_ayarla(bool) override { return ortak::hata("görev yok"); }
};

}  // namespace app
