#include "masaustu/kopru.hpp"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "masaustu/olay_kuyrugu.hpp"
#include "masaustu/uygulama.hpp"
#include "ortak/geri_donus.hpp"
#include "ortak/json_yaz.hpp"
#include "ortak/onaltilik.hpp"

namespace masaustu {

namespace {

using Saat = std::chrono::steady_clock;
using ortak::json::Deger;

constexpr std::string_view YOL_KOMUT = "/_kopru/komut";
constexpr std::string_view YOL_ISLEM = "/_kopru/islem";
constexpr std::string_view YOL_AKIS = "/_kopru/akis";
// How long a stopping bridge lets its streams end before it closes every connection.
constexpr auto AKIS_BITISI = std::chrono::milliseconds(250);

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
  std::optional<Saat::time_point> kopma;  // when the page's last stream ended, in this showing
  bool gorunur = false;
  std::uint64_t kapat_denen_nesil = 0;  // the stream generation that was told to close
  bool kapat_bekliyor = false;  // hidden before the browser window asked for had its page connect
  bool kapandi = false;
  PencereDurumu durum;

  explicit BagliPencere(std::size_t sinir) : kuyruk(sinir) {}
};
using BagliPtr = std::shared_ptr<BagliPencere>;

const Deger* uye(const Deger& d, std::string_view ad) {
  auto* n = d.al<Deger::Nesne>();
  if (!n) return nullptr;
  const Deger* r = nullptr;
  for (auto& u : *n) {
    if (u.ad != ad) continue;
    if (r) return nullptr;  // given twice
    r = &u.deger;
  }
  return r;
}

std::optional<std::string> metin_uyesi(const Deger& d, std::string_view ad) {
  auto* u = uye(d, ad);
  if (!u) return std::nullopt;
  auto* m = u->al<std::string>();
  if (!m) return std::nullopt;
  return *m;
}

std::optional<double> sayi_uyesi(const Deger& d, std::string_view ad) {
  auto* u = uye(d, ad);
  if (!u) return std::nullopt;
  if (auto* a = u->al<std::uint64_t>()) return double(*a);
  if (auto* a = u->al<std::int64_t>()) return double(*a);
  if (auto* a = u->al<ortak::json::Kesirli>()) return a->deger;
  return std::nullopt;
}

std::string yanit_govdesi(std::uint64_t id, const ortak::Sonuc<JsonDeger>& s) {
  if (s) return fmt::format("\"tur\":\"yanit\",\"id\":{},\"tamam\":true,\"deger\":{}}}", id, ortak::json::sikisik_metin(*s));
  return fmt::format("\"tur\":\"yanit\",\"id\":{},\"tamam\":false,\"hata\":{}}}", id,
                     ortak::json::sikisik_metin(ortak::json::metin_degeri(s.error().mesaj)));
}

std::string pencere_govdesi(std::string_view islem, const JsonDeger& veri) {
  return fmt::format("\"tur\":\"pencere\",\"islem\":\"{}\",\"veri\":{}}}", islem, ortak::json::sikisik_metin(veri));
}

bool sayfa_kimligi_gecerli(std::string_view s) {
  return s.size() >= 8 && s.size() <= 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string_view deger(MHD_Connection* c, const char* ad, MHD_ValueKind tur = MHD_HEADER_KIND) {
  const char* d = MHD_lookup_connection_value(c, tur, ad);
  return d ? std::string_view(d) : std::string_view();
}

bool var_mi(MHD_Connection* c, const char* ad) { return MHD_lookup_connection_value(c, MHD_HEADER_KIND, ad); }

// Whether every `Content-Length` the request gives says the same. The library reads the first one;
// a proxy or another reader may take another.
bool uzunluklar_tutarli(MHD_Connection* c) {
  struct Uzunluklar {
    const char* ilk = nullptr;
    bool celisik = false;
  } u;
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* ad, const char* deger) -> MHD_Result {
        auto& u = *static_cast<Uzunluklar*>(cls);
        if (::strcasecmp(ad, MHD_HTTP_HEADER_CONTENT_LENGTH) != 0) return MHD_YES;
        if (!deger) deger = "";
        if (!u.ilk) {
          u.ilk = deger;
          return MHD_YES;
        }
        u.celisik = std::strcmp(u.ilk, deger) != 0;
        return u.celisik ? MHD_NO : MHD_YES;
      },
      &u);
  return !u.celisik;
}

// An answer the handler queues; a refusal also closes its connection.
struct Cevap {
  unsigned durum = 0;
  std::string govde;
  std::string tur;
  std::optional<std::string> politika;
  bool kapat = false;
};

Cevap red(unsigned durum, std::string_view neden) {
  return {durum, std::string(neden), "text/plain; charset=utf-8", std::nullopt, true};
}

