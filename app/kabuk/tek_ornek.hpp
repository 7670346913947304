#pragma once
// One running copy per computer: a second start hands its request (open the add-device window, or
// the settings window) to the running copy over a loopback TCP connection and ends. The listening
// socket is the only sign of a running copy; nothing is answered. A request goes only to a listener
// of the program's own user, as the kernel reports it: another user's program on the port gets
// nothing.
#include <netinet/in.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ortak/hata.hpp"
#include "ortak/saat.hpp"
#include "ortak/tanimlayici.hpp"

namespace app {

inline constexpr std::uint16_t TEK_ORNEK_PORTU = 7183;
inline constexpr std::chrono::milliseconds TEK_ORNEK_BAGLANMA_SURESI{300};
inline constexpr std::chrono::milliseconds TEK_ORNEK_OKUMA_SURESI{1000};
inline constexpr std::size_t TEK_ORNEK_EN_COK = 32;
// How long the listener rests after a failed accept before it tries again.
inline constexpr std::chrono::milliseconds TEK_ORNEK_KABUL_ARASI{100};
// Connections read at once; a newer one drops the oldest.
inline constexpr std::size_t TEK_ORNEK_BAGLANTI_SINIRI = 32;
// Requests for one window that come within this time of the one before open it once.
inline constexpr std::chrono::milliseconds TEK_ORNEK_BIRLESTIRME{1000};

// "cihaz-ekle" when any argument (the program path too) is exactly "--cihaz-ekle", else "ayarlar".
std::string_view iletilecek_istek(const std::vector<std::string>& argumanlar);

// The window a received request asks for: "cihaz-ekle" when the bytes, read as UTF-8 (invalid
// sequences replaced) and trimmed of white space, are exactly that word; "ayarlar" for anything else.
std::string_view istenen_pencere(std::string_view alinan);

// Which requests open their window: one for the same window as another within `sure` before it
// does not (the time runs from the last request, opened or not).
class IstekBirlestirici {
 public:
  explicit IstekBirlestirici(std::chrono::milliseconds sure) : sure_(sure) {}
  bool acilir(std::string_view etiket, ortak::MonotonZaman simdi);

 private:
  std::chrono::milliseconds sure_;
  std::map<std::string, ortak::MonotonZaman, std::less<>> son_;  // by window label
};

// The user of the process listening on a local address; none when nothing listens there. Error:
// it cannot be asked.
using DinleyiciSahibi = std::function<ortak::Sonuc<std::optional<uid_t>>(const sockaddr_in&)>;

struct IletimAyari {
  std::uint16_t port = TEK_ORNEK_PORTU;
  uid_t kullanici = ::geteuid();  // the program's own user: the only one its request goes to
  DinleyiciSahibi sahibi;         // the kernel's socket diagnostics when none
};

// Client side, run by a starting process before anything else. When the listener on
// 127.0.0.1:`port` is a process of `kullanici`'s (a running copy), as the kernel reports it before
// and after connecting, connects within 300 ms, writes the request word and a line feed (a write
// error ends the writing silently) and gives true. Nothing listening (or a failure to connect) is
// false, silently. Error, with nothing written and, as far as can be told, no connection made: the
// listener is another user's program (the port is one for every user of the computer, so this
// user's copy cannot run beside it), or who holds it cannot be asked; the text names the port and
// the user.
ortak::Sonuc<bool> calisan_ornege_ilet(const std::vector<std::string>& argumanlar, const IletimAyari& ayar = {});

// The running copy's listener. Owns the listening socket and its thread; the destructor stops the
// thread and joins it (the program stops it when it quits).
//
// A local process can open connections and send nothing: the listener keeps the system's largest
// backlog, reads up to TEK_ORNEK_BAGLANTI_SINIRI connections at once, each with its own time limit
// (a newer connection drops the oldest, which opens nothing), so a real request is read at once
// whatever else waits.
class TekOrnekDinleyici {
 public:
  struct Ayar {
    std::uint16_t port = TEK_ORNEK_PORTU;
    std::chrono::milliseconds okuma_suresi = TEK_ORNEK_OKUMA_SURESI;
    // The rest after a failed accept; real time when not given.
    std::function<void(std::chrono::milliseconds)> uyu;
    // Requests for the window opened last within this time of the one before are merged into it.
    std::chrono::milliseconds birlestirme = TEK_ORNEK_BIRLESTIRME;
    const ortak::Saat* saat = &ortak::SistemSaati::ortak();  // when each request came
  };

  // Binds 127.0.0.1:`port` and starts the thread, which calls `ac` with the window label of each
  // request: the received bytes of one receive (at most 32, see istenen_pencere), or nothing when
  // the time limit passed first. A request for the same window as one within `birlestirme` before
  // it calls nothing. None when the port cannot be bound (held by a running copy or
  // another program): the process then runs without a listener, silently.
  static std::unique_ptr<TekOrnekDinleyici> baslat(std::function<void(std::string_view)> ac, Ayar ayar);
  static std::unique_ptr<TekOrnekDinleyici> baslat(std::function<void(std::string_view)> ac) {
    return baslat(std::move(ac), Ayar{});
  }

  ~TekOrnekDinleyici();
  TekOrnekDinleyici(const TekOrnekDinleyici&) = delete;
  TekOrnekDinleyici& operator=(const TekOrnekDinleyici&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  TekOrnekDinleyici(ortak::Tanimlayici fd, std::uint16_t port) : fd_(std::move(fd)), port_(port) {}
  void dongu(const std::function<void(std::string_view)>& ac, const Ayar& ayar);

  ortak::Tanimlayici fd_;
  std::uint16_t port_;
  std::atomic<bool> duruyor_{false};
  std::thread iplik_;
};

}  // namespace app
