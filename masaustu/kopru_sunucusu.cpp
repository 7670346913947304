// The bridge's HTTP server on libmicrohttpd: a thin adapter that reads a request's method, path and
// headers at the handler's first call, makes the checks every request gets, and hands the rest to
// the page protocol (kopru.cpp).
#include <linux/sockios.h>
#include <microhttpd.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "masaustu/kopru.hpp"
#include "masaustu/kopru_ic.hpp"
#include "ortak/sinyaller.hpp"

namespace masaustu {

using namespace kopru_ici;

namespace {

// The connections' records (kopru_ic.hpp) keep a socket as an int, -1 for none.
static_assert(std::is_same_v<MHD_socket, int> && MHD_INVALID_SOCKET == -1);

constexpr std::string_view YOL_KOMUT = "/_kopru/komut";
constexpr std::string_view YOL_ISLEM = "/_kopru/islem";
constexpr std::string_view YOL_AKIS = "/_kopru/akis";
// How long a stopping bridge lets its streams end before it closes every connection.
constexpr auto AKIS_BITISI = std::chrono::milliseconds(250);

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

// The connection limit that fits the descriptor limit, up to `istenen`.
unsigned tanimlayicilara_sigan(unsigned istenen) {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return istenen;
  if (r.rlim_cur >= istenen + BASKA_TANIMLAYICILAR) return istenen;
  return static_cast<unsigned>(std::max<rlim_t>(16, r.rlim_cur / 2));
}

// The watcher's record of the connection.
BaglantiKaydi* kayit(MHD_Connection* c) {
  auto* b = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return b ? static_cast<BaglantiKaydi*>(b->socket_context) : nullptr;
}

// The connection no longer waits for a request's headers.
void bekleyislerden_cikar(std::list<MHD_Connection*>& bekleyenler, BaglantiKaydi& b) {
  if (!b.bekleyis) return;
  bekleyenler.erase(*b.bekleyis);
  b.bekleyis.reset();
}

// How many of the connections that have waited longest are looked at when some must be shut: a
// bounded cost for each new connection of a flood.
constexpr std::size_t BAKILAN_BEKLEYEN = 32;

// A head ends with an empty line; the library takes a bare line feed as a line's end too.
bool bas_tam_mi(std::string_view v) {
  return v.find("\n\r\n") != std::string_view::npos || v.find("\n\n") != std::string_view::npos;
}

}  // namespace

void WebKoprusu::Ic::uyandir(Akis& a) {
  if (!a.askida) return;
  a.askida = false;
  MHD_resume_connection(a.baglanti);
}

void WebKoprusu::Ic::denetim_iste(std::unique_lock<std::mutex>& k, Saat::time_point vakit) {
  if (vakit >= denetim_vakti) return;
  k.unlock();
  // Under `kilit` the watcher is either before its look or waiting.
  std::lock_guard bk(kilit);
  bekci_cv.notify_all();
}

std::chrono::milliseconds WebKoprusu::Ic::akis_denetim_araligi() const {
  return std::clamp<std::chrono::milliseconds>(ayar.okunmayan_sure / 4, std::chrono::milliseconds(10),
                                                std::chrono::seconds(1));
}

void WebKoprusu::Ic::basligi_bekle(MHD_Connection* c, BaglantiKaydi& b) {
  b.basliklar_tamam = false;
  b.bas = Saat::now();
  if (!b.bekleyis) b.bekleyis = basligi_bekleyenler.insert(basligi_bekleyenler.end(), c);
}

void WebKoprusu::Ic::bekleyenleri_azalt() {
  if (basligi_bekleyenler.size() <= basligi_bekleyen_siniri) return;
  const auto fazla = basligi_bekleyenler.size() - basligi_bekleyen_siniri;
  // The server reads its new connections only after it has started all it was handed: a request
  // already whole in its socket still counts as waiting meanwhile, and is never shut for them.
  // One poll looks at the oldest; only a socket with bytes in it is read (without taking them).
  std::array<pollfd, BAKILAN_BEKLEYEN> p;
  std::array<BaglantiKaydi*, BAKILAN_BEKLEYEN> kayitlar;
  std::size_t n = 0;
  for (auto it = basligi_bekleyenler.begin(); it != basligi_bekleyenler.end() && n < p.size(); ++it, ++n) {
    kayitlar[n] = &baglantilar.at(*it);
    p[n] = {kayitlar[n]->soket, POLLIN | POLLRDHUP, 0};
  }
  if (::poll(p.data(), n, 0) < 0) return;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(p[i].revents & POLLIN)) continue;
    auto okunan = ::recv(p[i].fd, bakis_tamponu.data(), bakis_tamponu.size(), MSG_PEEK | MSG_DONTWAIT);
    if (okunan > 0 && bas_tam_mi(std::string_view(bakis_tamponu.data(), static_cast<std::size_t>(okunan))))
      kayitlar[i] = nullptr;
  }
  // Those whose peer has gone lose nothing; then the one that has waited longest (shutting the
  // newest instead would shut a page's connection with the rest).
  std::size_t kesilen = 0;
  for (bool karsi_kapandi : {true, false})
    for (std::size_t i = 0; i < n && kesilen < fazla; ++i) {
      if (!kayitlar[i] || bool(p[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != karsi_kapandi) continue;
      kes(*kayitlar[i]);
      ++kesilen;
    }
}

void WebKoprusu::Ic::kes(BaglantiKaydi& b, bool sifirla) {
  bekleyislerden_cikar(basligi_bekleyenler, b);
  if (b.kesildi) return;
  b.kesildi = true;
  if (b.soket == MHD_INVALID_SOCKET) return;
  if (sifirla) {
    linger hemen{1, 0};
    ::setsockopt(b.soket, SOL_SOCKET, SO_LINGER, &hemen, sizeof hemen);
  }
  ::shutdown(b.soket, SHUT_RDWR);
}

bool WebKoprusu::Ic::basliklar_geldi(MHD_Connection* c) {
  std::lock_guard k(baglanti_kilidi);
  auto* b = kayit(c);
  if (!b) return true;
  bekleyislerden_cikar(basligi_bekleyenler, *b);
  b->basliklar_tamam = true;
  return !b->kesildi;
}

void WebKoprusu::Ic::istek_bitti(MHD_Connection* c) {
  std::lock_guard k(baglanti_kilidi);
  auto* b = kayit(c);
  if (!b || b->kesildi) return;
  b->akis = false;
  b->dolu.reset();
  basligi_bekle(c, *b);
}

void WebKoprusu::Ic::akis_izle(MHD_Connection* c) {
  std::unique_lock k(baglanti_kilidi);
  if (auto* b = kayit(c)) {
    b->akis = true;
    denetim_iste(k, Saat::now() + akis_denetim_araligi());
  }
}

Saat::time_point WebKoprusu::Ic::baglantilari_denetle(Saat::time_point simdi) {
  std::lock_guard k(baglanti_kilidi);
  auto sonraki = Saat::time_point::max();
  std::vector<MHD_Connection*> kapananlar;
  for (auto& [c, b] : baglantilar) {
    if (b.kesildi || b.soket == MHD_INVALID_SOCKET) continue;
    if (!b.basliklar_tamam) {
      auto vakit = b.bas + ayar.baslik_suresi;
      if (vakit <= simdi) {
        kes(b);
      } else {
        sonraki = std::min(sonraki, vakit);
      }
      continue;
    }
    if (!b.akis) continue;
    // The library does not look at a suspended stream's socket: a page that went (its browser
    // closed or killed) is seen here, without a byte sent to the pages that are there.
    pollfd p{b.soket, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
      kes(b);
      kapananlar.push_back(c);
      continue;
    }
    // Unsent bytes that stay over the bound: the page has not read for the while.
    int gonderilmemis = 0;
    if (::ioctl(b.soket, SIOCOUTQ, &gonderilmemis) != 0 || std::size_t(gonderilmemis) <= ayar.okunmayan_bayt) {
      b.dolu.reset();
    } else if (!b.dolu) {
      b.dolu = simdi;
    } else if (simdi - *b.dolu >= ayar.okunmayan_sure) {
      // Reset rather than closed, so the unsent bytes are dropped now, not held for the page.
      kes(b, true);
      continue;
    }
    sonraki = std::min(sonraki, simdi + akis_denetim_araligi());
  }
  for (auto& a : akislar)
    if (std::ranges::find(kapananlar, a->baglanti) != kapananlar.end()) {
      a->kapatildi = true;
      uyandir(*a);
    }
  denetim_vakti = sonraki;
  return sonraki;
}

void WebKoprusu::Ic::durdur() {
  // A page that connects from here on waits in the kernel's queue until the sockets close.
  kabulu_bitir();
  {
    std::unique_lock k(kilit);
    if (duruyor) return;  // at the end of an exit, and again when the bridge goes
    duruyor = true;
    uygulama = nullptr;
    for (auto& a : akislar) uyandir(*a);
    akis_cv.wait_for(k, AKIS_BITISI, [&] { return akislar.empty(); });
  }
  bekci_cv.notify_all();
  if (sunucu) MHD_stop_daemon(sunucu);
  if (bekci.joinable()) bekci.join();
  acilislari_bitir();
  dinleyiciler.clear();
}

namespace {

using Ic = WebKoprusu::Ic;

VeriBasliklari veri_basliklari(MHD_Connection* c) {
  return {sayi_oku(deger(c, "X-Kopru-Pencere")), std::string(deger(c, "X-Kopru-Sir")),
          std::string(deger(c, "X-Kopru-Sayfa")), sayi_oku(deger(c, "X-Kopru-Alinan"))};
}

// The stream's content: the queue's lines. With nothing to send the connection is suspended until
// something is queued or the bridge stops: a page that has nothing to receive is sent nothing (no
// beat), so an idle page does no work for the stream. The watcher sees a page that goes.
ssize_t akis_oku(void* cls, std::uint64_t, char* tampon, std::size_t en_cok) {
  auto& a = **static_cast<AkisPtr*>(cls);
  auto* ic = a.ic;
  std::lock_guard k(ic->kilit);
  if (a.kapatildi) return MHD_CONTENT_READER_END_WITH_ERROR;
  if (a.yazilan == a.bekleyen.size()) {
    a.bekleyen.clear();
    a.yazilan = 0;
    auto satirlar = ic->akis_sirasi(a);
    if (!satirlar) return MHD_CONTENT_READER_END_OF_STREAM;
    a.bekleyen = std::move(*satirlar);
    if (a.bekleyen.empty()) {
      a.askida = true;
      MHD_suspend_connection(a.baglanti);
      return 0;
    }
  }
  auto n = std::min(en_cok, a.bekleyen.size() - a.yazilan);
  std::memcpy(tampon, a.bekleyen.data() + a.yazilan, n);
  a.yazilan += n;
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
  if (!ic.ev_gecerli(deger(c, "Host"), std::nullopt)) return gonder(c, red(403, "geçersiz Host"));
  if (var_mi(c, "Origin") && !ic.ev_gecerli(deger(c, "Host"), deger(c, "Origin")))
    return gonder(c, red(403, "yabancı köken"));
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
    // A request whose connection was shut meanwhile is dropped, not run without its answer.
    if (!ic->basliklar_geldi(c)) return MHD_NO;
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
    if (auto it = ic->baglantilar.find(c); it != ic->baglantilar.end()) {
      bekleyislerden_cikar(ic->basligi_bekleyenler, it->second);
      ic->baglantilar.erase(it);
    }
    *baglam = nullptr;
    ic->baglanti_kapandi();
    return;
  }
  auto& b = ic->baglantilar[c];
  auto* bilgi = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (bilgi) b.soket = bilgi->connect_fd;
  *baglam = &b;
  ic->baglanti_basladi(b.soket);
  ic->basligi_bekle(c, b);
  ic->bekleyenleri_azalt();
  ic->denetim_iste(k, b.bas + ic->ayar.baslik_suresi);
}

}  // namespace