MHD_Result gonder(MHD_Connection* c, const Cevap& v) {
  auto* r = MHD_create_response_from_buffer(v.govde.size(), const_cast<char*>(v.govde.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "Cache-Control", "no-store");
  if (!v.tur.empty()) MHD_add_response_header(r, "Content-Type", v.tur.c_str());
  if (v.politika) MHD_add_response_header(r, "Content-Security-Policy", v.politika->c_str());
  if (v.kapat) MHD_add_response_header(r, "Connection", "close");
  auto sonuc = MHD_queue_response(c, v.durum, r);
  MHD_destroy_response(r);
  return sonuc;
}

std::optional<std::uint64_t> sayi_oku(std::string_view s) {
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return n;
}

// Descriptors the rest of the process may need beside the bridge's connections.
constexpr rlim_t BASKA_TANIMLAYICILAR = 1024;

// Raises the descriptor limit to fit `istenen` connections; the connection limit that fits.
unsigned tanimlayicilara_sigdir(unsigned istenen) {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return istenen;
  rlim_t gereken = istenen + BASKA_TANIMLAYICILAR;
  if (r.rlim_cur < gereken) {
    r.rlim_cur = std::min(gereken, r.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &r);
    ::getrlimit(RLIMIT_NOFILE, &r);
  }
  if (r.rlim_cur >= gereken) return istenen;
  return static_cast<unsigned>(std::max<rlim_t>(16, r.rlim_cur / 2));
}

// 127.0.0.1:port, listening. Error: the system's text.
ortak::Sonuc<int> dinleme_soketi(std::uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return ortak::hata(ortak::sistem_hatasi(errno));
  int bir = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  auto a = ortak::geri_donus_adresi(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, SOMAXCONN) != 0) {
    int e = errno;
    ::close(s);
    return ortak::hata(ortak::sistem_hatasi(e));
  }
  return s;
}

// What the watcher knows of one connection (under `baglanti_kilidi`).
struct BaglantiKaydi {
  MHD_socket soket = MHD_INVALID_SOCKET;
  Saat::time_point bas;          // accepted, or its previous request ended: its headers' clock
  bool basliklar_tamam = false;  // the handler has seen its current request
  bool akis = false;             // it carries an event stream
  std::optional<Saat::time_point> dolu;  // since when its unsent bytes are over the bound
  bool kesildi = false;
};

// One event stream: its connection while the library holds it, and the line being written.
struct Akis {
  WebKoprusu::Ic* ic = nullptr;
  BagliPtr w;
  std::uint64_t nesil = 0;
  MHD_Connection* baglanti = nullptr;  // none once its request is complete
  bool askida = false;                 // suspended: nothing to send
  Saat::time_point son_yazma;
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

// The watcher's record of the connection.
BaglantiKaydi* kayit(MHD_Connection* c) {
  auto* b = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return b ? static_cast<BaglantiKaydi*>(b->socket_context) : nullptr;
}

}  // namespace

struct WebKoprusu::Ic : std::enable_shared_from_this<Ic> {
  explicit Ic(KopruAyari a)
      : ayar(std::move(a)), varliklar(*ayar.sayfalar, ayar.politika, ayar.nonce) {}

  KopruAyari ayar;
  VarlikSunucusu varliklar;
  MHD_Daemon* sunucu = nullptr;
  int port = 0;
  std::string ev;  // the one Host accepted
  std::thread bekci;

