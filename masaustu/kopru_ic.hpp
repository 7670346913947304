#pragma once
// The inside of the web bridge (WebKoprusu::Ic), shared by its two layers: the page protocol in
// kopru.cpp (windows and their checks, the pages' commands and operations, window liveness and
// events) and the HTTP server on libmicrohttpd in kopru_sunucusu.cpp (the access handler, the
// streams' reader, request completion, the connections' deadlines, the pages that went and the
// stop), whose listening sockets and their accepting thread are in kopru_dinleme.cpp. Callers use
// kopru.hpp, not this. The protocol does not include the library: the server hands it a request's
// parts already read, and the library's connections appear here only as opaque pointers.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "masaustu/kopru.hpp"
#include "masaustu/olay_kuyrugu.hpp"
#include "ortak/json_oku.hpp"
#include "ortak/tanimlayici.hpp"
#include "sistem/soket_sahibi.hpp"

struct MHD_Connection;
struct MHD_Daemon;

namespace masaustu {

namespace kopru_ici {

using Saat = std::chrono::steady_clock;
using ortak::json::Deger;

// The hosts the pages are served on, IP literals both: 127.0.0.1 for every window, and for a
// window whose zoom is its own (the browser keeps zoom per host) an address of 127.0.0.0/8 drawn
// at each start. A name would be resolved by the browser to addresses of its choosing
// ("localhost" to ::1 first), which another user could listen on; a fixed second address another
// user could hold on every port the system would choose for the first (the odd half of the local
// range is 14,116 sockets, within one process's descriptors). Both are held by the bridge itself
// on its port.
inline constexpr std::string_view ANA_EV = "127.0.0.1";

// The second host for the draw `r` (its low 24 bits): 127.x.y.z; none for the network and
// broadcast addresses, for 127.0.0.1 and for 127.0.0.2, the fixed address it used to be, which
// someone may still hold.
std::optional<std::string> ayri_ev(std::uint32_t r);

// Random 32 bits for each draw of the second host; libsodium's when none.
using EvCekici = std::function<std::uint32_t()>;

// The bridge's listening sockets: the first host's, then the second's, both on `port`.
struct Dinleyiciler {
  std::vector<ortak::Tanimlayici> soketler;
  std::uint16_t port = 0;
  std::array<std::string, 2> evler;
};

// Binds and listens on 127.0.0.1 at `port` (0: the system chooses one), then on a drawn second
// host at the same port. When the drawn host is taken there (or is not an address of this
// machine) another is drawn, a bounded number of times; the port is never changed once
// 127.0.0.1 has it. Error: the address that could not be had and the system's text.
ortak::Sonuc<Dinleyiciler> dinleyicileri_ac(std::uint16_t port, const EvCekici& cek);

struct BagliPencere {
  std::uint64_t kimlik = 0;
  std::string etiket;
  std::string sir;  // 64 hex characters
  std::string sayfa;
  std::deque<std::string> eski_sayfalar;
  OlayKuyrugu kuyruk;
  std::set<std::string, std::less<>> dinlenen;
  std::size_t yanitsiz = 0;
  std::uint64_t akis_nesli = 0;
  bool akis_var = false;
  std::uint64_t son_acilis = 0;  // the browser window it asked for last
  std::optional<Saat::time_point> kopma;  // when the page's last stream ended, in this showing
  bool gorunur = false;
  std::uint64_t kapat_denen_nesil = 0;  // the stream generation that was told to close
  bool kapat_bekliyor = false;  // hidden before the browser window asked for had its page connect
  bool kapandi = false;
  // Told to rest, and its page has not said yet that the rest is painted; whether this page load
  // says so at all.
  bool dinlenme_boyanmadi = false;
  bool dinlenmeyi_bildirir = false;
  // A showing held off the screen until the rest is painted, at most until then (no end while the
  // page of a launch is still on its way).
  std::optional<Saat::time_point> gosterim_beklemesi;
  // Until when the page that loads is waited for to have drawn its content, from its first request.
  std::optional<Saat::time_point> yukleme_sonu;
  // Its page rests only until the held showing comes, which tells it that it shows; the focus asked
  // for meanwhile is taken then.
  bool gosterimde_uyanir = false;
  bool gosterimde_odaklanir = false;
  PencereDurumu durum;

