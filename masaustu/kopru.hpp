#pragma once
// The loopback web bridge: the platform of the framework on this build. An HTTP server on
// 127.0.0.1 and on an address of 127.0.0.0/8 drawn at start serves the embedded pages, takes the
// pages' commands and framework operations, and carries answers and events to each page on one
// ordered stream (docs/sayfa-koprusu.md). Windows are browser windows that follow the registry.
//
// Threads: one accepting thread (the listening sockets), the HTTP server's one polling thread
// (every connection; an event stream with nothing to send is suspended, not waited on) and one
// watcher thread (opening browser windows, noticing pages that went away, ending connections
// whose headers are late or whose page does not read). All end in the destructor, which waits for
// no connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masaustu/izinler.hpp"
#include "masaustu/pencere_acici.hpp"
#include "masaustu/platform.hpp"
#include "masaustu/varliklar.hpp"

namespace masaustu {

// How many connections a bridge serves at once unless told otherwise.
inline constexpr unsigned KOPRU_BAGLANTI_SINIRI = 1024;

// The process-wide settings a bridge needs, made once by every program that starts one, at its
// start (they are the program's, not the server's): SIGPIPE is ignored, so that a page that goes
// away mid-write does not end the process, and the descriptor soft limit is raised, up to the hard
// limit, to fit `baglanti_siniri` connections beside the rest of the process.
void kopru_surecini_hazirla(unsigned baglanti_siniri = KOPRU_BAGLANTI_SINIRI);

struct KopruAyari {
  std::uint16_t port = 0;  // 0: a free port chosen by the system
  // Random 32 bits for each draw of the second host (libsodium's when not given): tests make a draw
  // land on an address they hold.
  std::function<std::uint32_t()> ev_cekici;
  const GomuluSayfalar* sayfalar = nullptr;
  std::string politika;
  const IzinTablosu* izinler = nullptr;
  std::unique_ptr<PencereAcici> acici;
  // How long a shown window's page may be away (a reload) before the window counts as closed.
  std::chrono::milliseconds ayrilma_payi{3000};
  // How long a browser window asked for may take until its page connects (a cold start on a busy
  // machine takes several seconds). Until then its window does not count as closed and its
  // forwarding file stays; after it, a shown window still without a page counts as closed. Where the
  // opener only prints the address (no display) a window waits for its page as long as it is open.
  std::chrono::milliseconds acilis_suresi{30000};
  std::size_t kuyruk_siniri = 1024;
  // How long a showing of a kept window waits for its page to say that its rest is painted (a
  // page that has said so once is waited for) before the window maps anyway.
  std::chrono::milliseconds dinlenme_beklemesi{300};
  // How long a showing of a kept window whose page is loading (or on its way) waits, from the page's
  // first request, for the page to say it has drawn its content and painted its rest: a first paint
  // on a busy machine takes longer than a rest.
  std::chrono::milliseconds yukleme_beklemesi{2000};
  std::function<std::string()> nonce;  // tests fix the nonces
  // Where the displays are; when not given, as the pages report them (`sayfa|ekran`).
  std::function<std::vector<Monitor>()> monitorler;

  // The server's limits (docs/sayfa-koprusu.md). Connections over the limit wait in the kernel's
  // queue. Where the descriptor limit does not fit them (kopru_surecini_hazirla raises it), half of
  // it goes to connections.
  unsigned baglanti_siniri = KOPRU_BAGLANTI_SINIRI;
  std::size_t baglanti_bellegi = 32 * 1024;  // per connection: its request's headers must fit
  std::chrono::seconds zaman_asimi{5};       // without a byte either way, a connection is closed
  // A request's headers must be whole this long after its connection was accepted or its previous
  // request ended (above `zaman_asimi`, so that an idle kept connection times out first).
  std::chrono::milliseconds baslik_suresi{10000};
  // At most this many connections wait for their request's headers at once (at most a quarter of
  // the connection limit); a new one beyond it shuts the one that has waited longest, so that a
  // process that keeps reopening slow connections leaves room for the pages' connections.
  unsigned basligi_bekleyen_siniri = 256;
  // A stream whose unsent bytes stay above `okunmayan_bayt` for `okunmayan_sure` is ended: its page
  // does not read.
  std::size_t okunmayan_bayt = 256 * 1024;
  std::chrono::milliseconds okunmayan_sure{30000};
  std::size_t govde_siniri = 4 * 1024 * 1024;
};

// A drag-and-drop event of a window's page, in physical pixels.
struct SurukleOlayi {
  enum class Tur { Gir, Uzerinde, Birak, Ayril };
  Tur tur = Tur::Gir;
  std::vector<std::string> yollar;
  double x = 0, y = 0;
};

class WebKoprusu final : public Platform {
 public:
  // Binds 127.0.0.1:port (the system chooses the port when it is 0) and the same port on an address
  // of 127.0.0.0/8 drawn at random, drawn again while the one drawn is taken, and starts serving.
  // Error: the address that could not be had and the system's text.
  static ortak::Sonuc<std::unique_ptr<WebKoprusu>> baslat(KopruAyari ayar);
  ~WebKoprusu() override;

  std::uint16_t port() const;
  // The host a window's page is served on: 127.0.0.1, or, for a window whose zoom is its own, the
  // address drawn at this start.
  const std::string& ev(bool ayri_yakinlastirma) const;
  // The window's page address with its secret (tests and the benchmark act as its page).
  std::optional<std::string> adres(std::uint64_t kimlik) const;
  // Bytes held for the window's page (its queue).
  std::size_t kuyruk_bayti(std::uint64_t kimlik) const;
  // The window's page load and the number of its live stream, none while it has none (for tests).
  std::optional<std::pair<std::string, std::uint64_t>> sayfa_akisi(std::uint64_t kimlik) const;
  // Sends a drag-and-drop event to the window's page when it listens to "masaustu:surukle".
  void surukle_bildir(std::uint64_t kimlik, const SurukleOlayi& olay);

  void baglan(Uygulama& uygulama) override;
  void pencere_degisti(PencereIslemi islem, const PencereDurumu& durum) override;
  void yay(std::string_view ad, const JsonDeger& veri) override;
  void tepsi_degisti(const TepsiDurumu&) override {}
  std::vector<Monitor> monitorler() override;
  void cikiyor() override;
  void sonlandir() override;

  struct Ic;

 private:
  explicit WebKoprusu(std::shared_ptr<Ic> ic);
  std::shared_ptr<Ic> ic_;
};

}  // namespace masaustu