  mutable std::mutex kilit;
  // The connections' records; taken after `kilit` when both are held (the library's thread takes
  // it alone).
  std::mutex baglanti_kilidi;
  std::map<MHD_Connection*, BaglantiKaydi> baglantilar;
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
    Saat::time_point son;
    std::string onceki_sayfa;  // the window's page load when it was asked for: not this launch's
  };
  std::vector<Acilis> bekleyen_acilislar;
  std::uint64_t son_acilis = 0;
  std::deque<std::tuple<PencereDurumu, std::string, std::uint64_t>> acilacaklar;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bitenler;  // (window, launch)
  Uygulama* uygulama = nullptr;
  bool duruyor = false;

  std::string kok() const { return fmt::format("http://127.0.0.1:{}", port); }
  std::string adres(const BagliPencere& w) const { return fmt::format("{}/?w={}#{}", kok(), w.kimlik, w.sir); }

  // --- under `kilit` ---
  // The library takes a resume only for a suspended connection; streams suspend under `kilit`.
  void uyandir(Akis& a) {
    if (!a.askida) return;
    a.askida = false;
    MHD_resume_connection(a.baglanti);
  }
  void akislari_uyandir(const BagliPencere& w) {
    for (auto& a : akislar)
      if (a->w.get() == &w) uyandir(*a);
  }
  void ekle(BagliPencere& w, OlayKuyrugu::Tur tur, std::string govde) {
    w.kuyruk.ekle(tur, std::move(govde));
    akislari_uyandir(w);
  }
  void sayfaya_soyle(BagliPencere& w, std::string_view islem, const JsonDeger& veri = nullptr) {
    if (!w.akis_var && !acilis_bekliyor(w)) return;
    ekle(w, OlayKuyrugu::Tur::Pencere, pencere_govdesi(islem, veri));
  }
  bool acilis_bekliyor(const BagliPencere& w) const {
    return std::ranges::any_of(bekleyen_acilislar, [&](const Acilis& a) { return a.kimlik == w.kimlik; });
  }
  void tarayici_iste(BagliPencere& w) {
    auto numara = ++son_acilis;
    bekleyen_acilislar.push_back({w.kimlik, numara, Saat::now() + ayar.acilis_suresi, w.sayfa});
    acilacaklar.emplace_back(w.durum, adres(w), numara);
    bekci_cv.notify_all();
  }
  // A page load of the window has its stream: the browser window asked for has arrived, unless
  // this is the page that was there before it. Whether a launch ended.
  bool acilis_geldi(const BagliPencere& w) {
    return std::erase_if(bekleyen_acilislar, [&](const Acilis& a) {
             if (a.kimlik != w.kimlik || a.onceki_sayfa == w.sayfa) return false;
             bitenler.emplace_back(a.kimlik, a.numara);
             return true;
           }) > 0;
  }

  // The launches still on their way end with the program (the watcher has ended).
  void acilislari_bitir() {
    for (auto& a : bekleyen_acilislar) ayar.acici->bitti(a.kimlik, a.numara);
    bekleyen_acilislar.clear();
  }

  void yanitla(const BagliPtr& w, const std::string& sayfa, std::uint64_t id, const ortak::Sonuc<JsonDeger>& s) {
    std::lock_guard k(kilit);
    if (w->sayfa != sayfa) return;  // the page that asked has gone
    if (w->yanitsiz) --w->yanitsiz;
    ekle(*w, OlayKuyrugu::Tur::Yanit, yanit_govdesi(id, s));
  }

  // The window of a data request, after its secret and page load are checked; a refusal goes into
  // `ret`.
  BagliPtr dogrula(const VeriBasliklari& b, Cevap& ret) {
    const auto& kimlik = b.pencere;
    std::string_view sir = b.sir;
    const std::string& sayfa = b.sayfa;
    if (sir.empty()) {
      ret = red(403, "pencere sırrı yok");
      return nullptr;
    }
    std::lock_guard k(kilit);
    auto it = kimlik ? pencereler.find(*kimlik) : pencereler.end();
    if (it == pencereler.end() || sir.size() != it->second->sir.size() ||
        sodium_memcmp(sir.data(), it->second->sir.data(), sir.size()) != 0) {
      ret = red(403, "pencere sırrı yanlış");
      return nullptr;
    }
    auto& w = it->second;
    if (!sayfa_kimligi_gecerli(sayfa) ||
        std::find(w->eski_sayfalar.begin(), w->eski_sayfalar.end(), sayfa) != w->eski_sayfalar.end()) {
      ret = red(403, "geçersiz sayfa");
      return nullptr;
    }
    if (sayfa != w->sayfa) {
      // A new page load: the old one's queue, listeners and pending answers are gone.
      if (!w->sayfa.empty()) {
        w->eski_sayfalar.push_back(w->sayfa);
        if (w->eski_sayfalar.size() > 8) w->eski_sayfalar.pop_front();
      }
      w->sayfa = sayfa;
      w->kuyruk.sifirla();
      w->dinlenen.clear();
      w->yanitsiz = 0;
    }
    if (b.alinan) w->kuyruk.onayla(*b.alinan);
    return w;
  }

  struct Istek {
    std::uint64_t id;
    std::string ad;
    Deger args;
  };
  // {"id", name member, "args"}; none for another shape.
  static std::optional<Istek> istek_oku(const std::string& govde, std::string_view ad_uyesi) {
    auto d = ortak::json::ayristir(govde);
    if (!d || !d->al<Deger::Nesne>()) return std::nullopt;
    auto* id = uye(*d, "id");
    auto ad = metin_uyesi(*d, ad_uyesi);
    if (!id || !id->al<std::uint64_t>() || !ad) return std::nullopt;
    Deger args{Deger::Nesne{}};
    if (auto* a = uye(*d, "args")) {
      if (!a->al<Deger::Nesne>()) return std::nullopt;
      args = *a;
    } else if (std::count_if(d->al<Deger::Nesne>()->begin(), d->al<Deger::Nesne>()->end(),
                             [](auto& u) { return u.ad == "args"; }) > 1) {
      return std::nullopt;
    }
    return Istek{*id->al<std::uint64_t>(), std::move(*ad), std::move(args)};
  }

  // Whether the request's page load is still the window's; the application when it is.
  std::optional<Cevap> sayfa_gecti_mi(const IstekDurumu& d, Uygulama*& u) {
    std::lock_guard k(kilit);
    if (d.w->sayfa != d.sayfa) return red(403, "geçersiz sayfa");
    u = uygulama;
    if (!u) return red(503, "uygulama hazır değil");
    return std::nullopt;
  }

  Cevap komut(IstekDurumu& d) {
    auto istek = istek_oku(d.govde, "komut");
    if (!istek) return red(400, "geçersiz istek");
    Uygulama* u = nullptr;
    if (auto r = sayfa_gecti_mi(d, u)) return *r;
    {
      std::lock_guard k(kilit);
      if (!d.w->kuyruk.cagri_kabul_edilir_mi(d.w->yanitsiz)) return red(503, "kuyruk dolu");
      ++d.w->yanitsiz;
    }
    std::weak_ptr<Ic> zayif = weak_from_this();
    u->komut_al(Cagri{std::move(istek->ad), std::move(istek->args), d.w->etiket,
                      Yanit([zayif, w = d.w, sayfa = d.sayfa, id = istek->id](ortak::Sonuc<JsonDeger> s) {
                        if (auto ic = zayif.lock()) ic->yanitla(w, sayfa, id, s);
                      })});
    return Cevap{202};
  }

  Cevap islem(IstekDurumu& d) {
    auto istek = istek_oku(d.govde, "islem");
    if (!istek) return red(400, "geçersiz istek");
    auto& w = d.w;
    if (auto hedef = metin_uyesi(istek->args, "etiket"); hedef && *hedef != w->etiket)
      return red(403, "pencere yalnız kendi adına davranır");
    if (uye(istek->args, "etiket") && !metin_uyesi(istek->args, "etiket")) return red(400, "geçersiz istek");
    const std::string& ad = istek->ad;
    // The page's own reports are every window's; everything else follows the permission table.
    bool rapor = ad == "sayfa|odak" || ad == "sayfa|ekran";
    if (!rapor && !ayar.izinler->izinli_mi(ad, w->etiket)) return red(403, "izin yok: " + ad);
    Uygulama* u = nullptr;
    if (auto r = sayfa_gecti_mi(d, u)) return *r;
    auto sonuc = uygula(*u, w, ad, istek->args);
    yanitla(w, d.sayfa, istek->id, sonuc);
    return Cevap{202};
  }
  // Runs one operation; never under `kilit` (the registry reports back into the bridge).
  ortak::Sonuc<JsonDeger> uygula(Uygulama& u, const BagliPtr& w, const std::string& ad, const Deger& args) {
    auto& kayit = u.pencereler();
    auto bos = [](ortak::Sonuc<> r) -> ortak::Sonuc<JsonDeger> {
      if (!r) return ortak::hata(r.error());
      return JsonDeger(nullptr);
    };
    if (ad == "sayfa|odak") {
      auto* odak = uye(args, "odakta");
      if (!odak || !odak->al<bool>()) return ortak::hata("geçersiz argüman: odakta");
      kayit.odak_bildir(w->kimlik, *odak->al<bool>());
      return JsonDeger(nullptr);
    }
    if (ad == "sayfa|ekran") {
      auto olcek = sayi_uyesi(args, "olcek").value_or(1.0);
      if (!(olcek > 0.1 && olcek < 16)) olcek = 1.0;
      auto f = [&](std::string_view a) { return sayi_uyesi(args, a).value_or(0) * olcek; };
      auto u32 = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1e6)); };
      auto i32 = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e6, 1e6)); };
      Monitor m{{i32(f("x")), i32(f("y")), u32(f("genislik")), u32(f("yukseklik"))},
                {i32(f("cx")), i32(f("cy")), u32(f("cgenislik")), u32(f("cyukseklik"))},
                olcek};
      {
        std::lock_guard k(kilit);
        monitorler[{m.alan.x, m.alan.y, m.alan.genislik, m.alan.yukseklik}] = m;
      }
      kayit.olcek_bildir(w->kimlik, olcek);
      return JsonDeger(nullptr);
    }
    if (ad == "event|listen" || ad == "event|unlisten") {
      auto olay = metin_uyesi(args, "olay");
      if (!olay) return ortak::hata("geçersiz argüman: olay");
      std::lock_guard k(kilit);
      if (ad == "event|listen")
        w->dinlenen.insert(*olay);
      else
        w->dinlenen.erase(*olay);
      return JsonDeger(nullptr);
    }
    if (ad == "window|show") return bos(kayit.islem(w->kimlik, PencereIslemi::Goster));
    if (ad == "window|hide") return bos(kayit.islem(w->kimlik, PencereIslemi::Gizle));
    if (ad == "window|set_focus") return bos(kayit.islem(w->kimlik, PencereIslemi::Odakla));
    if (ad == "window|close") return bos(kayit.islem(w->kimlik, PencereIslemi::Kapat));
    if (ad == "window|start_dragging") return bos(kayit.islem(w->kimlik, PencereIslemi::Surukle));
    if (ad == "window|internal_toggle_maximize") return bos(kayit.islem(w->kimlik, PencereIslemi::BuyutmeyiDegistir));
    if (ad == "window|set_size") {
      auto g = sayi_uyesi(args, "genislik"), y = sayi_uyesi(args, "yukseklik");
      if (!g || !y) return ortak::hata("geçersiz argüman: genislik, yukseklik");
      return bos(kayit.boyut_ayarla(w->kimlik, {*g, *y}));
    }
    if (ad == "window|is_visible" || ad == "window|scale_factor") {
      auto d = kayit.durum(w->kimlik);
      if (!d) return ortak::hata(d.error());
      return ad == "window|is_visible" ? JsonDeger(d->gorunur) : JsonDeger(d->olcek);
    }
    return ortak::hata("bu yapıda yok: " + ad);
  }

  // Takes a page load's stream (`a`, with its window and connection): an older stream of the
  // window ends, and the page's queue starts again after `son`. A refusal while the bridge stops.
  std::optional<Cevap> akis_ac(const AkisPtr& a, std::uint64_t son) {
    std::lock_guard k(kilit);
    if (duruyor) return red(503, "kapanıyor");
    auto& w = a->w;
    w->kuyruk.yeniden_baglan(son);
    if (acilis_geldi(*w) && w->kapat_bekliyor) {
      w->kapat_bekliyor = false;
      w->kuyruk.ekle(OlayKuyrugu::Tur::Pencere, pencere_govdesi("kapat", nullptr));
    }
    a->ic = this;
    a->nesil = ++w->akis_nesli;
    a->son_yazma = Saat::now();
    w->akis_var = true;
    w->kopma.reset();
    bekci_cv.notify_all();
    akislari_uyandir(*w);  // an older stream of this window ends
    akislar.push_back(a);
    return std::nullopt;
  }

  // Under `kilit`, for the stream's reader: the lines due to its page (empty: none yet); none when
  // the stream ends (the bridge stops, a newer stream of its window came, or its window closed).
  std::optional<std::string> akis_sirasi(const Akis& a) {
    auto& w = *a.w;
    if (duruyor || w.akis_nesli != a.nesil) return std::nullopt;
    auto satirlar = w.kuyruk.gonderilecekler();
    if (satirlar.empty() && w.kapandi) return std::nullopt;
    return satirlar;
  }

  void akis_bitti(Akis& a) {
    std::lock_guard k(kilit);
    a.baglanti = nullptr;
    a.askida = false;
    std::erase_if(akislar, [&](const AkisPtr& p) { return p.get() == &a; });
    akis_cv.notify_all();
    if (a.w->akis_nesli != a.nesil) return;
    a.w->akis_var = false;
    a.w->kopma = Saat::now();
    bekci_cv.notify_all();
  }

  // An embedded file; a page for a known window (`?w=`) carries its label.
  Cevap varlik(std::optional<std::uint64_t> kimlik, std::string_view yol) {
    std::optional<std::string> etiket;
    if (kimlik) {
      std::lock_guard k(kilit);
      if (auto it = pencereler.find(*kimlik); it != pencereler.end()) etiket = it->second->etiket;
    }
    auto v = varliklar.sun(yol, etiket);
    if (!v) return red(404, v.error().mesaj);
    return Cevap{200, std::move(v->govde), std::move(v->icerik_turu), std::move(v->politika)};
  }



  // --- the connections' deadlines, kept by the watcher ---
  // The library gives no deadline for a whole header (its inactivity timeout restarts with every
  // byte) and none for a page that does not read; the watcher shuts such a connection's socket
  // down, and the library closes it then.


  // A look due before the watcher's next one wakes it; `k` holds `baglanti_kilidi`.
  void denetim_iste(std::unique_lock<std::mutex>& k, Saat::time_point vakit) {
    if (vakit >= denetim_vakti) return;
    k.unlock();
    // Under `kilit` the watcher is either before its look or waiting.
    std::lock_guard bk(kilit);
    bekci_cv.notify_all();
  }

  std::chrono::milliseconds akis_denetim_araligi() const {
    return std::clamp<std::chrono::milliseconds>(ayar.okunmayan_sure / 4, std::chrono::milliseconds(10),
                                                  std::chrono::seconds(1));
  }

  void basliklar_geldi(MHD_Connection* c) {
    std::lock_guard k(baglanti_kilidi);
    if (auto* b = kayit(c)) b->basliklar_tamam = true;
  }

  // A kept connection's next request has its own time for its headers.
  void istek_bitti(MHD_Connection* c) {
    std::lock_guard k(baglanti_kilidi);
    if (auto* b = kayit(c)) {
      b->basliklar_tamam = false;
      b->akis = false;
      b->dolu.reset();
      b->bas = Saat::now();
    }
  }

  void akis_izle(MHD_Connection* c) {
    std::unique_lock k(baglanti_kilidi);
    if (auto* b = kayit(c)) {
      b->akis = true;
      denetim_iste(k, Saat::now() + akis_denetim_araligi());
    }
  }

  // Under `kilit`, from the watcher: shuts down every connection whose headers are late and every
  // stream whose page has not read for the while; when it wants to look again.
  Saat::time_point baglantilari_denetle(Saat::time_point simdi) {
    std::lock_guard k(baglanti_kilidi);
    auto sonraki = Saat::time_point::max();
    for (auto& [_, b] : baglantilar) {
      if (b.kesildi || b.soket == MHD_INVALID_SOCKET) continue;
      if (!b.basliklar_tamam) {
        auto vakit = b.bas + ayar.baslik_suresi;
        if (vakit <= simdi) {
          ::shutdown(b.soket, SHUT_RDWR);
          b.kesildi = true;
        } else {
          sonraki = std::min(sonraki, vakit);
        }
        continue;
      }
      if (!b.akis) continue;
      // Unsent bytes that stay over the bound: the page has not read for the while.
      int gonderilmemis = 0;
      if (::ioctl(b.soket, SIOCOUTQ, &gonderilmemis) != 0 || std::size_t(gonderilmemis) <= ayar.okunmayan_bayt) {
        b.dolu.reset();
      } else if (!b.dolu) {
        b.dolu = simdi;
      } else if (simdi - *b.dolu >= ayar.okunmayan_sure) {
        // Reset rather than closed, so the unsent bytes are dropped now, not held for the page.
        linger hemen{1, 0};
        ::setsockopt(b.soket, SOL_SOCKET, SO_LINGER, &hemen, sizeof hemen);
        ::shutdown(b.soket, SHUT_RDWR);
        b.kesildi = true;
        continue;
      }
      sonraki = std::min(sonraki, simdi + akis_denetim_araligi());
    }
    denetim_vakti = sonraki;
    return sonraki;
  }

  // Under `kilit`, from the watcher: suspended streams whose beat is due are woken to send it; when
  // the next beat is due.
  Saat::time_point nabizlari_uyandir(Saat::time_point simdi) {
    auto sonraki = Saat::time_point::max();
    for (auto& a : akislar) {
      if (!a->askida) continue;
      auto vakit = a->son_yazma + ayar.nabiz;
      if (vakit <= simdi)
        uyandir(*a);
      else
        sonraki = std::min(sonraki, vakit);
    }
    return sonraki;
  }

  void bekci_dongusu() {
    std::unique_lock k(kilit);
    while (!duruyor) {
      auto simdi = Saat::now();
      bekci_uyanisi = simdi + std::min<std::chrono::milliseconds>(ayar.ayrilma_payi, std::chrono::milliseconds(200));
      bekci_uyanisi = std::min(bekci_uyanisi, nabizlari_uyandir(simdi));
      bekci_uyanisi = std::min(bekci_uyanisi, baglantilari_denetle(simdi));
      bekci_cv.wait_until(k, bekci_uyanisi);
      if (duruyor) break;
      std::vector<std::uint64_t> gidenler;
      simdi = Saat::now();
      // A launch whose page never came is given up; a shown window without a page is then closed.
      std::erase_if(bekleyen_acilislar, [&](const Acilis& a) {
        if (simdi < a.son) return false;
        bitenler.emplace_back(a.kimlik, a.numara);
        if (auto it = pencereler.find(a.kimlik); it != pencereler.end()) {
          auto& w = *it->second;
          w.kapat_bekliyor = false;
          w.kopma.reset();
          if (w.gorunur && !w.akis_var) gidenler.push_back(a.kimlik);
        }
        return true;
      });
      // A window waiting for the browser it asked for is not closed by its earlier page's end.
      for (auto& [kimlik, w] : pencereler) {
        if (w->akis_var || !w->kopma || acilis_bekliyor(*w) || simdi - *w->kopma < ayar.ayrilma_payi) continue;
        w->kopma.reset();
        if (w->gorunur) gidenler.push_back(kimlik);
      }
      auto acilacak = std::move(acilacaklar);
      acilacaklar.clear();
      auto biten = std::move(bitenler);
      bitenler.clear();
      Uygulama* u = uygulama;
      k.unlock();
      // Opened before anything is removed: a launch is never given up before its opening.
      for (auto& [d, a, numara] : acilacak) ayar.acici->ac(d, a, numara);
      for (auto [kimlik, numara] : biten) ayar.acici->bitti(kimlik, numara);
      if (u)
        for (auto kimlik : gidenler) u->pencereler().bitti_bildir(kimlik);
      k.lock();
    }
  }

  // The library aborts when it is stopped with a connection suspended: every stream is woken to end
  // itself first. Whatever else browsers hold open is closed, not waited for.
  void durdur() {
    {
      std::unique_lock k(kilit);
      duruyor = true;
      uygulama = nullptr;
      for (auto& a : akislar) uyandir(*a);
      akis_cv.wait_for(k, AKIS_BITISI, [&] { return akislar.empty(); });
    }
    bekci_cv.notify_all();
    if (sunucu) MHD_stop_daemon(sunucu);
    if (bekci.joinable()) bekci.join();
    acilislari_bitir();
  }
};