  explicit BagliPencere(std::size_t sinir) : kuyruk(sinir) {}
};
using BagliPtr = std::shared_ptr<BagliPencere>;

// An answer the handler queues; a refusal also closes its connection.
struct Cevap {
  unsigned durum = 0;
  std::string govde;
  std::string tur;
  std::optional<std::string> politika;
  bool kapat = false;
};

inline Cevap red(unsigned durum, std::string_view neden) {
  return {durum, std::string(neden), "text/plain; charset=utf-8", std::nullopt, true};
}

// What the watcher knows of one connection (under `baglanti_kilidi`).
struct BaglantiKaydi {
  int soket = -1;  // the library's MHD_socket; -1 until known
  Saat::time_point bas;          // accepted, or its previous request ended: its headers' clock
  bool basliklar_tamam = false;  // the handler has seen its current request
  bool akis = false;             // it carries an event stream
  std::optional<Saat::time_point> dolu;  // since when its unsent bytes are over the bound
  bool kesildi = false;
  // Its place among the connections waiting for headers, while it waits.
  std::optional<std::list<MHD_Connection*>::iterator> bekleyis;
};

// One event stream: its connection while the library holds it, and the line being written.
struct Akis {
  WebKoprusu::Ic* ic = nullptr;
  BagliPtr w;
  std::uint64_t nesil = 0;
  MHD_Connection* baglanti = nullptr;  // none once its request is complete
  bool askida = false;                 // suspended: nothing to send
  bool kapatildi = false;              // its page closed the connection while nothing was sent
  std::string bekleyen;
  std::size_t yazilan = 0;
};
using AkisPtr = std::shared_ptr<Akis>;

// A data request's own headers, as the server read them at the handler's first call.
struct VeriBasliklari {
  std::optional<std::uint64_t> pencere;
  std::string sir;
  std::string sayfa;
  std::optional<std::uint64_t> alinan;
};

// What a request carries between the handler's calls and to its completion.
struct IstekDurumu {
  enum class Tur { Komut, Islem, Akis } tur;
  BagliPtr w;
  std::string sayfa;
  std::string govde;
  AkisPtr akis;
};

}  // namespace kopru_ici

struct WebKoprusu::Ic : std::enable_shared_from_this<Ic> {
  using Saat = kopru_ici::Saat;
  using Deger = kopru_ici::Deger;
  using BagliPencere = kopru_ici::BagliPencere;
  using BagliPtr = kopru_ici::BagliPtr;
  using Cevap = kopru_ici::Cevap;
  using BaglantiKaydi = kopru_ici::BaglantiKaydi;
  using Akis = kopru_ici::Akis;
  using AkisPtr = kopru_ici::AkisPtr;
  using VeriBasliklari = kopru_ici::VeriBasliklari;
  using IstekDurumu = kopru_ici::IstekDurumu;

  explicit Ic(KopruAyari a)
      : ayar(std::move(a)), varliklar(*ayar.sayfalar, ayar.politika, ayar.nonce) {}

  KopruAyari ayar;
  VarlikSunucusu varliklar;
  MHD_Daemon* sunucu = nullptr;
  int port = 0;
  std::thread bekci;
  // The server has no listening socket of its own: the accepting thread takes the connections of
  // these and hands them to it, while fewer than `baglanti_siniri` places are held.
  std::vector<ortak::Tanimlayici> dinleyiciler;
  std::thread kabulcu;
  ortak::Tanimlayici kabul_uyandirma;  // an eventfd: a place freed at the limit, or the stop
  unsigned baglanti_siniri = 0;
  // Whose connections are served: the program's own user. The accepting thread asks the kernel who
  // holds each connection's other end; none where the kernel cannot be asked, and then every
  // connection is taken (said once on standard error at the start).
  uid_t kullanici = 0;
  std::optional<sistem::SoketSahibiSorgusu> sahip_sorgusu;