void kopru_surecini_hazirla(unsigned baglanti_siniri) {
  // A page that goes away mid-write must not end the process.
  ortak::surec_sinyallerini_hazirla();
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return;
  rlim_t gereken = baglanti_siniri + BASKA_TANIMLAYICILAR;
  if (r.rlim_cur < gereken) {
    r.rlim_cur = std::min(gereken, r.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
}

ortak::Sonuc<std::unique_ptr<WebKoprusu>> WebKoprusu::baslat(KopruAyari ayar) {
  auto ic = std::make_shared<Ic>(std::move(ayar));
  auto dinleyiciler = dinleyicileri_ac(ic->ayar.port, ic->ayar.ev_cekici);
  if (!dinleyiciler) return ortak::hata("köprü açılamadı: " + dinleyiciler.error().mesaj);
  ic->dinleyiciler = std::move(dinleyiciler->soketler);
  ic->port = dinleyiciler->port;
  ic->evler = std::move(dinleyiciler->evler);
  ic->kabul_uyandirma = ortak::Tanimlayici(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!ic->kabul_uyandirma.acik()) return ortak::hata("köprü açılamadı: " + ortak::sistem_hatasi(errno));
  ic->baglanti_siniri = tanimlayicilara_sigan(ic->ayar.baglanti_siniri);
  ic->basligi_bekleyen_siniri =
      std::clamp(ic->ayar.basligi_bekleyen_siniri, 1u, std::max(1u, ic->baglanti_siniri / 4));
  ic->bakis_tamponu.resize(ic->ayar.baglanti_bellegi);
  ic->sahip_sorgusunu_ac();
  Ic* p = ic.get();
  // One polling thread serves every connection; the library binds nothing itself. The accepting
  // thread keeps the connection limit; the library, which still counts a connection for a moment
  // after it reported it closed, would refuse one handed to it in that moment at the same limit.
  ic->sunucu = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_NO_LISTEN_SOCKET, 0,
      nullptr, nullptr, &erisim, p, MHD_OPTION_CONNECTION_LIMIT, 2 * ic->baglanti_siniri,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, std::size_t{ic->ayar.baglanti_bellegi}, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(ic->ayar.zaman_asimi.count()), MHD_OPTION_NOTIFY_COMPLETED, &tamamlandi, p,
      MHD_OPTION_NOTIFY_CONNECTION, &baglanti_bildirimi, p, MHD_OPTION_END);
  if (!ic->sunucu) return ortak::hata("köprü açılamadı: HTTP sunucusu başlatılamadı");
  ic->kabulcu = std::thread([p] { p->kabul_dongusu(); });
  pthread_setname_np(ic->kabulcu.native_handle(), "kopru-kabul");
  ic->bekci = std::thread([p] { p->bekci_dongusu(); });
  pthread_setname_np(ic->bekci.native_handle(), "kopru-bekci");
  return std::unique_ptr<WebKoprusu>(new WebKoprusu(std::move(ic)));
}

}  // namespace masaustu