namespace {

using Ic = WebKoprusu::Ic;

VeriBasliklari veri_basliklari(MHD_Connection* c) {
  return {sayi_oku(deger(c, "X-Kopru-Pencere")), std::string(deger(c, "X-Kopru-Sir")),
          std::string(deger(c, "X-Kopru-Sayfa")), sayi_oku(deger(c, "X-Kopru-Alinan"))};
}

// The stream's content: the queue's lines, a heartbeat after a quiet beat; with nothing to send the
// connection is suspended until something is queued, the beat is due or the bridge stops.
ssize_t akis_oku(void* cls, std::uint64_t, char* tampon, std::size_t en_cok) {
  auto& a = **static_cast<AkisPtr*>(cls);
  auto* ic = a.ic;
  std::lock_guard k(ic->kilit);
  if (a.yazilan == a.bekleyen.size()) {
    a.bekleyen.clear();
    a.yazilan = 0;
    auto satirlar = ic->akis_sirasi(a);
    if (!satirlar) return MHD_CONTENT_READER_END_OF_STREAM;
    a.bekleyen = std::move(*satirlar);
    if (a.bekleyen.empty()) {
      auto simdi = Saat::now();
      if (simdi - a.son_yazma < ic->ayar.nabiz) {
        a.askida = true;
        MHD_suspend_connection(a.baglanti);
        if (a.son_yazma + ic->ayar.nabiz < ic->bekci_uyanisi) ic->bekci_cv.notify_all();
        return 0;
      }
      a.bekleyen = "{\"tur\":\"nabiz\"}\n";
    }
  }
  auto n = std::min(en_cok, a.bekleyen.size() - a.yazilan);
  std::memcpy(tampon, a.bekleyen.data() + a.yazilan, n);
  a.yazilan += n;
  a.son_yazma = Saat::now();
  return static_cast<ssize_t>(n);
}

MHD_Result akis_istegi(Ic& ic, MHD_Connection* c, void** baglam) {
  Cevap ret;
  auto w = ic.dogrula(veri_basliklari(c), ret);
  if (!w) return gonder(c, ret);
  auto son = sayi_oku(deger(c, "son", MHD_GET_ARGUMENT_KIND)).value_or(0);
  auto a = std::make_shared<Akis>();
  a->w = w;
  a->baglanti = c;
  if (auto r = ic.akis_ac(a, son)) return gonder(c, *r);
  // Its completion forgets the stream, whether or not the answer could be queued.
  *baglam = new IstekDurumu{IstekDurumu::Tur::Akis, w, {}, {}, a};
  // The response owns its reader's reference once it exists; until then it is freed here.
  auto okuyucu = std::make_unique<AkisPtr>(a);
  auto* r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, &akis_oku, okuyucu.get(),
                                              [](void* p) { delete static_cast<AkisPtr*>(p); });
  if (!r) return MHD_NO;
  okuyucu.release();
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "Cache-Control", "no-store");
  MHD_add_response_header(r, "Content-Type", "application/x-ndjson");
  auto sonuc = MHD_queue_response(c, 200, r);
  MHD_destroy_response(r);
  if (sonuc == MHD_YES) ic.akis_izle(c);
  return sonuc;
}

