// The page bridge under another local program's connections: the user's own page loads and
// commands are answered whoever floods the port; the places of the connections are never lost.
#include <dlfcn.h>
#include <microhttpd.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "masaustu/kopru.hpp"
#include "masaustu/test/ham_baglanti.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "ortak/test/bekle.hpp"
#include "sistem/test/baglanti_seli.hpp"

namespace {

// The server's thread, held at its next wait for its sockets while a test asks: the connections it
// is handed meanwhile it starts all at once, before it reads any of them.
struct SunucuTutucu {
  std::atomic<bool> istendi{false};
  std::mutex m;
  std::condition_variable cv;
  bool tut = false;
  bool tutuluyor = false;
};
SunucuTutucu sunucu_tutucu;

// Connections handed to the server; the next `birakilacak` of them are dropped as the library drops
// one it cannot make the memory for: closed a moment later on another thread, with no notice.
std::atomic<int> verilen_baglanti{0};
std::atomic<int> birakilacak{0};

// The kernel's socket diagnostics cannot be asked while a test says so.
std::atomic<bool> netlink_yok{false};

}  // namespace

extern "C" int epoll_wait(int ep, epoll_event* olaylar, int en_cok, int sure) {
  static auto* gercek = reinterpret_cast<decltype(&epoll_wait)>(::dlsym(RTLD_NEXT, "epoll_wait"));
  char ad[16] = {};
  if (sunucu_tutucu.istendi && ::pthread_getname_np(::pthread_self(), ad, sizeof ad) == 0 &&
      std::string_view(ad) == "MHD-single") {
    std::unique_lock k(sunucu_tutucu.m);
    sunucu_tutucu.tutuluyor = sunucu_tutucu.tut;
    sunucu_tutucu.cv.notify_all();
    sunucu_tutucu.cv.wait(k, [] { return !sunucu_tutucu.tut; });
    sunucu_tutucu.tutuluyor = false;
  }
  return gercek(ep, olaylar, en_cok, sure);
}

extern "C" MHD_Result MHD_add_connection(MHD_Daemon* sunucu, MHD_socket soket, const sockaddr* adres,
                                         socklen_t boy) {
  static auto* gercek = reinterpret_cast<decltype(&MHD_add_connection)>(::dlsym(RTLD_NEXT, "MHD_add_connection"));
  ++verilen_baglanti;
  if (birakilacak > 0) {
    --birakilacak;
    std::thread([soket] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::close(soket);
    }).detach();
    return MHD_YES;
  }
  return gercek(sunucu, soket, adres, boy);
}

extern "C" int socket(int aile, int tur, int protokol) {
  static auto* gercek = reinterpret_cast<decltype(&socket)>(::dlsym(RTLD_NEXT, "socket"));
  if (aile == AF_NETLINK && netlink_yok) {
    errno = EAFNOSUPPORT;
    return -1;
  }
  return gercek(aile, tur, protokol);
}