  mutable std::mutex kilit;
  // The connections' records; taken after `kilit` when both are held (the library's thread takes
  // it alone).
  std::mutex baglanti_kilidi;
  std::map<MHD_Connection*, BaglantiKaydi> baglantilar;
  // Those waiting for their request's headers, the one that has waited longest first; at most
  // `basligi_bekleyen_siniri` of them.
  std::list<MHD_Connection*> basligi_bekleyenler;
  unsigned basligi_bekleyen_siniri = 0;
  // The places held: the connections the server reported started and not yet closed, and those
  // handed to it that it has not started yet. The library may drop a connection it was handed
  // without any notice (it closes the socket when it cannot make the connection's memory), so one
  // handed over holds its place only while its socket is still the one handed (its descriptor and
  // inode), until the started notice.
  struct Teslim {
    int soket;
    dev_t aygit;
    ino_t inode;
  };
  unsigned baslayan_baglanti = 0;
  std::vector<Teslim> teslim_edilenler;
  // What a waiting connection's socket holds, looked at when one must be shut (under the lock).
  std::vector<char> bakis_tamponu;
  bool kabul_bitti = false;
  Saat::time_point denetim_vakti = Saat::time_point::max();  // the watcher's next look at them
  std::condition_variable akis_cv;   // the destructor waits here for the streams to end
  std::condition_variable bekci_cv;  // the watcher waits here
  Saat::time_point bekci_uyanisi;
  std::map<std::uint64_t, BagliPtr> pencereler;
  std::vector<AkisPtr> akislar;
  std::map<std::tuple<std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>, Monitor> monitorler;
  // A browser window asked for whose page has not connected yet; it ends when a page of its window
  // connects or at `son`, and then its forwarding file goes.
  struct Acilis {
    std::uint64_t kimlik = 0;
    std::uint64_t numara = 0;
    // None where the address was only printed: no browser is on its way, and the user opens the
    // address whenever they get to it; such a launch ends with its page or its window.
    std::optional<Saat::time_point> son;
    std::string onceki_sayfa;  // the window's page load when it was asked for: not this launch's
  };
  std::vector<Acilis> bekleyen_acilislar;
  std::uint64_t son_acilis = 0;
  std::deque<std::tuple<PencereDurumu, std::string, std::uint64_t>> acilacaklar;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bitenler;  // (window, launch)
  std::vector<std::uint64_t> kapananlar;  // shown windows whose browser window the user closed
  Uygulama* uygulama = nullptr;
  bool kapaniyor = false;  // the program quits: the pages were told to close their windows
  bool duruyor = false;

  std::array<std::string, 2> evler;  // the pages' two hosts, as `Dinleyiciler`
  std::string kok(bool ayri = false) const { return fmt::format("http://{}:{}", evler[ayri ? 1 : 0], port); }
  std::string adres(const BagliPencere& w) const {
    return fmt::format("{}/?w={}#{}", kok(w.durum.ayar.ayri_yakinlastirma), w.kimlik, w.sir);
  }
  // A request's Host must be one of the pages' two with the port, and its Origin, when given, the
  // same.
  bool ev_gecerli(std::string_view host, std::optional<std::string_view> koken) const;

  // --- the page protocol (kopru.cpp) ---
  // Under `kilit`:
  void akislari_uyandir(const BagliPencere& w);
  // The window's page load is over: a request of it is refused from now on.
  void sayfayi_eskit(BagliPencere& w);
  void ekle(BagliPencere& w, OlayKuyrugu::Tur tur, std::string govde);
  void sayfaya_soyle(BagliPencere& w, std::string_view islem, const JsonDeger& veri = nullptr);
  bool acilis_bekliyor(const BagliPencere& w) const;
  void tarayici_iste(BagliPencere& w);
  // The window's state as the opener is to have it: a showing held for its page's rest stays off
  // the screen.
  PencereDurumu aciciya_durumu(const BagliPencere& w) const;
  void aciciya_bildir(BagliPencere& w);
  // A kept window is shown: it maps, or once its page has painted its rest (below).
  void sakli_pencereyi_goster(BagliPencere& w);
  // The page has painted its rest: a showing held for it maps.
  void dinlenme_boyandi(BagliPencere& w);
  // A held showing maps (its page painted, or its wait is over).
  void gosterimi_birak(BagliPencere& w);
  // A page load of the window has its stream: the browser window asked for has arrived, unless
  // this is the page that was there before it. Whether a launch ended.
  bool acilis_geldi(const BagliPencere& w);
  // The launches still on their way are dropped with the program (the watcher has ended).
  void acilislari_bitir();
  // The browser window of the window's launch `acilis` went (the opener saw it; its page may still
  // be connected while the browser ends).
  void tarayici_penceresi_gitti(std::uint64_t kimlik, std::uint64_t acilis, bool ekrandaydi);

  void yanitla(const BagliPtr& w, const std::string& sayfa, std::uint64_t id, const ortak::Sonuc<JsonDeger>& s);
  // The window of a data request, after its secret and page load are checked; a refusal goes into
  // `ret`.
  BagliPtr dogrula(const VeriBasliklari& b, Cevap& ret);