// Every check on the headers is made here, at the handler's first call, before any body is read;
// a request answered here never has its body read, and a refusal closes its connection.
MHD_Result ilk_cagri(Ic& ic, MHD_Connection* c, std::string_view yol, std::string_view yontem, void** baglam) {
  if (deger(c, "Host") != ic.ev) return gonder(c, red(403, "geçersiz Host"));
  if (var_mi(c, "Origin") && deger(c, "Origin") != ic.kok()) return gonder(c, red(403, "yabancı köken"));
  if (yontem == "OPTIONS") return gonder(c, red(403, "ön istek reddedildi"));
  // The pages never send one; a body's length is known before it is read.
  if (var_mi(c, "Transfer-Encoding")) return gonder(c, red(411, "gövdenin uzunluğu bildirilmeli"));
  if (!uzunluklar_tutarli(c)) return gonder(c, red(400, "çelişen Content-Length"));
  if (yontem == "POST") {
    if (yol != YOL_KOMUT && yol != YOL_ISLEM) return gonder(c, red(405, "yöntem kabul edilmez"));
    if (var_mi(c, "Content-Length")) {
      auto uzunluk = sayi_oku(deger(c, "Content-Length"));
      if (!uzunluk) return gonder(c, red(400, "geçersiz istek"));
      if (*uzunluk > ic.ayar.govde_siniri) return gonder(c, red(413, "istek çok büyük"));
    }
    Cevap ret;
    auto b = veri_basliklari(c);
    auto w = ic.dogrula(b, ret);
    if (!w) return gonder(c, ret);
    auto tur = yol == YOL_KOMUT ? IstekDurumu::Tur::Komut : IstekDurumu::Tur::Islem;
    *baglam = new IstekDurumu{tur, w, std::move(b.sayfa), {}, nullptr};
    return MHD_YES;
  }
  if (yontem != "GET" && yontem != "HEAD") return gonder(c, red(405, "yöntem kabul edilmez"));
  if (yontem == "GET" && yol == YOL_AKIS) return akis_istegi(ic, c, baglam);
  if (yol.starts_with("/_kopru/")) return gonder(c, red(404, "yok"));
  return gonder(c, ic.varlik(sayi_oku(deger(c, "w", MHD_GET_ARGUMENT_KIND)), yol));
}

