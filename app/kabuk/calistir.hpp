#pragma once
// The application run: the host built from its files, the handlers registered with the desktop
// framework, the application context built on its own thread, and the main thread handed to the
// framework's loop. The set-up step, the run and window events, and the host's two notifiers.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/host.hpp"
#include "app/kabuk/kabuk.hpp"
#include "masaustu/guncelleyici.hpp"
#include "masaustu/uygulama.hpp"
#include "masaustu/yapilandirma.hpp"

namespace app {

// Builds the application over the framework's platform from the handlers and the context.
using UygulamaKurucu = std::function<ortak::Sonuc<masaustu::UygulamaTutamaci>(masaustu::UygulamaKurulumu,
                                                                             const masaustu::UygulamaBaglami&)>;

struct CalistirAyari {
  std::vector<std::string> argumanlar;  // the program path first
  HostAyari host;
  UygulamaKurucu uygulama_kur;
  std::shared_ptr<Guncelleyici> guncelleyici = std::make_shared<GuncellemeYok>();
  // When given, replaces `guncelleyici`: the update check over the framework's updater that this
  // makes from the application context.
  std::function<ortak::Sonuc<std::shared_ptr<masaustu::Guncelleyici>>(const masaustu::UygulamaBaglami&)>
      guncelleme_kaynagi;
  std::shared_ptr<sistem::Acici> acici = std::make_shared<sistem::XdgAcici>();
  std::shared_ptr<ZamanlanmisGorevler> gorevler = std::make_shared<GorevsizMakine>();
  // The wait of a new window's fallback show; real time when not given.
  std::function<void(std::chrono::nanoseconds)> uyu;
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();
  std::optional<TekOrnekDinleyici::Ayar> tek_ornek;  // none: no single-instance listener
  std::size_t is_parcaciklari = 4;  // threads of the runtime
  // At quit, the longest wait for the frame threads of the sessions that ended to end and their
  // sources to be released (a picture being encoded, an encoder closing its stream, a virtual
  // display going off).
  std::chrono::nanoseconds kaynak_beklemesi = std::chrono::seconds(10);
  // Called when that wait is over and a frame thread or a release still runs: it may still call
  // into the process's static objects, so the process must end without destroying them.
  std::function<void()> kaynaklar_surerken;
  // Called on the main thread once the set-up step has run.
  std::function<void(const std::shared_ptr<Kabuk>&)> kuruldu;
  // Called on the main thread once the application exists, before the set-up step: the set-up step
  // starts the browser, which a quit from then on must end.
  std::function<void(const std::shared_ptr<Kabuk>&)> baslarken;
  // Tells a desktop user, beside the line on standard error, why the start failed (the cause); none:
  // standard error alone.
  std::function<void(const std::string&)> baslatilamadi;
};

// Runs the application until an exit or a restart; returns the exit code: 0 from the tray's quit
// entry or `cik`, 101 when the application or its set-up step cannot be built (one line on
// standard error, and `baslatilamadi`). A context that cannot be built ends the process with 101 on
// its own, the same way. Returns once the ended sessions' frame threads have ended and their
// sources are released, or `kaynak_beklemesi` has passed.
int calistir(CalistirAyari ayar);

// The handlers the framework runs: the command dispatcher, the window events, the set-up step and
// the run events.
masaustu::UygulamaKurulumu kabuk_kurulumu(const std::shared_ptr<Kabuk>& kabuk,
                                          std::function<void(const std::shared_ptr<Kabuk>&)> kuruldu = {});

// The set-up step: tray, single-instance listener, hidden tray panel, host start, start window,
// what's new, update loop, first status. Error: the tray could not be built.
ortak::Sonuc<> hazirla(const std::shared_ptr<Kabuk>& kabuk, masaustu::Uygulama& uygulama);
// What the single-instance listener calls with a request's window label: opens that window on the
// main thread. Holds the shell and the application weakly.
std::function<void(std::string_view)> tek_ornek_acici(const std::shared_ptr<Kabuk>& kabuk,
                                                     masaustu::Uygulama& uygulama);
// At quit: stops the single-instance listener and the host and saves the live sessions' usage before
// the windows are told to close; lets the data folder go once the platform has ended what it
// started there (Kapandi). Before a restart: saves the usage and keeps the rows and the data folder.
// After a failed restart: yeniden_baslamadi. Keeps the program in the tray when the last window
// closes.
void calisma_olayi(Kabuk& kabuk, masaustu::CalismaOlayi& olay);
// The program goes on after a failed restart: the windows that were there (`pencereler`, labels) are
// made anew in their first state, and the tray's status line says the restart failed from the next
// status push on (the update that asked for the restart pushes its failure at once).
void yeniden_baslamadi(Kabuk& kabuk, const std::vector<std::string>& pencereler);
// The tray panel hides when it loses the focus; closing the add-device window ends pairing.
void pencere_olayi(Kabuk& kabuk, masaustu::Uygulama& uygulama, const masaustu::Pencere& pencere,
                   const masaustu::PencereOlayi& olay);

bool cihaz_ekle_istendi(const std::vector<std::string>& argumanlar);
bool ayarlar_istendi(const std::vector<std::string>& argumanlar);

// The host's notifiers; any thread, any number of times, nothing once the application is gone.
std::function<void()> durum_bildirici(const std::shared_ptr<Kabuk>& kabuk);
std::function<void()> cihaz_ekle_acici(const std::shared_ptr<Kabuk>& kabuk);

}  // namespace app