  struct Istek {
    std::uint64_t id;
    std::string ad;
    Deger args;
  };
  // {"id", name member, "args"}; none for another shape.
  static std::optional<Istek> istek_oku(const std::string& govde, std::string_view ad_uyesi);
  // Whether the request's page load is still the window's; the application when it is.
  std::optional<Cevap> sayfa_gecti_mi(const IstekDurumu& d, Uygulama*& u);
  Cevap komut(IstekDurumu& d);
  Cevap islem(IstekDurumu& d);
  // Runs one operation; never under `kilit` (the registry reports back into the bridge).
  ortak::Sonuc<JsonDeger> uygula(Uygulama& u, const BagliPtr& w, const std::string& ad, const Deger& args);

  // Takes a page load's stream (`a`, with its window and connection): an older stream of the
  // window ends, and the page's queue starts again after `son`. A refusal while the bridge stops.
  std::optional<Cevap> akis_ac(const AkisPtr& a, std::uint64_t son);
  // Under `kilit`, for the stream's reader: the lines due to its page (empty: none yet); none when
  // the stream ends (a newer stream of its window came, or, once what was queued has gone, its
  // window closed or the bridge stops).
  std::optional<std::string> akis_sirasi(const Akis& a);
  void akis_bitti(Akis& a);

  // An embedded file; a page for a known window (`?w=`) carries its label.
  Cevap varlik(std::optional<std::uint64_t> kimlik, std::string_view yol);

  void bekci_dongusu();

  // --- the listening sockets (kopru_dinleme.cpp) ---
  // Opens the lookup of the connections' owners before the accepting thread starts; where the
  // kernel cannot be asked, says so on standard error and leaves `sahip_sorgusu` empty.
  void sahip_sorgusunu_ac();
  // The accepting thread's loop, until `kabulu_bitir`. At the limit new connections wait in the
  // kernel's queue until one closes.
  void kabul_dongusu();
  // Hands the listener's waiting connections of the program's user to the server, while there is
  // room for them, a bounded number in one turn; closes the others at once, uncounted.
  void kabul_et(int dinleyici);
  // Under `baglanti_kilidi`: whether every place is held. At the limit, the connections handed
  // over that the server dropped without a notice give their places back first.
  bool yerler_dolu();
  // Under `baglanti_kilidi`, from the server's notices: a connection handed to it has started
  // (its socket); one that started has closed.
  void baglanti_basladi(int soket);
  void baglanti_kapandi();
  // No connection is handed to the server from now on; the accepting thread has ended.
  void kabulu_bitir();

  // --- the HTTP server (kopru_sunucusu.cpp) ---
  // Under `kilit`. The library takes a resume only for a suspended connection; streams suspend
  // under `kilit`.
  void uyandir(Akis& a);

  // The connections' deadlines, kept by the watcher. The library gives no deadline for a whole
  // header (its inactivity timeout restarts with every byte) and none for a page that does not
  // read; the watcher shuts such a connection's socket down, and the library closes it then.

  // A look due before the watcher's next one wakes it; `k` holds `baglanti_kilidi`.
  void denetim_iste(std::unique_lock<std::mutex>& k, Saat::time_point vakit);
  std::chrono::milliseconds akis_denetim_araligi() const;
  // Under `baglanti_kilidi`: the connection waits for a request's headers from now on, last among
  // those waiting.
  void basligi_bekle(MHD_Connection* c, BaglantiKaydi& b);
  // Under `baglanti_kilidi`, from the server's connection notice: while more than
  // `basligi_bekleyen_siniri` wait, shuts some of them. A connection whose socket already holds a
  // whole request head is never shut; of the oldest others, those whose peer has closed go first,
  // then the one that has waited longest.
  void bekleyenleri_azalt();
  // Under `baglanti_kilidi`: shuts the connection's socket down (reset: its unsent bytes dropped);
  // the library closes the connection then.
  void kes(BaglantiKaydi& b, bool sifirla = false);
  // Whether the request is still served: not on a connection already shut.
  bool basliklar_geldi(MHD_Connection* c);
  // A kept connection's next request has its own time for its headers.
  void istek_bitti(MHD_Connection* c);
  void akis_izle(MHD_Connection* c);
  // Under `kilit`, from the watcher: shuts down every connection whose headers are late and every
  // stream whose page has not read for the while, and ends every stream whose page has closed its
  // connection; when it wants to look again.
  Saat::time_point baglantilari_denetle(Saat::time_point simdi);

  // The library aborts when it is stopped with a connection suspended: every stream is woken to end
  // itself first. Whatever else browsers hold open is closed, not waited for. Once; later calls do
  // nothing.
  void durdur();
};

}  // namespace masaustu