MHD_Result erisim(void* cls, MHD_Connection* c, const char* yol, const char* yontem, const char*, const char* veri,
                  std::size_t* veri_boyu, void** baglam) {
  auto* ic = static_cast<Ic*>(cls);
  auto* d = static_cast<IstekDurumu*>(*baglam);
  if (!d) {
    ic->basliklar_geldi(c);
    return ilk_cagri(*ic, c, yol, yontem, baglam);
  }
  if (d->tur == IstekDurumu::Tur::Akis) return MHD_YES;  // its answer is queued
  if (*veri_boyu) {
    // Within the length the headers stated, which is within the limit.
    if (d->govde.size() + *veri_boyu > ic->ayar.govde_siniri) return MHD_NO;
    d->govde.append(veri, *veri_boyu);
    *veri_boyu = 0;
    return MHD_YES;
  }
  return gonder(c, d->tur == IstekDurumu::Tur::Komut ? ic->komut(*d) : ic->islem(*d));
}

// The library reports every request it showed the handler as complete, the streams' included.
void tamamlandi(void* cls, MHD_Connection* c, void** baglam, MHD_RequestTerminationCode) {
  std::unique_ptr<IstekDurumu> d(static_cast<IstekDurumu*>(*baglam));
  *baglam = nullptr;
  auto* ic = static_cast<Ic*>(cls);
  ic->istek_bitti(c);
  if (d && d->akis) ic->akis_bitti(*d->akis);
}