namespace masaustu {
namespace {

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;
using test::DenemeSayfasi;
using test::HamBaglanti;
using test::KopruDuzeni;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Holds the server's thread from its construction (once the thread waits, `bekle`) until `birak`
// or its destruction.
class SunucuTutulur {
 public:
  SunucuTutulur() {
    std::lock_guard k(sunucu_tutucu.m);
    sunucu_tutucu.tut = true;
    sunucu_tutucu.istendi = true;
  }
  ~SunucuTutulur() {
    birak();
    sunucu_tutucu.istendi = false;
  }
  bool bekle() {
    std::unique_lock k(sunucu_tutucu.m);
    return sunucu_tutucu.cv.wait_for(k, 10s, [] { return sunucu_tutucu.tutuluyor; });
  }
  void birak() {
    {
      std::lock_guard k(sunucu_tutucu.m);
      sunucu_tutucu.tut = false;
    }
    sunucu_tutucu.cv.notify_all();
  }
};

// Commands that count their calls and answer at once.
struct SayanKomutlar {
  std::atomic<int> cagri{0};
  UygulamaKurulumu kurulum() {
    UygulamaKurulumu u;
    u.komutlar = [this](Cagri& c) {
      ++cagri;
      c.yanit(JsonDeger(nullptr));
      return true;
    };
    return u;
  }
};

// The sockets this process holds.
int soket_sayisi() {
  int n = 0;
  for (auto& g : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code e;
    if (std::filesystem::read_symlink(g.path(), e).string().starts_with("socket:")) ++n;
  }
  return n;
}

std::string sayfa_istegi(const KopruDuzeni& duzen, const Pencere& p) {
  return fmt::format("GET /?w={} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", p.kimlik(), duzen.port());
}

// --- floods ---

// How the user's requests fared, and the most sockets the process held meanwhile.
struct Istekler {
  int sayfa = 0, sayfa_yanitsiz = 0;
  int komut = 0, komut_yanitsiz = 0;
  std::chrono::milliseconds en_yavas{0};
  int en_cok_soket = 0;
  std::vector<std::string> hatalar;
};

// The user's own page load and a command, each on a new connection as the browser sends them, every
// `aralik` for `sure`; each must be answered within 2 s.
Istekler kullanicinin_istekleri(KopruDuzeni& duzen, const Pencere& p, std::chrono::milliseconds aralik,
                                std::chrono::milliseconds sure) {
  Istekler s;
  DenemeSayfasi sayfa(duzen.port(), p.kimlik(), duzen.sir(p));
  const auto son = Saat::now() + sure;
  std::uint64_t id = 0;
  for (auto vakit = Saat::now(); vakit < son; vakit += aralik) {
    std::this_thread::sleep_until(vakit);
    s.en_cok_soket = std::max(s.en_cok_soket, soket_sayisi());
    for (bool komut : {false, true}) {
      httplib::Client c("127.0.0.1", duzen.port());
      c.set_connection_timeout(2, 0);
      c.set_read_timeout(2, 0);
      c.set_write_timeout(2, 0);
      auto bas = Saat::now();
      auto r = komut ? c.Post("/_kopru/komut", sayfa.basliklar(),
                              fmt::format(R"({{"id":{},"komut":"yok","args":{{}}}})", ++id), "application/json")
                     : c.Get(fmt::format("/?w={}", p.kimlik()));
      auto gecen = std::chrono::duration_cast<std::chrono::milliseconds>(Saat::now() - bas);
      s.en_yavas = std::max(s.en_yavas, gecen);
      (komut ? s.komut : s.sayfa)++;
      if (!r || r->status != (komut ? 202 : 200)) {
        (komut ? s.komut_yanitsiz : s.sayfa_yanitsiz)++;
        s.hatalar.push_back(fmt::format("{} {} ms sonra: {}", komut ? "komut" : "sayfa", gecen.count(),
                                        r ? std::to_string(r->status) : httplib::to_string(r.error())));
      }
    }
  }
  return s;
}

struct Sel {
  const char* ad;
  std::vector<std::string> kip;
};
const Sel SELLER[] = {
    {"bağlanıp kapatan", {"baglan-kapat"}},
    {"bir bayt yazıp kapatan", {"bir-bayt"}},
    {"başlığını damlatan 1.100 bağlantı", {"damla", "1100"}},
};

// Each flood for two seconds while the user's page loads and commands come every 250 ms; `kullanici`
// runs the flood. Whose flood it is decides how many of its connections the bridge may hold.
void sel_altinda_istekler(std::optional<uid_t> kullanici) {
  for (auto& sel : SELLER) {
    SCOPED_TRACE(sel.ad);
    KopruDuzeni duzen;
    auto p = duzen.pencere("ayarlar");
    const int onceki_soket = soket_sayisi();
    auto argumanlar = sel.kip;
    argumanlar.insert(argumanlar.begin() + 1, {"127.0.0.1", std::to_string(duzen.port())});
    auto seli = sistem::test::baglanti_seli(argumanlar, kullanici);
    ASSERT_TRUE(seli) << seli.error().mesaj;
    std::this_thread::sleep_for(200ms);
    auto s = kullanicinin_istekleri(duzen, p, 250ms, 2s);
    std::cout << fmt::format("{}: sayfa {}/{} yanıtsız, komut {}/{} yanıtsız, en yavaş {} ms, en çok {} soket\n",
                             sel.ad, s.sayfa_yanitsiz, s.sayfa, s.komut_yanitsiz, s.komut, s.en_yavas.count(),
                             s.en_cok_soket - onceki_soket);
    EXPECT_EQ(s.sayfa_yanitsiz + s.komut_yanitsiz, 0) << fmt::format("{}", fmt::join(s.hatalar, "\n"));
    EXPECT_LT(s.en_yavas, 2s);
    // Another user's connections are never held; the user's own within the connection limit (those
    // waiting for their headers, and those shut that the server has not closed yet).
    EXPECT_LE(s.en_cok_soket - onceki_soket, kullanici ? 16 : int(KOPRU_BAGLANTI_SINIRI) + 8);
  }
}

// Another user's program floods the bridge's port: it has no window's secret, and none of its
// connections may cost the user's pages an answer.
TEST(KopruSeli, BaskaKullanicininSeliSayfalariBozmaz) {
  if (auto engel = sistem::test::baska_kullanici_engeli()) GTEST_SKIP() << *engel;
  sel_altinda_istekler(sistem::test::BASKA_KULLANICI);
}

// The same floods from a program of the user's own: its connections count, and still the user's
// requests, whole in their sockets, are all answered.
TEST(KopruSeli, KendiSelindeIsteklerYanitlanir) { sel_altinda_istekler(std::nullopt); }

// --- whose connections are served ---

// Another user's program gets nothing from the bridge, not even with a window's secret: its
// connection is closed unanswered and its command never runs. The user's own is answered.
TEST(KopruSeli, BaskaKullanicininBaglantisiSunulmaz) {
  struct Durum {
    const char* ad;
    std::optional<uid_t> kullanici;
    bool yanitlanir;
  };
  const Durum durumlar[] = {{"bu kullanıcı", std::nullopt, true},
                            {"başka kullanıcı", sistem::test::BASKA_KULLANICI, false}};
  std::optional<std::string> atlanan;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    if (d.kullanici) {
      if (auto engel = sistem::test::baska_kullanici_engeli()) {
        atlanan = *engel;
        continue;
      }
    }
    SayanKomutlar komutlar;
    KopruDuzeni duzen(komutlar.kurulum());
    auto p = duzen.pencere("ayarlar");
    DenemeSayfasi sayfa(duzen.port(), p.kimlik(), duzen.sir(p));
    auto sel = sistem::test::baglanti_seli(
        {"istek", "127.0.0.1", std::to_string(duzen.port()), sayfa.ham_komut(1, "say")}, d.kullanici);
    ASSERT_TRUE(sel) << sel.error().mesaj;
    auto satir = sel->satir_oku();
    ASSERT_TRUE(satir);
    if (d.yanitlanir) {
      EXPECT_THAT(*satir, StartsWith("HTTP/1.1 202"));
      EXPECT_TRUE(ortak::test::bekle([&] { return komutlar.cagri == 1; }));
    } else {
      EXPECT_EQ(*satir, "kapandi");
      // The user's own command after it runs, and alone.
      EXPECT_EQ(sayfa.komut(2, "say"), 202);
      EXPECT_TRUE(ortak::test::bekle([&] { return komutlar.cagri == 1; }));
      std::this_thread::sleep_for(50ms);
      EXPECT_EQ(komutlar.cagri, 1);
    }
  }
  if (atlanan) GTEST_SKIP() << "başka kullanıcı: " << *atlanan;
}

// A connection whose other end has been let go before the bridge took it is nobody's (the kernel
// no longer says whose it was): it is closed uncounted, its command never runs and it holds no
// place. (The library would hold one whose peer sent a byte and closed until its inactivity
// timeout, not seeing the end behind the byte.) A connect-and-close flood of the user's own
// therefore costs no place either.
TEST(KopruSeli, KarsiUcuGitmisBaglantiYerTutmaz) {
  struct Durum {
    const char* ad;
    bool butun_komut;  // else one byte
  };
  for (auto d : {Durum{"bütün bir komut", true}, Durum{"bir bayt", false}}) {
    SCOPED_TRACE(d.ad);
    SayanKomutlar komutlar;
    KopruDuzeni duzen(komutlar.kurulum(), {.baglanti_siniri = 1, .zaman_asimi = 60s});
    auto p = duzen.pencere("ayarlar");
    DenemeSayfasi sayfa(duzen.port(), p.kimlik(), duzen.sir(p));
    // The page's stream holds the one place; what connects now waits in the kernel's queue.
    auto akis = std::make_unique<HamBaglanti>(duzen.port());
    ASSERT_TRUE(akis->yaz(sayfa.ham_akis()));
    ASSERT_TRUE(akis->cevap());
    {
      HamBaglanti giden(duzen.port());
      ASSERT_TRUE(giden.yaz(d.butun_komut ? sayfa.ham_komut(1, "say") : "P"));
    }
    // The stream ends: the accepting thread takes the waiting connection, then the page's command.
    akis.reset();
    EXPECT_EQ(sayfa.komut(2, "say"), 202);
    EXPECT_TRUE(ortak::test::bekle([&] { return komutlar.cagri == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(komutlar.cagri, 1);
  }
}

// Where the kernel cannot be asked who holds a connection's other end, the bridge says so once at
// its start and takes every local connection, as before it asked: the order in which waiting
// connections are shut still keeps the user's whole requests.
TEST(KopruSeli, SahibiSorulamazsaHerBaglantiKabulEdilir) {
  netlink_yok = true;
  testing::internal::CaptureStderr();
  std::optional<KopruDuzeni> duzen;
  try {
    duzen.emplace();
  } catch (...) {
    netlink_yok = false;
    testing::internal::GetCapturedStderr();
    throw;
  }
  netlink_yok = false;
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("bağlantıların sahibi sorulamıyor"));
  auto p = duzen->pencere("ayarlar");
  HamBaglanti b(duzen->port());
  ASSERT_TRUE(b.yaz(sayfa_istegi(*duzen, p)));
  auto c = b.cevap();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->durum, 200);
  if (auto engel = sistem::test::baska_kullanici_engeli()) GTEST_SKIP() << "başka kullanıcı: " << *engel;
  auto sel = sistem::test::baglanti_seli({"istek", "127.0.0.1", std::to_string(duzen->port()), sayfa_istegi(*duzen, p)},
                                         sistem::test::BASKA_KULLANICI);
  ASSERT_TRUE(sel) << sel.error().mesaj;
  EXPECT_THAT(sel->satir_oku().value_or(""), StartsWith("HTTP/1.1 200"));
}

// --- which waiting connection is shut ---

// The server reads its new connections only after it has started every one it was handed. A
// request already whole in its socket is never shut for newer connections; of the others, one
// whose peer has closed goes before one that has waited longer.
TEST(KopruSeli, TamGelenIstekYeniBaglantilaraFedaEdilmez) {
  KopruDuzeni duzen({}, {.zaman_asimi = 60s, .basligi_bekleyen_siniri = 3});
  auto p = duzen.pencere("ayarlar");
  const int once = verilen_baglanti;
  SunucuTutulur tutulur;
  HamBaglanti ilk(duzen.port());
  ASSERT_TRUE(ilk.yaz(sayfa_istegi(duzen, p)));
  ASSERT_TRUE(tutulur.bekle()) << "sunucu tutulamadı";
  HamBaglanti damlayan(duzen.port());
  ASSERT_TRUE(damlayan.yaz("GET / HTTP/1.1\r\nX-Damla: "));
  HamBaglanti ikinci(duzen.port());
  ASSERT_TRUE(ikinci.yaz(sayfa_istegi(duzen, p)));
  HamBaglanti giden(duzen.port());
  ASSERT_TRUE(giden.yaz("GET / HTTP/1.1\r\nX-Damla: "));
  giden.yazmayi_bitir();
  // Four wait, one more than may: all four started at once.
  ASSERT_TRUE(ortak::test::bekle([&] { return verilen_baglanti - once == 4; })) << verilen_baglanti - once;
  tutulur.birak();
  for (auto* b : {&ilk, &ikinci}) {
    auto c = b->cevap();
    ASSERT_TRUE(c) << "bütün gelen istek yanıtlanmadı";
    EXPECT_EQ(c->durum, 200);
  }
  EXPECT_TRUE(giden.kapanir_mi(2s));
  EXPECT_TRUE(damlayan.acik_mi()) << "karşısı kapanmışken daha uzun bekleyen kesildi";
}

// --- the places of the connections ---

// The library drops a connection it was handed, without any notice, when it cannot make the
// connection's memory. Such a connection gives its place back: with every place lost so, a page
// is still served.
TEST(KopruYerleri, SessizceBirakilanBaglantiYeriniVerir) {
  KopruDuzeni duzen({}, {.baglanti_siniri = 2});
  auto p = duzen.pencere("ayarlar");
  birakilacak = 2;
  std::vector<std::unique_ptr<HamBaglanti>> birakilanlar;
  for (int i = 0; i < 2; ++i) {
    birakilanlar.push_back(std::make_unique<HamBaglanti>(duzen.port()));
    ASSERT_TRUE(birakilanlar.back()->yaz(sayfa_istegi(duzen, p)));
  }
  for (auto& b : birakilanlar) EXPECT_TRUE(b->kapanir_mi(5s));
  EXPECT_EQ(birakilacak, 0);
  HamBaglanti sayfa(duzen.port());
  ASSERT_TRUE(sayfa.yaz(sayfa_istegi(duzen, p)));
  auto c = sayfa.cevap(3s);
  ASSERT_TRUE(c) << "yerler geri verilmedi";
  EXPECT_EQ(c->durum, 200);
}

}  // namespace
}  // namespace masaustu