// The library closes the socket only after it reports the connection closed, so a socket in the
// records is never another one under the same number.
void baglanti_bildirimi(void* cls, MHD_Connection* c, void** baglam, MHD_ConnectionNotificationCode kod) {
  auto* ic = static_cast<Ic*>(cls);
  std::unique_lock k(ic->baglanti_kilidi);
  if (kod != MHD_CONNECTION_NOTIFY_STARTED) {
    ic->baglantilar.erase(c);
    *baglam = nullptr;
    return;
  }
  auto& b = ic->baglantilar[c];
  auto* bilgi = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (bilgi) b.soket = bilgi->connect_fd;
  b.bas = Saat::now();
  *baglam = &b;
  ic->denetim_iste(k, b.bas + ic->ayar.baslik_suresi);
}

}  // namespace

ortak::Sonuc<std::unique_ptr<WebKoprusu>> WebKoprusu::baslat(KopruAyari ayar) {
  // A page that goes away mid-write must not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  auto ic = std::make_shared<Ic>(std::move(ayar));
  auto soket = dinleme_soketi(ic->ayar.port);
  if (!soket) return ortak::hata("köprü açılamadı: " + soket.error().mesaj);
  sockaddr_in a{};
  socklen_t boy = sizeof a;
  ::getsockname(*soket, reinterpret_cast<sockaddr*>(&a), &boy);
  ic->port = ntohs(a.sin_port);
  ic->ev = fmt::format("127.0.0.1:{}", ic->port);
  auto baglanti_siniri = tanimlayicilara_sigdir(ic->ayar.baglanti_siniri);
  Ic* p = ic.get();
  // One polling thread serves every connection.
  ic->sunucu = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &erisim, p,
      MHD_OPTION_LISTEN_SOCKET, MHD_socket{*soket}, MHD_OPTION_CONNECTION_LIMIT, baglanti_siniri,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, std::size_t{ic->ayar.baglanti_bellegi}, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(ic->ayar.zaman_asimi.count()), MHD_OPTION_NOTIFY_COMPLETED, &tamamlandi, p,
      MHD_OPTION_NOTIFY_CONNECTION, &baglanti_bildirimi, p, MHD_OPTION_END);
  // The socket is the server's from here on (it closes it when it stops).
  if (!ic->sunucu) return ortak::hata("köprü açılamadı: HTTP sunucusu başlatılamadı");
  ic->bekci = std::thread([p] { p->bekci_dongusu(); });
  return std::unique_ptr<WebKoprusu>(new WebKoprusu(std::move(ic)));
}

WebKoprusu::WebKoprusu(std::shared_ptr<Ic> ic) : ic_(std::move(ic)) {}

WebKoprusu::~WebKoprusu() { ic_->durdur(); }

std::uint16_t WebKoprusu::port() const { return static_cast<std::uint16_t>(ic_->port); }

std::optional<std::string> WebKoprusu::adres(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it == ic_->pencereler.end()) return std::nullopt;
  return ic_->adres(*it->second);
}

std::size_t WebKoprusu::kuyruk_bayti(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  return it == ic_->pencereler.end() ? 0 : it->second->kuyruk.bayt();
}

void WebKoprusu::baglan(Uygulama& uygulama) {
  std::lock_guard k(ic_->kilit);
  ic_->uygulama = &uygulama;
}

void WebKoprusu::pencere_degisti(PencereIslemi islem, const PencereDurumu& d) {
  std::lock_guard k(ic_->kilit);
  if (islem == PencereIslemi::Olustur) {
    auto w = std::make_shared<BagliPencere>(ic_->ayar.kuyruk_siniri);
    w->kimlik = d.kimlik;
    w->etiket = d.ayar.etiket;
    std::array<std::uint8_t, 32> sir;
    randombytes_buf(sir.data(), sir.size());
    w->sir = ortak::onaltilik_yaz(sir);
    w->durum = d;
    ic_->pencereler[d.kimlik] = std::move(w);
    return;
  }
  auto it = ic_->pencereler.find(d.kimlik);
  if (it == ic_->pencereler.end()) return;
  auto& w = *it->second;
  w.durum = d;
  switch (islem) {
    case PencereIslemi::Goster:
      w.gorunur = true;
      w.kapat_bekliyor = false;
      // A new showing: the end of an earlier page no longer counts against the window.
      w.kopma.reset();
      // No page (not yet, or the user closed its window), or the page was told to close, and no
      // browser window on its way: one opens on the address.
      if (!ic_->acilis_bekliyor(w) && (!w.akis_var || w.kapat_denen_nesil == w.akis_nesli)) ic_->tarayici_iste(w);
      break;
    case PencereIslemi::Gizle:
      w.gorunur = false;
      // A browser window on its way closes once its page connects.
      w.kapat_bekliyor = ic_->acilis_bekliyor(w);
      ic_->sayfaya_soyle(w, "kapat");
      w.kapat_denen_nesil = w.akis_nesli;
      break;
    case PencereIslemi::Odakla:
      ic_->sayfaya_soyle(w, "odakla");
      break;
    case PencereIslemi::BoyutAyarla:
      ic_->sayfaya_soyle(w, "boyut", JsonDeger{{"genislik", d.boyut.genislik}, {"yukseklik", d.boyut.yukseklik}});
      if (w.gorunur) ic_->ayar.acici->degisti(d);
      break;
    case PencereIslemi::KonumAyarla:
      if (d.konum) ic_->sayfaya_soyle(w, "konum", JsonDeger{{"x", d.konum->x}, {"y", d.konum->y}});
      if (w.gorunur) ic_->ayar.acici->degisti(d);
      break;
    case PencereIslemi::Kapat:
      w.gorunur = false;
      w.kapandi = true;
      ic_->sayfaya_soyle(w, "kapat");
      ic_->akislari_uyandir(w);
      ic_->pencereler.erase(it);
      break;
    default:
      break;
  }
}

void WebKoprusu::yay(std::string_view ad, const JsonDeger& veri) {
  auto govde = fmt::format("\"tur\":\"olay\",\"ad\":{},\"veri\":{}}}", ortak::json::sikisik_metin(ortak::json::metin_degeri(ad)),
                           ortak::json::sikisik_metin(veri));
  auto tur = ad == "durum" ? OlayKuyrugu::Tur::Durum : OlayKuyrugu::Tur::Olay;
  std::lock_guard k(ic_->kilit);
  for (auto& [_, w] : ic_->pencereler)
    if (w->dinlenen.contains(ad)) ic_->ekle(*w, tur, govde);
}

void WebKoprusu::surukle_bildir(std::uint64_t kimlik, const SurukleOlayi& o) {
  static constexpr std::string_view turler[] = {"gir", "uzerinde", "birak", "ayril"};
  JsonDeger veri{{"tur", turler[static_cast<int>(o.tur)]}, {"yollar", o.yollar}, {"konum", {{"x", o.x}, {"y", o.y}}}};
  auto govde = fmt::format("\"tur\":\"olay\",\"ad\":\"masaustu:surukle\",\"veri\":{}}}", ortak::json::sikisik_metin(veri));
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it != ic_->pencereler.end() && it->second->dinlenen.contains("masaustu:surukle"))
    ic_->ekle(*it->second, OlayKuyrugu::Tur::Olay, govde);
}

std::vector<Monitor> WebKoprusu::monitorler() {
  if (ic_->ayar.monitorler) return ic_->ayar.monitorler();
  std::lock_guard k(ic_->kilit);
  std::vector<Monitor> r;
  for (auto& [_, m] : ic_->monitorler) r.push_back(m);
  return r;
}

void WebKoprusu::cikiyor() {
  std::unique_lock k(ic_->kilit);
  for (auto& [_, w] : ic_->pencereler) ic_->sayfaya_soyle(*w, "kapat");
  // Give the streams a moment to carry it before the process ends.
  auto son = Saat::now() + std::chrono::seconds(1);
  while (Saat::now() < son) {
    bool bekleyen = false;
    for (auto& [_, w] : ic_->pencereler) bekleyen |= w->akis_var && w->kuyruk.gonderilecek_var_mi();
    if (!bekleyen) break;
    ic_->bekci_cv.wait_for(k, std::chrono::milliseconds(20));
  }
}

}  // namespace masaustu
