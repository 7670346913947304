#include "masaustu/kopru.hpp"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <microhttpd.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sodium.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <iostream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/test/ham_baglanti.hpp"
#include "masaustu/test/isgalci.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "ortak/test/geri_donus.hpp"
#include "sistem/test/baglanti_seli.hpp"

namespace {
std::atomic<bool> yanit_yapilamaz{false};

// Another process that takes an address on the port the bridge is about to bind it on, just before
// it does, as many times as a test asks (-1: every time).
struct OnceAlan {
  std::mutex kilit;
  std::function<bool(std::string_view)> hedef;  // which addresses it takes
  int kalan = 0;
  std::vector<std::unique_ptr<masaustu::test::Isgalci>> alinanlar;
};
OnceAlan once_alan;
thread_local bool isgalde = false;
}  // namespace

extern "C" int bind(int fd, const sockaddr* adres, socklen_t boy) {
  static auto* gercek = reinterpret_cast<decltype(&bind)>(::dlsym(RTLD_NEXT, "bind"));
  if (!isgalde && adres->sa_family == AF_INET) {
    const auto& a = *reinterpret_cast<const sockaddr_in*>(adres);
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    std::lock_guard k(once_alan.kilit);
    if (a.sin_port != 0 && once_alan.kalan != 0 && once_alan.hedef(ip)) {
      if (once_alan.kalan > 0) --once_alan.kalan;
      isgalde = true;
      once_alan.alinanlar.push_back(std::make_unique<masaustu::test::Isgalci>(ip, ntohs(a.sin_port)));
      isgalde = false;
    }
  }
  return gercek(fd, adres, boy);
}

// The library fails to make a stream's response only when it runs out of memory; here the next one
// fails when a test asks.
extern "C" MHD_Response* MHD_create_response_from_callback(std::uint64_t boy, std::size_t blok,
                                                           MHD_ContentReaderCallback okuyucu, void* cls,
                                                           MHD_ContentReaderFreeCallback birak) {
  if (yanit_yapilamaz.exchange(false)) return nullptr;
  static auto* gercek = reinterpret_cast<decltype(&MHD_create_response_from_callback)>(
      ::dlsym(RTLD_NEXT, "MHD_create_response_from_callback"));
  return gercek(boy, blok, okuyucu, cls, birak);
}

namespace masaustu {
namespace {

using nlohmann::json;
using test::DenemeSayfasi;
using test::KopruDuzeni;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Commands that the tests' pages call: "yankila" answers its arguments, "sonra" answers after the
// next "yankila", "hata" fails, "durumlu" pushes a "durum" event before it answers.
struct Komutlar {
  std::atomic<int> cagrilar{0};
  std::mutex kilit;
  std::optional<Yanit> bekleyen;

  UygulamaKurulumu kurulum(KopruDuzeni** duzen) {
    UygulamaKurulumu u;
    u.komutlar = [this, duzen](Cagri& c) {
      ++cagrilar;
      if (c.komut == "yankila") {
        std::optional<Yanit> onceki;
        {
          std::lock_guard k(kilit);
          onceki.swap(bekleyen);
        }
        c.yanit(JsonDeger{{"pencere", c.pencere}});
        if (onceki) (*onceki)(JsonDeger("sonra"));
        return true;
      }
      if (c.komut == "sonra") {
        std::lock_guard k(kilit);
        bekleyen.emplace(std::move(c.yanit));
        return true;
      }
      if (c.komut == "hata") {
        c.yanit(ortak::hata("geçersiz cihaz anahtarı"));
        return true;
      }
      if (c.komut == "durumlu") {
        (*duzen)->app().yay("durum", JsonDeger{{"n", 1}});
        c.yanit(JsonDeger(nullptr));
        return true;
      }
      return false;
    };
    return u;
  }
};

// Runs `adim` every `aralik` on a thread of its own until it is destroyed.
class Yinele {
 public:
  Yinele(std::chrono::milliseconds aralik, std::function<void()> adim)
      : t_([this, aralik, adim = std::move(adim)] {
          std::unique_lock k(m_);
          while (!cv_.wait_for(k, aralik, [&] { return dur_; })) {
            k.unlock();
            adim();
            k.lock();
            ++tur_;
            cv_.notify_all();
          }
        }) {}
  ~Yinele() {
    {
      std::lock_guard k(m_);
      dur_ = true;
    }
    cv_.notify_all();
    t_.join();
  }
  // Waits until `adim` has run `n` times.
  void bekle(int n) {
    std::unique_lock k(m_);
    cv_.wait(k, [&] { return tur_ >= n; });
  }
  int tur() {
    std::lock_guard k(m_);
    return tur_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool dur_ = false;
  int tur_ = 0;
  std::thread t_;
};

// Waits up to `sure` for `kosul`.
bool olana_kadar(const std::function<bool()>& kosul, std::chrono::milliseconds sure = std::chrono::seconds(10)) {
  auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct KopruTest : ::testing::Test {
  KopruTest() : duzen(komutlar.kurulum(&duzen_ptr)) { duzen_ptr = &duzen; }
  Komutlar komutlar;
  KopruDuzeni* duzen_ptr = nullptr;
  KopruDuzeni duzen;

  std::unique_ptr<DenemeSayfasi> sayfa(const Pencere& p, std::string sayfa_kimligi = "sayfa0001") {
    return std::make_unique<DenemeSayfasi>(duzen.port(), p.kimlik(), duzen.sir(p), std::move(sayfa_kimligi));
  }
  // The watcher opens browser windows on its own thread.
  std::vector<test::KayitliAcici::Acilis> acilislar(std::size_t en_az) {
    for (int i = 0; i < 200 && duzen.acici->acilislar().size() < en_az; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return duzen.acici->acilislar();
  }
  std::unique_ptr<httplib::Client> istemci() { return std::make_unique<httplib::Client>("127.0.0.1", duzen.port()); }
  std::string ev() { return "Host: 127.0.0.1:" + std::to_string(duzen.port()) + "\r\n"; }
};

// --- the asset protocol over HTTP ---

TEST_F(KopruTest, SayfaPolitikaVeNonceIleSunulur) {
  auto p = duzen.pencere("menu");
  auto c = istemci();
  auto r = c->Get("/?w=" + std::to_string(p.kimlik()) + "&x=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  auto politika = r->get_header_value("Content-Security-Policy");
  auto bas = r->body.find("nonce=\"") + 7;
  auto nonce = r->body.substr(bas, r->body.find('"', bas) - bas);
  EXPECT_EQ(nonce.size(), 24u);
  EXPECT_THAT(politika, HasSubstr("style-src 'self' 'unsafe-inline' 'nonce-" + nonce + "'"));
  EXPECT_THAT(politika, HasSubstr("script-src 'self' " + sha256_kaynagi(test::OLAGAN_BETIK)));
  EXPECT_THAT(r->body, HasSubstr("<meta name=\"masaustu-pencere\" content=\"menu\">"));
  EXPECT_EQ(r->body.find(duzen.sir(p)), std::string::npos);
  // Another serve, another nonce; an unknown window gets no label.
  auto r2 = c->Get("/index.html?w=999");
  EXPECT_EQ(r2->body.find("masaustu-pencere"), std::string::npos);
  EXPECT_EQ(r2->body.find(nonce), std::string::npos);
  auto js = c->Get("/assets/index-FerHCupD.js?v=2");
  EXPECT_EQ(js->body, test::OLAGAN_BETIK);
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_FALSE(js->has_header("Content-Security-Policy"));
}

// --- access rules: each refused with 403, nothing done ---

TEST_F(KopruTest, ErisimKurallariReddeder) {
  auto menu = duzen.pencere("menu");
  auto baska = duzen.pencere("baska");
  auto s = sayfa(menu);
  const std::string komut = R"({"id":1,"komut":"yankila","args":{}})";
  struct Durum {
    std::string ad;
    std::string yol;
    std::string govde;
    httplib::Headers ek;
    std::string neden;
  };
  std::vector<Durum> durumlar = {
      {"sır yok", "/_kopru/komut", komut, {{"X-Kopru-Sir", ""}}, "pencere sırrı yok"},
      {"yanlış sır", "/_kopru/komut", komut, {{"X-Kopru-Sir", std::string(64, 'a')}}, "pencere sırrı yanlış"},
      {"kısa sır", "/_kopru/komut", komut, {{"X-Kopru-Sir", duzen.sir(menu).substr(0, 63)}}, "pencere sırrı yanlış"},
      {"başkasının sırrı", "/_kopru/komut", komut, {{"X-Kopru-Sir", duzen.sir(baska)}}, "pencere sırrı yanlış"},
      {"bilinmeyen pencere", "/_kopru/komut", komut, {{"X-Kopru-Pencere", "999"}}, "pencere sırrı yanlış"},
      {"yanlış Host", "/_kopru/komut", komut, {{"Host", "ravez.localhost:" + std::to_string(duzen.port())}},
       "geçersiz Host"},
      {"adsız Host", "/_kopru/komut", komut, {{"Host", ":" + std::to_string(duzen.port())}}, "geçersiz Host"},
      // Names the pages are not served on: whoever holds what they resolve to is not the bridge.
      {"localhost", "/_kopru/komut", komut, {{"Host", "localhost:" + std::to_string(duzen.port())}}, "geçersiz Host"},
      {"::1", "/_kopru/komut", komut, {{"Host", "[::1]:" + std::to_string(duzen.port())}}, "geçersiz Host"},
      // The second address serves the windows whose zoom is their own, and is no wildcard for origins.
      {"başka adresin kökeni", "/_kopru/komut", komut,
       {{"Host", duzen.kopru().ev(true) + ":" + std::to_string(duzen.port())},
        {"Origin", "http://127.0.0.1:" + std::to_string(duzen.port())}},
       "yabancı köken"},
      // The fixed second address it used to be is served no more: anyone may hold it.
      {"127.0.0.2", "/_kopru/komut", komut, {{"Host", "127.0.0.2:" + std::to_string(duzen.port())}}, "geçersiz Host"},
      {"başka port", "/_kopru/komut", komut, {{"Host", "127.0.0.1:1"}}, "geçersiz Host"},
      {"yabancı köken", "/_kopru/komut", komut, {{"Origin", "http://evil.example"}}, "yabancı köken"},
      {"null köken", "/_kopru/komut", komut, {{"Origin", "null"}}, "yabancı köken"},
      {"sayfa kimliği yok", "/_kopru/komut", komut, {{"X-Kopru-Sayfa", ""}}, "geçersiz sayfa"},
      {"başka pencere adına", "/_kopru/islem", R"({"id":1,"islem":"window|show","args":{"etiket":"ayarlar"}})", {},
       "pencere yalnız kendi adına davranır"},
      {"izin dışı işlem", "/_kopru/islem", R"({"id":1,"islem":"window|set_position","args":{}})", {},
       "izin yok: window|set_position"},
      {"eklenti işlemi", "/_kopru/islem", R"({"id":1,"islem":"dialog|open","args":{}})", {}, "izin yok: dialog|open"},
      {"bilinmeyen işlem", "/_kopru/islem", R"({"id":1,"islem":"window|uç","args":{}})", {}, "izin yok: window|uç"},
      {"bilinmeyen rapor", "/_kopru/islem", R"({"id":1,"islem":"sayfa|uç","args":{}})", {}, "izin yok: sayfa|uç"},
  };
  for (auto& d : durumlar) {
    std::string cevap;
    EXPECT_EQ(s->gonder(d.yol, d.govde, d.ek, &cevap), 403) << d.ad;
    EXPECT_EQ(cevap, d.neden) << d.ad;
  }
  // A window whose label is not in the capability gets no framework operation, commands still.
  auto b = sayfa(baska);
  std::string cevap;
  EXPECT_EQ(b->islem(1, "event|listen", R"({"olay":"durum"})", &cevap), 403);
  EXPECT_EQ(cevap, "izin yok: event|listen");
  EXPECT_EQ(b->islem(2, "window|show", "{}"), 403);
  EXPECT_EQ(komutlar.cagrilar, 0);
  EXPECT_FALSE(menu.gorunur_mu().value());
  EXPECT_FALSE(baska.gorunur_mu().value());
  EXPECT_TRUE(duzen.acici->acilislar().empty());

  // A preflight, and a stream without a secret.
  auto c = istemci();
  auto r = c->Options("/_kopru/komut");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Headers"));
  EXPECT_EQ(c->Get("/_kopru/akis")->status, 403);
  EXPECT_EQ(c->Get("/", {{"Host", "evil.example"}})->status, 403);

  EXPECT_EQ(b->komut(3, "yankila"), 202);
  EXPECT_EQ(komutlar.cagrilar, 1);
}

// --- the pages' addresses: nobody but the bridge can answer them ---

// The addresses a browser connects to for a page's host: an IP literal as it is, and "localhost" as
// Chromium resolves it (IPv6 first), whatever the hosts file says.
std::vector<std::string> tarayicinin_adresleri(std::string_view ev) {
  if (ev == "localhost") return {"::1", "127.0.0.1"};
  if (ev.starts_with('[')) ev = ev.substr(1, ev.size() - 2);
  return {std::string(ev)};
}

// The host and port of "http://<host>:<port>/...".
std::pair<std::string, std::uint16_t> ev_ve_port(const std::string& adres) {
  auto bas = adres.find("://") + 3;
  auto son = adres.find('/', bas);
  auto iki_nokta = adres.rfind(':', son);
  return {adres.substr(bas, iki_nokta - bas),
          static_cast<std::uint16_t>(std::stoul(adres.substr(iki_nokta + 1, son - iki_nokta - 1)))};
}

// A window of the usual kind and the tray panel, whose zoom is its own.
std::vector<Pencere> iki_pencere(KopruDuzeni& duzen) {
  PencereAyari panel;
  panel.etiket = "menu";
  panel.gorunur = false;
  panel.ayri_yakinlastirma = true;
  return {duzen.pencere("ayarlar"), *duzen.app().pencere_olustur(panel)};
}

// Every window's page address leads to the bridge alone: another socket can take none of the
// addresses the browser connects to for it on its port, nor every address, and a request through
// each is answered by the bridge with the window's page.
void yalniz_kopruye_gider(KopruDuzeni& duzen, const std::vector<Pencere>& pencereler) {
  for (auto& p : pencereler) {
    auto adres = duzen.kopru().adres(p.kimlik());
    ASSERT_TRUE(adres);
    SCOPED_TRACE(*adres);
    auto [ev, port] = ev_ve_port(*adres);
    EXPECT_EQ(port, duzen.port());
    for (auto& ip : tarayicinin_adresleri(ev)) {
      SCOPED_TRACE(ip);
      // An address that does not exist here is one nobody can hold: the browser goes on to the next.
      if (test::Isgalci baskasi(ip, port); baskasi.hata() != EADDRINUSE) {
        EXPECT_EQ(baskasi.hata(), EADDRNOTAVAIL) << "başka bir soket bu adresi tutabiliyor";
        continue;
      }
      test::HamBaglanti b(port, ip);
      ASSERT_TRUE(b.yaz(fmt::format("GET /?w={} HTTP/1.1\r\nHost: {}:{}\r\n\r\n", p.kimlik(), ev, port)));
      auto c = b.cevap();
      ASSERT_TRUE(c) << "köprü yanıtlamadı";
      EXPECT_EQ(c->durum, 200);
      EXPECT_THAT(c->govde, HasSubstr("<meta name=\"masaustu-pencere\" content=\"" + p.etiket() + "\">"));
    }
  }
  for (auto [ip, ipv4_de] : {std::pair{"0.0.0.0", false}, std::pair{"::", true}})
    EXPECT_EQ(test::Isgalci(ip, duzen.port(), ipv4_de).hata(), EADDRINUSE) << ip;
}

// The panel's page used to be served on "localhost", which the browser resolves to ::1 first, an
// address the bridge did not hold: another user listening there on the bridge's port got the
// panel's page load and its secret. Its page is on an address of its own, not the other windows'
// (the browser keeps zoom per host), and the bridge holds both. That address was 127.0.0.2 on
// every start, so another user who held it on every port the system would choose kept the program
// from starting; it is drawn at each start now.
TEST(KopruAdresleri, SayfaAdreslerineYalnizKopruCevapVerir) {
  KopruDuzeni duzen;
  auto pencereler = iki_pencere(duzen);
  yalniz_kopruye_gider(duzen, pencereler);
  auto ayri = ev_ve_port(*duzen.kopru().adres(pencereler[1].kimlik())).first;
  EXPECT_EQ(ev_ve_port(*duzen.kopru().adres(pencereler[0].kimlik())).first, "127.0.0.1");
  EXPECT_EQ(ayri, duzen.kopru().ev(true));
  EXPECT_TRUE(ayri.starts_with("127.")) << ayri;
  EXPECT_NE(ayri, "127.0.0.1");
  EXPECT_NE(ayri, KopruDuzeni().kopru().ev(true)) << "another start, another address";
}

// A start where one of the bridge's addresses on its port is taken already never serves beside the
// other socket. 127.0.0.1 taken on a port it was given: no start. The second address taken where
// the bridge drew it: another is drawn on the same port, a bounded number of times; whoever takes
// every drawn address as the bridge binds it keeps it out. An IPv6 listener on ::1 takes none of
// the pages' addresses, and 127.0.0.2, which the second address used to be, is not looked at.
TEST(KopruAdresleri, TutulmusAdresinPortundaBaslamaz) {
  struct Durum {
    const char* ad;
    const char* ip;     // what another socket holds; "çekilen": every second address the bridge draws
    bool port_verilir;  // on the port the bridge is given; else on the one the system chooses
    int kac_kez;        // how many of the bridge's binds there it takes first (chosen port)
    std::vector<std::uint32_t> cekilisler;  // the first draws of the second address; random after
    bool baslar;
    const char* ikinci_ev;  // where the second address ends up; any when none
  };
  const Durum durumlar[] = {
      {"127.0.0.1, verilen port", "127.0.0.1", true, 0, {}, false, nullptr},
      {"her adres, verilen port", "0.0.0.0", true, 0, {}, false, nullptr},
      {"::1, verilen port", "::1", true, 0, {}, true, nullptr},
      {"127.0.0.2, verilen port", "127.0.0.2", true, 0, {}, true, nullptr},
      {"çekilen adres tutulu, verilen port", "127.5.6.7", true, 0, {0x05'0607, 0x0a'0b0c}, true, "127.10.11.12"},
      {"127.0.0.2, seçilen her port", "127.0.0.2", false, -1, {}, true, nullptr},
      {"çekilen ilk adres, seçilen port", "çekilen", false, 1, {}, true, nullptr},
      {"çekilen her adres", "çekilen", false, -1, {}, false, nullptr},
      // The network, 127.0.0.1, 127.0.0.2 and the broadcast address are drawn again; the high byte
      // is not looked at.
      {"dışlanan çekilişler", "", false, 0, {0, 1, 2, 0xff'ffff, 0xff00'0003}, true, "127.0.0.3"},
  };
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    test::KopruDuzeniAyari a;
    auto cekilisler = std::make_shared<std::deque<std::uint32_t>>(d.cekilisler.begin(), d.cekilisler.end());
    a.ev_cekici = [cekilisler] {
      if (cekilisler->empty()) return randombytes_random();
      auto r = cekilisler->front();
      cekilisler->pop_front();
      return r;
    };
    std::optional<test::Isgalci> baskasi;
    if (d.port_verilir) {
      a.port = ortak::test::bos_port();
      baskasi.emplace(d.ip, a.port);
      if (baskasi->hata() == EADDRNOTAVAIL) {
        std::cout << d.ip << " bu makinede yok: satır atlandı\n";
        continue;
      }
      ASSERT_TRUE(baskasi->tutuyor()) << baskasi->hata();
    } else if (d.kac_kez) {
      std::lock_guard k(once_alan.kilit);
      if (std::string_view(d.ip) == "çekilen")
        once_alan.hedef = [](std::string_view ip) { return ip.starts_with("127.") && ip != "127.0.0.1"; };
      else
        once_alan.hedef = [ip = std::string(d.ip)](std::string_view i) { return i == ip; };
      once_alan.kalan = d.kac_kez;
    }
    std::optional<KopruDuzeni> duzen;
    std::string hata;
    try {
      duzen.emplace(UygulamaKurulumu{}, a);
    } catch (const std::runtime_error& e) {
      hata = e.what();
    }
    std::vector<std::unique_ptr<test::Isgalci>> onceden;
    {
      std::lock_guard k(once_alan.kilit);
      once_alan.kalan = 0;
      onceden.swap(once_alan.alinanlar);
    }
    EXPECT_EQ(onceden.empty(), std::string_view(d.ip) != "çekilen") << "çekilen adres alınmadı";
    EXPECT_EQ(duzen.has_value(), d.baslar) << hata;
    if (!duzen) {
      EXPECT_THAT(hata, HasSubstr("köprü açılamadı"));
      continue;
    }
    if (d.ikinci_ev) {
      EXPECT_EQ(duzen->kopru().ev(true), d.ikinci_ev);
    }
    yalniz_kopruye_gider(*duzen, iki_pencere(*duzen));
    if (baskasi) {
      EXPECT_FALSE(baskasi->baglanti_geldi());
    }
    for (auto& o : onceden) EXPECT_FALSE(o->baglanti_geldi());
  }
}

// A network of the test's own: a new network namespace with its loopback up, so that the
// thousands of ports a test holds there are no other test's business. False where it cannot be
// made (it needs root).
bool ozel_ag() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  ortak::Tanimlayici s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq i{};
  std::strcpy(i.ifr_name, "lo");
  if (::ioctl(s.fd(), SIOCGIFFLAGS, &i) != 0) return false;
  i.ifr_flags |= IFF_UP;
  return ::ioctl(s.fd(), SIOCSIFFLAGS, &i) == 0;
}

// Another user held 127.0.0.2 on every odd port of the local range (14,116 listeners, one
// process). The system gives a bind to 127.0.0.1 an odd port first, so the second address was taken
// on every port the bridge was given, and the program did not start; with the odd ports split
// between 127.0.0.1 and 127.0.0.2 too. The second address is drawn now: the bridge starts, and its
// pages' addresses lead to it alone. Each case runs in a child process with a network of its own.
TEST(KopruAdresleriDeathTest, TekPortlariTutanBaskasiBaslamayiEngellemez) {
  if (auto engel = sistem::test::baska_kullanici_engeli()) GTEST_SKIP() << *engel;
  const std::vector<std::string> durumlar[] = {{"127.0.0.2"}, {"127.0.0.1", "127.0.0.2"}};
  for (auto& evler : durumlar) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(evler, ", ")));
    auto dene = [&] {
      if (!ozel_ag()) {
        std::fputs("ağ ad alanı kurulamadı\n", stderr);
        return 2;
      }
      std::vector<std::string> a{"tek-portlar"};
      a.insert(a.end(), evler.begin(), evler.end());
      auto tutan = sistem::test::baglanti_seli(a, sistem::test::BASKA_KULLANICI);
      if (!tutan) {
        std::fprintf(stderr, "%s\n", tutan.error().mesaj.c_str());
        return 2;
      }
      try {
        KopruDuzeni duzen;
        yalniz_kopruye_gider(duzen, iki_pencere(duzen));
      } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
      return ::testing::Test::HasFailure() ? 1 : 0;
    };
    EXPECT_EXIT(std::_Exit(dene()), ::testing::ExitedWithCode(0), "");
  }
}

// The two addresses are served by one server: its limit of connections waiting for their headers
// and its connection limit count the connections of both.
TEST(KopruAdresleri, SinirlarIkiAdreseOrtaktir) {
  constexpr unsigned BAGLANTI = 8, BEKLEYEN = 2;
  KopruDuzeni duzen({}, {.baglanti_siniri = BAGLANTI,
                         .zaman_asimi = std::chrono::seconds(60),
                         .basligi_bekleyen_siniri = BEKLEYEN});
  const auto port = duzen.port();
  // Windows on the two addresses by turns.
  std::vector<Pencere> pencereler;
  std::vector<std::string> evler;
  for (unsigned i = 0; i < BAGLANTI; ++i) {
    PencereAyari a;
    a.etiket = fmt::format("p{}", i);
    a.gorunur = false;
    a.ayri_yakinlastirma = i % 2;
    pencereler.push_back(*duzen.app().pencere_olustur(a));
    evler.push_back(ev_ve_port(*duzen.kopru().adres(pencereler.back().kimlik())).first);
  }
  ASSERT_NE(evler[0], evler[1]);
  // As many streams as the limit, on both addresses: a connection to either address waits until a
  // stream of the other one ends.
  std::vector<std::unique_ptr<test::HamBaglanti>> akislar(BAGLANTI);
  auto akis_ac = [&](unsigned i) {
    auto& p = pencereler[i];
    akislar[i] = std::make_unique<test::HamBaglanti>(port, evler[i]);
    ASSERT_TRUE(akislar[i]->yaz(DenemeSayfasi(port, p.kimlik(), duzen.sir(p)).ham_akis()));
    auto c = akislar[i]->cevap();
    ASSERT_TRUE(c) << i;
    ASSERT_EQ(c->durum, 200) << i;
  };
  for (unsigned i = 0; i < BAGLANTI; ++i) ASSERT_NO_FATAL_FAILURE(akis_ac(i));
  for (unsigned taraf : {0u, 1u}) {
    SCOPED_TRACE(evler[taraf]);
    test::HamBaglanti fazla(port, evler[taraf]);
    ASSERT_TRUE(fazla.yaz(fmt::format("GET / HTTP/1.1\r\nHost: {}:{}\r\n\r\n", evler[taraf], port)));
    EXPECT_FALSE(fazla.cevap(std::chrono::milliseconds(300))) << "sınırın ötesinde yanıtlandı";
    akislar[1 - taraf].reset();
    auto c = fazla.cevap();
    ASSERT_TRUE(c) << "bir bağlantı kapanınca yanıtlanmadı";
    EXPECT_EQ(c->durum, 200);
    ASSERT_NO_FATAL_FAILURE(akis_ac(1 - taraf));
  }
  akislar.clear();
  // One more than may wait for their headers, on either address: one of them is shut. (Last: one
  // closed here before the library read it may be held until its deadline, the library seeing its
  // bytes but not its end.)
  std::vector<std::unique_ptr<test::HamBaglanti>> yavaslar;
  for (unsigned i = 0; i <= BEKLEYEN; ++i) {
    yavaslar.push_back(std::make_unique<test::HamBaglanti>(port, evler[i % 2]));
    ASSERT_TRUE(yavaslar.back()->yaz("GET / HTTP/1.1\r\nX-Damla: "));
  }
  auto acik = [&] { return std::ranges::count_if(yavaslar, [](auto& b) { return b->acik_mi(); }); };
  EXPECT_TRUE(olana_kadar([&] { return acik() == BEKLEYEN; })) << acik();
}

// --- the server: the headers decide before any body is read; slow and idle clients hold nothing ---

// A refused request's body is never read: the answer comes while only the headers were sent, the
// connection closes, and a chunked body pushed after it is not taken.
TEST_F(KopruTest, GovdeOkunmadanBasliklarlaReddedilir) {
  auto menu = duzen.pencere("menu");
  const auto ev = this->ev();
  const auto sirli =
      fmt::format("X-Kopru-Pencere: {}\r\nX-Kopru-Sir: {}\r\nX-Kopru-Sayfa: sayfa0001\r\n", menu.kimlik(), duzen.sir(menu));
  const auto yanlis_sir =
      fmt::format("X-Kopru-Pencere: {}\r\nX-Kopru-Sir: {}\r\nX-Kopru-Sayfa: sayfa0001\r\n", menu.kimlik(), std::string(64, 'a'));
  const std::string parcali = "Transfer-Encoding: chunked\r\n", uzun = "Content-Length: 1048576\r\n";
  struct Durum {
    std::string ad;
    std::string istek;
    int durum;
    std::string neden;
  };
  std::vector<Durum> durumlar = {
      {"parçalı gövde, sırsız", "POST /_kopru/komut HTTP/1.1\r\n" + ev + parcali, 411, "gövdenin uzunluğu bildirilmeli"},
      {"parçalı gövde, sırlı", "POST /_kopru/komut HTTP/1.1\r\n" + ev + sirli + parcali, 411,
       "gövdenin uzunluğu bildirilmeli"},
      {"parçalı gövde, başka yol", "POST / HTTP/1.1\r\n" + ev + parcali, 411, "gövdenin uzunluğu bildirilmeli"},
      {"parçalı GET", "GET / HTTP/1.1\r\n" + ev + parcali, 411, "gövdenin uzunluğu bildirilmeli"},
      {"başka yola POST", "POST / HTTP/1.1\r\n" + ev + uzun, 405, "yöntem kabul edilmez"},
      {"akışa POST", "POST /_kopru/akis HTTP/1.1\r\n" + ev + sirli + uzun, 405, "yöntem kabul edilmez"},
      {"PUT", "PUT /_kopru/komut HTTP/1.1\r\n" + ev + sirli + uzun, 405, "yöntem kabul edilmez"},
      {"sırsız komut", "POST /_kopru/komut HTTP/1.1\r\n" + ev + uzun, 403, "pencere sırrı yok"},
      {"yanlış sır", "POST /_kopru/islem HTTP/1.1\r\n" + ev + yanlis_sir + uzun, 403, "pencere sırrı yanlış"},
      {"yanlış Host", "POST /_kopru/komut HTTP/1.1\r\nHost: localhost\r\n" + sirli + uzun, 403, "geçersiz Host"},
      {"yabancı köken", "POST /_kopru/komut HTTP/1.1\r\n" + ev + "Origin: http://evil.example\r\n" + sirli + uzun, 403,
       "yabancı köken"},
      {"sınırı aşan gövde", "POST /_kopru/komut HTTP/1.1\r\n" + ev + sirli + "Content-Length: 4194305\r\n", 413,
       "istek çok büyük"},
      {"çelişen uzunluklar", "POST /_kopru/komut HTTP/1.1\r\n" + ev + sirli + "Content-Length: 40\r\ncontent-length: 4\r\n",
       400, "çelişen Content-Length"},
      {"çelişen uzunluklar, GET", "GET / HTTP/1.1\r\n" + ev + "Content-Length: 0\r\nContent-Length: 5\r\n", 400,
       "çelişen Content-Length"},
  };
  for (auto& d : durumlar) {
    test::HamBaglanti b(duzen.port());
    ASSERT_TRUE(b.yaz(d.istek + "\r\n")) << d.ad;
    auto c = b.cevap();
    ASSERT_TRUE(c) << d.ad << ": gövdesi gelmeden yanıtlanmadı";
    EXPECT_EQ(c->durum, d.durum) << d.ad;
    EXPECT_EQ(c->govde, d.neden) << d.ad;
    EXPECT_TRUE(b.kapanir_mi()) << d.ad;
    if (d.istek.find(parcali) == std::string::npos) continue;
    // A chunked body sent right behind its headers is not taken: no more than the sockets' buffers
    // hold goes before the connection ends.
    test::HamBaglanti it(duzen.port());
    ASSERT_TRUE(it.yaz(d.istek + "\r\n")) << d.ad;
    EXPECT_LT(it.parcalari_it(64u << 20), 64u << 20) << d.ad;
  }
  EXPECT_EQ(komutlar.cagrilar, 0);
  EXPECT_TRUE(duzen.acici->acilislar().empty());

  // A body of exactly the limit is taken.
  const std::string bas = R"({"id":1,"komut":"yankila","args":{"dolgu":")", son = R"("}})";
  auto s = sayfa(menu);
  s->akis_ac();
  EXPECT_EQ(s->gonder("/_kopru/komut", bas + std::string(4 * 1024 * 1024 - bas.size() - son.size(), 'a') + son), 202);
  EXPECT_EQ(s->satir()->at("id"), 1);
  // A length given twice alike is taken.
  auto istek = s->ham_komut(2, "yankila");
  auto uzunluk = istek.find("Content-Length:");
  istek.insert(uzunluk, istek.substr(uzunluk, istek.find("\r\n", uzunluk) + 2 - uzunluk));
  test::HamBaglanti b(duzen.port());
  ASSERT_TRUE(b.yaz(istek));
  auto c = b.cevap();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->durum, 202);
  EXPECT_EQ(s->satir()->at("id"), 2);
}

// What the library refuses itself, before the handler (a `Content-Length` that is not one number,
// headers over the connection's memory, a line without a colon, an unknown version), also ends its
// connection: a command sent behind it, which a `Content-Length: 5, 5` would make its body, is
// never run.
TEST_F(KopruTest, KutuphaneninReddiBaglantiyiKapatir) {
  auto menu = duzen.pencere("menu");
  auto s = sayfa(menu);
  s->akis_ac();
  const auto ev = this->ev();
  const auto komut = [&](std::string_view satir) {
    return fmt::format("POST /_kopru/komut HTTP/1.1\r\n{}{}\r\n\r\n", ev, satir);
  };
  struct Durum {
    std::string ad;
    std::string istek;
    int durum;
  };
  const std::vector<Durum> durumlar = {
      {"tek başlıkta iki uzunluk", komut("Content-Length: 5, 5"), 400},
      {"tek başlıkta iki ayrı uzunluk", komut("Content-Length: 5, 0"), 400},
      {"eksi uzunluk", komut("Content-Length: -1"), 400},
      {"sığmayan uzunluk", komut("Content-Length: 99999999999999999999999"), 413},
      {"iki noktasız satır", komut("X-Kopru"), 400},
      {"belleği aşan başlıklar", komut("X-Dolgu: " + std::string(40 * 1024, 'a')), 431},
      {"bilinmeyen sürüm", "GET / HTTP/2.5\r\n" + ev + "\r\n", 505},
  };
  int id = 0;
  for (auto& d : durumlar) {
    test::HamBaglanti b(duzen.port());
    ASSERT_TRUE(b.yaz(d.istek + s->ham_komut(++id, "yankila"))) << d.ad;
    auto c = b.cevap();
    ASSERT_TRUE(c) << d.ad;
    EXPECT_EQ(c->durum, d.durum) << d.ad;
    EXPECT_TRUE(b.kapanir_mi()) << d.ad;
  }
  EXPECT_EQ(s->satir(std::chrono::milliseconds(200)), std::nullopt);
  EXPECT_EQ(komutlar.cagrilar, 0);
}

// 200 connections that each send one header line every 2 s hold no thread: a page loads and its
// commands are answered while they trickle, and they are kept while their headers are not late.
TEST_F(KopruTest, YavasBasliklarSayfalariBekletmez) {
  auto p = duzen.pencere("ayarlar");
  std::vector<std::unique_ptr<test::HamBaglanti>> yavaslar;
  for (int i = 0; i < 200; ++i) {
    yavaslar.push_back(std::make_unique<test::HamBaglanti>(duzen.port()));
    ASSERT_TRUE(yavaslar.back()->yaz("GET / HTTP/1.1\r\n" + ev()));
  }
  // Each sends one more header line every 2 s until the test ends.
  int satir = 0;
  Yinele d(std::chrono::seconds(2), [&] {
    for (auto& b : yavaslar) b->yaz(fmt::format("X-Damla-{}: 1\r\n", satir), std::chrono::milliseconds(100));
    ++satir;
  });
  d.bekle(1);
  auto c = istemci();
  c->set_read_timeout(20, 0);
  auto r = c->Get("/?w=" + std::to_string(p.kimlik()));
  ASSERT_TRUE(r) << "sayfa yüklenmedi";
  EXPECT_EQ(r->status, 200);
  auto s = sayfa(p);
  s->akis_ac();
  EXPECT_EQ(s->komut(1, "yankila"), 202);
  auto y = s->satir();
  ASSERT_TRUE(y);
  EXPECT_EQ(y->at("id"), 1);
  for (auto& b : yavaslar) EXPECT_TRUE(b->acik_mi());
}

// A connection that sends nothing for the inactivity timeout is closed; the process's preparation
// for a bridge raises the descriptor limit for the connection limit.
TEST(KopruSinirlari, SessizBaglantiKapanirTanimlayicilarYeter) {
  test::KopruDuzeni duzen({}, {.zaman_asimi = std::chrono::seconds(1)});
  test::HamBaglanti sessiz(duzen.port()), yarim(duzen.port());
  ASSERT_TRUE(yarim.yaz("GET / HTTP/1.1\r\n"));
  EXPECT_TRUE(sessiz.kapanir_mi(std::chrono::seconds(20)));
  EXPECT_TRUE(yarim.kapanir_mi(std::chrono::seconds(20)));
  // From a soft limit below what the connections need (a desktop session's is often 1,024), put
  // back as it was after the check.
  rlimit onceki{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &onceki), 0);
  struct SinirGeriKonur {
    rlimit onceki;
    ~SinirGeriKonur() { ::setrlimit(RLIMIT_NOFILE, &onceki); }
  } geri{onceki};
  const rlim_t gereken = std::min<rlim_t>(onceki.rlim_max, 2048);
  rlimit dusuk{gereken / 2, onceki.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &dusuk), 0);
  kopru_surecini_hazirla();
  rlimit r{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
  EXPECT_GE(r.rlim_cur, gereken);
}

// 1,100 connections that trickle their headers a byte at a time, more than the connection limit,
// are all shut: the longest-waiting as newer ones come, the rest once their headers are late. A
// page loads, and a stream opened before them, whose headers were whole, still carries answers.
TEST(KopruSinirlari, BasligiGeciktirenBaglantilarKesilir) {
  constexpr int ADET = 1100;
  // Both ends of every connection are this process's; the preparation for a bridge raises the limit
  // only for the bridge's own.
  rlimit r{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
  const rlim_t gereken = 2 * ADET + 1024;
  if (r.rlim_cur < gereken) {
    if (r.rlim_max < gereken) GTEST_SKIP() << "tanımlayıcı sınırı yetmiyor: " << r.rlim_max;
    r.rlim_cur = gereken;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &r), 0);
  }
  test::KopruDuzeni duzen({}, {.baslik_suresi = std::chrono::milliseconds(1000)});
  auto p = duzen.pencere("ayarlar");
  test::DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p));
  s.akis_ac();
  const auto ev = "Host: 127.0.0.1:" + std::to_string(duzen.port()) + "\r\n";
  std::vector<std::unique_ptr<test::HamBaglanti>> yavaslar;
  for (int i = 0; i < ADET; ++i) {
    yavaslar.push_back(std::make_unique<test::HamBaglanti>(duzen.port()));
    ASSERT_TRUE(yavaslar.back()->yaz("GET / HTTP/1.1\r\n" + ev + "X-Damla: "));
  }
  // Each sends one more byte of its header every 250 ms while it is open, well within the
  // inactivity timeout.
  std::vector<bool> kapali(ADET);
  std::atomic<int> kapanan{0};
  Yinele d(std::chrono::milliseconds(250), [&] {
    for (int i = 0; i < ADET; ++i) {
      if (kapali[i]) continue;
      if (yavaslar[i]->okumadan_kapanir_mi(std::chrono::milliseconds(0)) ||
          !yavaslar[i]->yaz("a", std::chrono::milliseconds(100))) {
        kapali[i] = true;
        ++kapanan;
      }
    }
  });
  d.bekle(1);
  httplib::Client c("127.0.0.1", duzen.port());
  c.set_read_timeout(30, 0);
  auto sayfa = c.Get("/?w=" + std::to_string(p.kimlik()));
  ASSERT_TRUE(sayfa) << "sayfa yüklenmedi";
  EXPECT_EQ(sayfa->status, 200);
  for (int i = 0; i < 600 && kapanan < ADET; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(kapanan, ADET);
  EXPECT_EQ(s.komut(1, "yok"), 202);
  auto y = s.satir();
  ASSERT_TRUE(y) << "akış kesildi";
  EXPECT_EQ(y->at("id"), 1);
}

// A process that reopens every trickling connection as soon as it is shut, more of them than the
// connection limit, never takes the pages' room: beyond the limit of connections waiting for their
// headers the one that has waited longest is shut, so a new page's request is answered at once
// (before, only at the header deadline), and the newest of them still wait.
TEST(KopruSinirlari, BasligiBekleyenlerSayfalaraYerBirakir) {
  constexpr int BAGLANTI = 16, BEKLEYEN = 4;
  test::KopruDuzeni duzen({}, {.baglanti_siniri = BAGLANTI,
                               .zaman_asimi = std::chrono::seconds(60),
                               .basligi_bekleyen_siniri = BEKLEYEN});
  auto p = duzen.pencere("ayarlar");
  const auto ev = "Host: 127.0.0.1:" + std::to_string(duzen.port()) + "\r\n";
  std::vector<std::unique_ptr<test::HamBaglanti>> yavaslar(BAGLANTI + 4);
  auto ac = [&](std::unique_ptr<test::HamBaglanti>& b) {
    b = std::make_unique<test::HamBaglanti>(duzen.port());
    b->yaz("GET / HTTP/1.1\r\n" + ev + "X-Damla: ");
  };
  for (auto& b : yavaslar) ac(b);
  std::atomic<int> yeniden{0};
  {
    // Each sends one more byte of its header every 50 ms, and is opened again once it is shut.
    Yinele d(std::chrono::milliseconds(50), [&] {
      for (auto& b : yavaslar) {
        if (b->okumadan_kapanir_mi(std::chrono::milliseconds(0)) || !b->yaz("a", std::chrono::milliseconds(100))) {
          ac(b);
          ++yeniden;
        }
      }
    });
    d.bekle(2);
    httplib::Client c("127.0.0.1", duzen.port());
    c.set_read_timeout(10, 0);
    auto sayfa = c.Get("/?w=" + std::to_string(p.kimlik()));
    ASSERT_TRUE(sayfa) << "sayfa yüklenmedi";
    EXPECT_EQ(sayfa->status, 200);
    d.bekle(d.tur() + 1);
  }
  EXPECT_GT(yeniden, 0);
  EXPECT_TRUE(olana_kadar([&] {
    return std::ranges::count_if(yavaslar, [](auto& b) { return b->acik_mi(); }) == BEKLEYEN;
  })) << "en yeni bekleyenler açık kalmadı";
}

// A stream whose page does not read is ended once its unsent bytes stayed over the bound for the
// while; a page that reads, or one that is sent little, keeps its stream.
TEST(KopruSinirlari, OkumayanSayfaninAkisiKesilir) {
  // A page that reads keeps the queue above the bound only while it takes the burst in: long enough
  // for a loaded machine under the sanitizer to read 4.8 MB. The idle limit stays out of the way.
  test::KopruDuzeni duzen({}, {.zaman_asimi = std::chrono::seconds(60),
                               .okunmayan_bayt = 64 * 1024,
                               .okunmayan_sure = std::chrono::milliseconds(3000)});
  auto p = duzen.pencere("ayarlar");
  struct Durum {
    std::string ad;
    bool okur;
    int olay;  // of 16 KiB each
    bool kesilir;
  };
  const std::vector<Durum> durumlar = {
      {"okuyan sayfa", true, 300, false},
      {"okumayan sayfa, gönderilecek bir şey yok", false, 0, false},
      {"okumayan sayfa", false, 300, true},
  };
  const std::string dolgu(16 * 1024, 'a');
  int n = 0;
  for (auto& d : durumlar) {
    // Each case is a new page load of the window, whose stream replaces the last one's.
    test::DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p), fmt::format("sayfa{:04}", ++n));
    ASSERT_EQ(s.islem(1, "event|listen", R"({"olay":"x"})"), 202) << d.ad;
    test::HamBaglanti akis(duzen.port());
    ASSERT_TRUE(akis.yaz(s.ham_akis())) << d.ad;
    for (int i = 0; i < d.olay; ++i) duzen.app().yay("x", dolgu);
    if (d.okur)
      EXPECT_FALSE(akis.kapanir_mi(std::chrono::seconds(3))) << d.ad;
    else
      EXPECT_EQ(akis.okumadan_kapanir_mi(std::chrono::seconds(d.kesilir ? 30 : 3)), d.kesilir) << d.ad;
  }
}

// A page that has nothing to receive is sent nothing: a beat every second woke the browser for
// every page, shown or resting, and grew its renderers. Its stream, suspended, outlives the
// inactivity limit, and the page's going (its browser closed or killed) is still seen.
TEST(KopruSinirlari, BostakiSayfayaHicbirSeyGitmezGidisiGorulur) {
  struct Durum {
    const char* ad;
    bool saklar;
    bool goster;
  } durumlar[] = {{"a shown window", false, true}, {"a window kept while it rests", true, false}};
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    KopruDuzeni duzen({}, {.zaman_asimi = std::chrono::seconds(1), .saklar = d.saklar});
    auto p = duzen.pencere("menu");
    if (d.goster) {
      ASSERT_TRUE(p.goster());
    }
    DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p));
    std::optional<test::HamBaglanti> akis(duzen.port());
    ASSERT_TRUE(akis->yaz(s.ham_akis()));
    ASSERT_TRUE(olana_kadar([&] { return duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
    const auto ilk = duzen.kopru().sayfa_akisi(p.kimlik());
    EXPECT_FALSE(akis->kapanir_mi(std::chrono::milliseconds(300)));  // what was queued is read
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(akis->acik_mi()) << "sent something, or closed";
    EXPECT_EQ(duzen.kopru().sayfa_akisi(p.kimlik()), ilk);
    akis.reset();
    EXPECT_TRUE(olana_kadar([&] { return !duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
  }
}

// Stopping the bridge (quitting) waits for no connection a browser holds: its stream, an idle
// keep-alive connection (a page keeps the one of its last command), a request half sent.
TEST(KopruKapanisi, TarayicininBaglantilariniBeklemez) {
  std::optional<test::KopruDuzeni> duzen(std::in_place);
  auto p = duzen->pencere("ayarlar");
  auto port = duzen->port();
  test::DenemeSayfasi s(port, p.kimlik(), duzen->sir(p));
  s.akis_ac();
  test::HamBaglanti bosta(port), yarim(port);
  ASSERT_TRUE(bosta.yaz(s.ham_komut(1, "yok")));
  auto c = bosta.cevap();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->durum, 202);
  EXPECT_EQ(c->basliklar.find("Connection: close"), std::string::npos) << "bağlantı açık tutulmadı";
  ASSERT_TRUE(s.satir());
  ASSERT_TRUE(yarim.yaz("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"));
  auto bas = std::chrono::steady_clock::now();
  duzen.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(2));
  EXPECT_TRUE(bosta.kapanir_mi());
  EXPECT_TRUE(yarim.kapanir_mi());
  EXPECT_THROW(test::HamBaglanti{port}, std::runtime_error) << "port hâlâ dinleniyor";
}

// At the end of an exit the bridge ends for good before the program lets go of its data folder:
// its opener has ended what it started, and a window shown or made afterwards opens nothing. Its
// end afterwards changes nothing.
TEST(KopruKapanisi, SonlandiktanSonraTarayiciAcilmaz) {
  test::KopruDuzeniAyari a;
  a.saklar = true;
  KopruDuzeni duzen({}, a);
  auto p = duzen.pencere("menu");
  ASSERT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 1; }));
  duzen.kopru().cikiyor();
  duzen.kopru().sonlandir();
  EXPECT_GE(duzen.acici->kapatilma(), 1);
  ASSERT_TRUE(p.goster());
  auto ayarlar = duzen.pencere("ayarlar");
  ASSERT_TRUE(ayarlar.goster());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(duzen.acici->acilislar().size(), 1u);
  EXPECT_THROW(test::HamBaglanti{duzen.port()}, std::runtime_error) << "port hâlâ dinleniyor";
}

// --- the protocol ---

TEST_F(KopruTest, YanitlarCagrilarinaEslesirHatalarMetinOlarakGelir) {
  auto p = duzen.pencere("ayarlar");
  auto s = sayfa(p);
  s->akis_ac();
  EXPECT_EQ(s->komut(10, "sonra"), 202);
  EXPECT_EQ(s->komut(11, "yankila"), 202);
  EXPECT_EQ(s->komut(12, "hata"), 202);
  EXPECT_EQ(s->komut(13, "Yankila"), 202);
  std::string cevap;
  EXPECT_EQ(s->gonder("/_kopru/komut", R"({"komut":"yankila"})", {}, &cevap), 400);
  EXPECT_EQ(s->gonder("/_kopru/komut", R"({"id":1,"komut":"a","komut":"b"})"), 400);
  EXPECT_EQ(s->gonder("/_kopru/komut", R"({"id":1,"komut":"a","args":[]})"), 400);
  std::vector<json> satirlar;
  for (int i = 0; i < 4; ++i) satirlar.push_back(s->satir().value());
  EXPECT_EQ(satirlar[0], (json{{"sira", 1}, {"tur", "yanit"}, {"id", 11}, {"tamam", true}, {"deger", {{"pencere", "ayarlar"}}}}));
  EXPECT_EQ(satirlar[1], (json{{"sira", 2}, {"tur", "yanit"}, {"id", 10}, {"tamam", true}, {"deger", "sonra"}}));
  EXPECT_EQ(satirlar[2], (json{{"sira", 3}, {"tur", "yanit"}, {"id", 12}, {"tamam", false}, {"hata", "geçersiz cihaz anahtarı"}}));
  EXPECT_EQ(satirlar[3], (json{{"sira", 4}, {"tur", "yanit"}, {"id", 13}, {"tamam", false}, {"hata", "bilinmeyen komut: Yankila"}}));
}

// A "durum" pushed by a command arrives before the command's answer; events reach only pages that
// listen to them.
TEST_F(KopruTest, OlaylarVeYanitlarTekSiradaGelir) {
  auto p = duzen.pencere("ayarlar");
  auto m = duzen.pencere("menu");
  auto s = sayfa(p);
  auto sm = sayfa(m);
  s->akis_ac();
  sm->akis_ac();
  ASSERT_EQ(s->islem(1, "event|listen", R"({"olay":"durum"})"), 202);
  EXPECT_EQ(s->satir()->at("id"), 1);
  ASSERT_EQ(s->komut(2, "durumlu"), 202);
  auto a = s->satir().value();
  auto b = s->satir().value();
  EXPECT_EQ(a, (json{{"sira", 2}, {"tur", "olay"}, {"ad", "durum"}, {"veri", {{"n", 1}}}}));
  EXPECT_EQ(b.at("id"), 2);
  duzen.app().yay("menu-acildi", nullptr);
  ASSERT_EQ(sm->islem(1, "event|listen", R"({"olay":"menu-acildi"})"), 202);
  EXPECT_EQ(sm->satir()->at("id"), 1);
  duzen.app().yay("menu-acildi", nullptr);
  EXPECT_EQ(sm->satir().value(), (json{{"sira", 2}, {"tur", "olay"}, {"ad", "menu-acildi"}, {"veri", nullptr}}));
  ASSERT_EQ(s->islem(3, "event|unlisten", R"({"olay":"durum"})"), 202);
  EXPECT_EQ(s->satir()->at("id"), 3);
  duzen.app().yay("durum", 1);
  EXPECT_EQ(s->satir(std::chrono::milliseconds(200)), std::nullopt);
  // Drops reach a page that listens to them.
  ASSERT_EQ(sm->islem(3, "event|listen", R"({"olay":"masaustu:surukle"})"), 202);
  sm->satir();
  duzen.kopru().surukle_bildir(m.kimlik(), {SurukleOlayi::Tur::Birak, {"/tmp/a b.txt"}, 10, 20});
  EXPECT_EQ(sm->satir()->at("veri"), (json{{"tur", "birak"}, {"yollar", {"/tmp/a b.txt"}}, {"konum", {{"x", 10.0}, {"y", 20.0}}}}));
}

TEST_F(KopruTest, YenidenBaglananSayfaYanitKaybetmez) {
  auto p = duzen.pencere("ayarlar");
  auto s = sayfa(p);
  s->akis_ac();
  ASSERT_EQ(s->komut(1, "yankila"), 202);
  EXPECT_EQ(s->satir()->at("sira"), 1);
  s->akis_kapat();
  // Answered while no stream is open: held for the page.
  ASSERT_EQ(s->komut(2, "yankila"), 202);
  ASSERT_EQ(s->komut(3, "hata"), 202);
  s->akis_ac();
  EXPECT_EQ(s->satir()->at("id"), 2);
  EXPECT_EQ(s->satir()->at("id"), 3);
  // A new page load of the window starts afresh.
  auto yeni = sayfa(p, "sayfa0002");
  yeni->akis_ac();
  ASSERT_EQ(yeni->komut(9, "yankila"), 202);
  EXPECT_EQ(yeni->satir().value().at("sira"), 1);
  // The old page load is refused from now on.
  EXPECT_EQ(s->komut(4, "yankila"), 403);
}

// A page that stops reading: the host is never blocked, its queue stays bounded, and durum runs
// collapse.
TEST_F(KopruTest, OkumayanSayfaHostuBekletmez) {
  auto p = duzen.pencere("ayarlar");
  auto s = sayfa(p);
  s->akis_ac();
  ASSERT_EQ(s->islem(1, "event|listen", R"({"olay":"durum"})"), 202);
  ASSERT_EQ(s->islem(2, "event|listen", R"({"olay":"x"})"), 202);
  s->satir();
  s->satir();
  s->okumayi_durdur();
  // Were the host to wait for the page, this loop would never end.
  std::string buyuk(16 * 1024, 'a');
  for (int i = 0; i < 3000; ++i) {
    duzen.app().yay("durum", JsonDeger{{"n", i}, {"dolgu", buyuk}});
    duzen.app().yay("x", i);
  }
  // The socket holds what the page did not read; the queue holds at most its bound of entries,
  // of which the durum run between two other events is one.
  EXPECT_LT(duzen.kopru().kuyruk_bayti(p.kimlik()), 1024u * (buyuk.size() / 2 + 100));
}

// A stream whose response cannot be made ends its request and keeps nothing of it (the leak
// checker of the sanitizer build sees what would be kept); the page's next stream is served.
TEST_F(KopruTest, YanitiYapilamayanAkisIzBirakmaz) {
  auto p = duzen.pencere("ayarlar");
  auto s = sayfa(p);
  test::HamBaglanti akis(duzen.port());
  yanit_yapilamaz = true;
  ASSERT_TRUE(akis.yaz(s->ham_akis()));
  EXPECT_TRUE(akis.kapanir_mi());
  EXPECT_FALSE(yanit_yapilamaz) << "yanıt yapılmaya çalışılmadı";
  s->akis_ac();
  ASSERT_EQ(s->komut(1, "yankila"), 202);
  EXPECT_EQ(s->satir()->at("id"), 1);
}

// --- windows follow the registry ---

TEST_F(KopruTest, GosterilenPencereTarayicidaAcilirSayfasiBitinceYikilir) {
  std::atomic<int> yikilan{0};
  auto p = duzen.pencere("cihaz-ekle");
  ASSERT_TRUE(p.goster());
  ASSERT_TRUE(p.goster());
  auto acilis = acilislar(1);
  ASSERT_EQ(acilis.size(), 1u);
  EXPECT_EQ(acilis[0].adres, *duzen.kopru().adres(p.kimlik()));
  EXPECT_THAT(acilis[0].adres, HasSubstr("/?w=" + std::to_string(p.kimlik()) + "#" + duzen.sir(p)));
  auto s = sayfa(p);
  s->akis_ac();
  ASSERT_EQ(s->islem(1, "sayfa|odak", R"({"odakta":true})"), 202);
  s->satir();
  EXPECT_TRUE(p.durum()->odakta);
  // A reload within the grace keeps the window.
  s->akis_kapat();
  s->akis_ac();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_TRUE(duzen.app().pencere("cihaz-ekle"));
  // The user closes it: the page is gone for longer than the grace.
  s->akis_kapat();
  for (int i = 0; i < 500 && duzen.app().pencere("cihaz-ekle"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(duzen.app().pencere("cihaz-ekle"));
  EXPECT_THAT(duzen.acici->bitenler(), ::testing::Contains(std::pair{p.kimlik(), acilis[0].numara}));
}

TEST_F(KopruTest, GizlenenPencereninSayfasiKapatilirVeGizliKalir) {
  auto p = duzen.pencere("menu");
  ASSERT_TRUE(p.goster());
  auto s = sayfa(p);
  s->akis_ac();
  ASSERT_TRUE(p.boyut_ayarla({380, 612}));
  EXPECT_EQ(s->satir()->at("islem"), "boyut");
  ASSERT_TRUE(p.gizle());
  auto kapat = s->satir().value();
  EXPECT_EQ(kapat.at("tur"), "pencere");
  EXPECT_EQ(kapat.at("islem"), "kapat");
  s->akis_kapat();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_TRUE(duzen.app().pencere("menu"));
  // Shown again: a new browser window.
  ASSERT_TRUE(p.goster());
  EXPECT_EQ(acilislar(2).size(), 2u);
  // Hidden before that window's page connected: the page is told to close as soon as it does.
  ASSERT_TRUE(p.gizle());
  auto yeni = sayfa(p, "sayfa0002");
  yeni->akis_ac();
  EXPECT_EQ(yeni->satir()->at("islem"), "kapat");
  EXPECT_FALSE(p.gorunur_mu().value());
}

// A browser does not let a page move its window: a shown window's new size and place go to the
// opener, which places its browser window; a hidden window's wait for its next show.
TEST_F(KopruTest, GosterilenPencereninBoyutuVeYeriAciciyaGider) {
  auto p = duzen.pencere("menu");
  ASSERT_TRUE(p.konum_ayarla({10, 20}));
  ASSERT_TRUE(p.goster());
  ASSERT_TRUE(p.boyut_ayarla({380, 612}));
  ASSERT_TRUE(p.konum_ayarla({30, 40}));
  auto d = duzen.acici->degisenler();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].boyut, (MantiksalBoyut{380, 612}));
  EXPECT_EQ(d[1].konum, (FizikselKonum{30, 40}));
  EXPECT_EQ(d[1].kimlik, p.kimlik());
}

// A page cannot raise its own browser window: a shown window's focus goes to the opener too.
TEST_F(KopruTest, GosterilenPencereninOdagiAciciyaGider) {
  auto p = duzen.pencere("menu");
  ASSERT_TRUE(p.odakla());
  EXPECT_TRUE(duzen.acici->odaklananlar().empty());
  ASSERT_TRUE(p.goster());
  ASSERT_TRUE(p.odakla());
  EXPECT_EQ(duzen.acici->odaklananlar(), std::vector<std::uint64_t>{p.kimlik()});
}

// A showing is a new start: the end of the page before it does not count against the window, and
// a browser window on its way (a cold start takes seconds) is waited for. A window whose browser
// window the user closed asks for a new one when it is shown again. Grace 1 s; times from the end
// of the first page's stream.
TEST_F(KopruTest, YenidenGosterilenPencereYeniTarayiciyiBekler) {
  using std::chrono::milliseconds;
  struct Durum {
    const char* ad;
    bool gizlenir;         // the host hid it (the page is told to close), or the user closed it
    milliseconds goster;   // shown again
    milliseconds sayfa;    // the new page connects
  } durumlar[] = {
      {"hidden, shown again at 0.9 s, page at 1.6 s", true, milliseconds(900), milliseconds(1600)},
      {"closed by the user, shown again at 0.5 s", false, milliseconds(500), milliseconds(1800)},
  };
  for (auto& d : durumlar) {
    KopruDuzeni duzen;
    auto p = duzen.pencere("menu");
    ASSERT_TRUE(p.goster());
    auto s = std::make_unique<DenemeSayfasi>(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0001");
    s->akis_ac();
    if (d.gizlenir) {
      ASSERT_TRUE(p.gizle());
      ASSERT_TRUE(s->bekle([](const json& j) { return j.value("islem", "") == "kapat"; })) << d.ad;
    }
    s->akis_kapat();
    auto sifir = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(sifir + d.goster);
    ASSERT_TRUE(p.goster()) << d.ad;
    ASSERT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 2; }))
        << d.ad << ": a browser is asked for";
    std::this_thread::sleep_until(sifir + d.sayfa);
    EXPECT_TRUE(duzen.app().pencere("menu")) << d.ad << ": not closed while its browser window is on its way";
    // Its forwarding file is there for the browser until its page connects.
    auto ikinci = duzen.acici->acilislar()[1].numara;
    EXPECT_THAT(duzen.acici->bitenler(), ::testing::Not(::testing::Contains(std::pair{p.kimlik(), ikinci}))) << d.ad;
    DenemeSayfasi yeni(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0002");
    yeni.akis_ac();
    EXPECT_TRUE(olana_kadar([&] {
      auto b = duzen.acici->bitenler();
      return std::ranges::find(b, std::pair{p.kimlik(), ikinci}) != b.end();
    })) << d.ad;
    std::this_thread::sleep_for(milliseconds(1300));
    EXPECT_TRUE(duzen.app().pencere("menu")) << d.ad;
    EXPECT_TRUE(p.gorunur_mu().value_or(false)) << d.ad;
    EXPECT_EQ(duzen.acici->acilislar().size(), 2u) << d.ad;
  }
}

// Where the opener keeps hidden windows (browser windows on an X display), a window's page loads
// when the window is made and lives on while hidden: hiding and showing only reach the opener, and
// the page rests while nothing of it is on the screen. A kept page that goes away is made again at
// the next show; quitting closes it and ends what the opener started.
TEST(KopruSaklanan, GizliPencereninSayfasiBastanYuklenirVeKalir) {
  test::KopruDuzeniAyari a;
  a.saklar = true;
  a.ayrilma_payi = std::chrono::milliseconds(500);
  KopruDuzeni duzen({}, a);
  auto p = duzen.pencere("menu");
  ASSERT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 1; })) << "asked for when made";
  EXPECT_FALSE(duzen.acici->acilislar()[0].gorunur);
  DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0001");
  s.akis_ac();
  auto gorunurluk = [&](bool gorunur) {
    auto j = s.bekle([](const json& j) { return j.value("islem", "") == "gorunurluk" || j.value("islem", "") == "kapat"; });
    return j && j->value("islem", "") == "gorunurluk" && j->at("veri").at("gorunur") == gorunur;
  };
  EXPECT_TRUE(gorunurluk(false)) << "a page that loads hidden rests";
  // As every page does once the rest is painted: a showing does not wait for it then.
  std::uint64_t id = 0;
  auto boya = [&] { ASSERT_EQ(s.islem(++id, "sayfa|dinlendi"), 202); };
  boya();
  ASSERT_TRUE(olana_kadar([&] { return duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
  const auto akis = duzen.kopru().sayfa_akisi(p.kimlik());
  for (int tur = 1; tur <= 3; ++tur) {
    SCOPED_TRACE(tur);
    ASSERT_TRUE(p.konum_ayarla({1534, 402 - tur}));
    ASSERT_TRUE(p.goster());
    EXPECT_TRUE(gorunurluk(true));
    auto d = duzen.acici->degisenler();
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(d.back().gorunur);
    EXPECT_EQ(d.back().konum, (FizikselKonum{1534, 402 - tur}));
    ASSERT_TRUE(p.gizle());
    EXPECT_TRUE(gorunurluk(false)) << "not told to close";
    boya();
    EXPECT_FALSE(duzen.acici->degisenler().back().gorunur);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(duzen.kopru().sayfa_akisi(p.kimlik()), akis) << "the same page, connected throughout";
    EXPECT_TRUE(duzen.app().pencere("menu"));
  }
  EXPECT_EQ(duzen.acici->acilislar().size(), 1u);

  // The browser window went (closed, crashed): the next show makes it again. Its browser would map
  // it at once, blank: it is launched off the screen, its page rests as it loads, and the window
  // maps (with the focus asked for meanwhile) once that page has painted, which is told then that
  // it shows.
  s.akis_kapat();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_TRUE(duzen.app().pencere("menu"));
  EXPECT_EQ(duzen.acici->acilislar().size(), 1u);
  ASSERT_TRUE(p.goster());
  ASSERT_TRUE(p.odakla());
  ASSERT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 2; }));
  EXPECT_FALSE(duzen.acici->acilislar()[1].gorunur) << "launched off the screen";
  DenemeSayfasi yeni(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0002");
  yeni.akis_ac();
  ASSERT_TRUE(olana_kadar([&] { return duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
  auto yeni_gorunurluk = [&] {
    return yeni.bekle([](const json& j) { return j.value("islem", "") == "gorunurluk"; }).value_or(json{})["veri"];
  };
  EXPECT_EQ(yeni_gorunurluk(), (json{{"gorunur", false}})) << "rests as it loads";
  EXPECT_FALSE(duzen.acici->degisenler().back().gorunur) << "off the screen until painted";
  EXPECT_THAT(duzen.acici->odaklananlar(), ::testing::IsEmpty());
  ASSERT_EQ(yeni.islem(1, "sayfa|dinlendi"), 202);
  EXPECT_TRUE(olana_kadar([&] { return duzen.acici->degisenler().back().gorunur; }));
  EXPECT_EQ(yeni_gorunurluk(), (json{{"gorunur", true}}));
  EXPECT_THAT(duzen.acici->odaklananlar(), ElementsAre(p.kimlik()));

  // Quitting: the page closes its window, then the opener ends what is left.
  ASSERT_TRUE(p.gizle());
  duzen.kopru().cikiyor();
  EXPECT_TRUE(yeni.bekle([](const json& j) { return j.value("islem", "") == "kapat"; }).has_value());
  EXPECT_EQ(duzen.acici->kapatilma(), 1);
}

// A kept window that is shown again maps with the last frame its browser painted. A page that
// paints its rest says so; its showing waits for that (a short while at most), and meanwhile the
// window stays off the screen, whatever else changes.
TEST(KopruSaklanan, GosterimSayfaDinlenmesiniBoyayincaEkranaCikar) {
  using std::chrono::milliseconds;
  enum class Sonra { Boyar, GizlenirVeBoyar, Boyamaz };
  struct Durum {
    const char* ad;
    bool once_boyadi;  // the rest was painted before the showing
    Sonra sonra;       // what comes after a showing that is held
    milliseconds bekleme;
  } durumlar[] = {
      {"painted before the showing: maps at once", true, Sonra::Boyar, milliseconds(60000)},
      {"painted after the showing: maps then", false, Sonra::Boyar, milliseconds(60000)},
      {"hidden again before it painted: stays off the screen", false, Sonra::GizlenirVeBoyar, milliseconds(60000)},
      {"never painted: maps when the wait is over", false, Sonra::Boyamaz, milliseconds(100)},
  };
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    test::KopruDuzeniAyari a;
    a.saklar = true;
    a.dinlenme_beklemesi = d.bekleme;
    KopruDuzeni duzen({}, a);
    auto p = duzen.pencere("menu");
    DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0001");
    s.akis_ac();
    std::uint64_t id = 0;
    auto dinlenme = [&] {
      return s.bekle([](const json& j) { return j.value("islem", "") == "gorunurluk"; }).value_or(json{})["veri"];
    };
    auto boya = [&] { ASSERT_EQ(s.islem(++id, "sayfa|dinlendi"), 202); };
    auto son = [&] { return duzen.acici->degisenler().back(); };
    // Loaded hidden, it rests and paints that: a page that says so from now on.
    ASSERT_EQ(dinlenme(), (json{{"gorunur", false}}));
    boya();
    ASSERT_TRUE(p.goster());
    ASSERT_EQ(dinlenme(), (json{{"gorunur", true}}));
    ASSERT_TRUE(son().gorunur) << "painted at load";
    ASSERT_TRUE(p.gizle());
    ASSERT_EQ(dinlenme(), (json{{"gorunur", false}}));
    EXPECT_FALSE(son().gorunur);

    if (d.once_boyadi) boya();
    ASSERT_TRUE(p.konum_ayarla({1534, 400}));
    ASSERT_TRUE(p.goster());
    EXPECT_EQ(dinlenme(), (json{{"gorunur", true}})) << "the page is told at once";
    if (d.once_boyadi) {
      EXPECT_TRUE(son().gorunur);
      continue;
    }
    EXPECT_FALSE(son().gorunur);
    ASSERT_TRUE(p.konum_ayarla({1534, 380}));
    EXPECT_FALSE(son().gorunur) << "a change while held keeps it off the screen";
    EXPECT_EQ(son().konum, (FizikselKonum{1534, 380}));
    switch (d.sonra) {
      case Sonra::Boyar:
        boya();
        EXPECT_TRUE(olana_kadar([&] { return son().gorunur; }));
        EXPECT_EQ(son().konum, (FizikselKonum{1534, 380}));
        break;
      case Sonra::GizlenirVeBoyar:
        ASSERT_TRUE(p.gizle());
        boya();
        std::this_thread::sleep_for(milliseconds(200));
        for (auto& x : duzen.acici->degisenler()) EXPECT_FALSE(x.gorunur && x.konum == (FizikselKonum{1534, 380}));
        break;
      case Sonra::Boyamaz:
        EXPECT_TRUE(olana_kadar([&] { return son().gorunur; }));
        break;
    }
  }
}

// A kept window's page that loads draws its content a while after its first request (a panel draws
// nothing until its first status comes): a showing in that while, or of a window whose page has not
// come yet, used to map it at once, blank. It maps once the page says its rest is painted, at most
// when the load's wait is over, and a page that has said so before is not waited for that long.
TEST(KopruSaklanan, YuklenenSayfaninGosterimiCizilinceGelir) {
  using std::chrono::milliseconds;
  struct Durum {
    const char* ad;
    bool boyar;  // the page says its rest is painted
  } durumlar[] = {{"painted a while after its load", true}, {"never says so: the load's wait ends", false}};
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    test::KopruDuzeniAyari a;
    a.saklar = true;
    a.dinlenme_beklemesi = milliseconds(60000);
    a.yukleme_beklemesi = d.boyar ? milliseconds(60000) : milliseconds(300);
    KopruDuzeni duzen({}, a);
    auto p = duzen.pencere("menu");
    DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0001");
    s.akis_ac();
    ASSERT_TRUE(olana_kadar([&] { return duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
    auto son = [&] { return duzen.acici->degisenler().back(); };
    ASSERT_TRUE(p.goster());
    EXPECT_FALSE(son().gorunur) << "held while the page loads";
    if (d.boyar) {
      std::this_thread::sleep_for(milliseconds(200));
      EXPECT_FALSE(son().gorunur);
      ASSERT_EQ(s.islem(1, "sayfa|dinlendi"), 202);
    }
    EXPECT_TRUE(olana_kadar([&] { return son().gorunur; }));
  }
}

// One browser window at a time for a window: shown, hidden and shown again before its page came,
// it still waits for that one. Until its deadline; then its file goes, a shown window without a
// page counts as closed, and a hidden one stays and asks again when shown. Where the address is only
// printed (no display) there is no browser to wait for: the user opens it whenever they get to it.
TEST(KopruAcilisi, TarayiciGelmezseSuresiDolar) {
  using std::chrono::milliseconds;
  struct Durum {
    const char* ad;
    bool son_gizli;  // hidden when the deadline comes
    bool yalnizca_yazar;
  } durumlar[] = {{"shown at the deadline", false, false},
                  {"hidden at the deadline", true, false},
                  {"address only printed", false, true}};
  for (auto& d : durumlar) {
    test::KopruDuzeniAyari a;
    a.acilis_suresi = milliseconds(1500);
    a.yalnizca_yazar = d.yalnizca_yazar;
    KopruDuzeni duzen({}, a);
    auto p = duzen.pencere("ayarlar");
    ASSERT_TRUE(p.goster());
    ASSERT_TRUE(p.gizle());
    ASSERT_TRUE(p.goster());
    if (d.son_gizli) {
      ASSERT_TRUE(p.gizle());
    }
    ASSERT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 1; }));
    auto numara = duzen.acici->acilislar()[0].numara;
    if (d.yalnizca_yazar) {
      std::this_thread::sleep_for(milliseconds(2000));
      EXPECT_THAT(duzen.acici->bitenler(), ::testing::IsEmpty()) << d.ad;
      ASSERT_TRUE(duzen.app().pencere("ayarlar")) << d.ad << ": not closed for want of a page";
      EXPECT_TRUE(p.gorunur_mu().value_or(false)) << d.ad;
      DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0001");
      s.akis_ac();
      EXPECT_TRUE(olana_kadar([&] { return !duzen.acici->bitenler().empty(); })) << d.ad;
      EXPECT_THAT(duzen.acici->bitenler(), ElementsAre(std::pair{p.kimlik(), numara})) << d.ad;
      EXPECT_EQ(duzen.acici->acilislar().size(), 1u) << d.ad;
      continue;
    }
    ASSERT_TRUE(olana_kadar([&] { return !duzen.acici->bitenler().empty(); })) << d.ad;
    EXPECT_THAT(duzen.acici->bitenler(), ElementsAre(std::pair{p.kimlik(), numara})) << d.ad;
    EXPECT_EQ(duzen.acici->acilislar().size(), 1u) << d.ad << ": one browser window asked for";
    if (!d.son_gizli) {
      EXPECT_TRUE(olana_kadar([&] { return !duzen.app().pencere("ayarlar"); })) << d.ad;
      continue;
    }
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(duzen.app().pencere("ayarlar")) << d.ad;
    ASSERT_TRUE(p.goster());
    EXPECT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 2; })) << d.ad;
  }
}

// A kept window's browser window can go while its page's stream stays connected for a second or
// more (the user closed it and its browser is ending): the opener tells the bridge as soon as it
// sees the window go. A show from then on, or one that came while the window was going, makes a new
// browser window at once instead of going to the page that is ending; a window the user closed on
// the screen is closed, not left shown without a window until the grace runs out (60 s here).
TEST(KopruSaklanan, TarayiciPenceresiGidinceSayfasiBirakilir) {
  using std::chrono::milliseconds;
  enum class Once { Gizli, Gorunur, GizlenipGosterildi };  // the window when its browser window goes
  struct Durum {
    const char* ad;
    Once once;
    bool ekrandaydi;   // what the opener saw: on the screen as shown
    bool eski_acilis;  // the report is of an earlier launch than the window's last
    bool sonra_goster;  // shown after the report
    bool yeni_acilis;   // a new browser window is asked for at once
    bool kapanir;       // the window is closed
  } durumlar[] = {
      {"hidden (its focus went first), then shown", Once::Gizli, false, false, true, true, false},
      {"closed by the user on the screen", Once::Gorunur, true, false, false, false, true},
      {"shown again while its browser window was going", Once::GizlenipGosterildi, false, false, false, true, false},
      {"an earlier launch's window", Once::Gorunur, true, true, false, false, false},
  };
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    test::KopruDuzeniAyari a;
    a.saklar = true;
    a.ayrilma_payi = milliseconds(60000);
    KopruDuzeni duzen({}, a);
    auto p = duzen.pencere("menu");
    ASSERT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 1; }));
    const auto ilk = duzen.acici->acilislar()[0].numara;
    DenemeSayfasi s(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0001");
    s.akis_ac();
    ASSERT_TRUE(olana_kadar([&] { return duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
    if (d.once != Once::Gizli) {
      ASSERT_TRUE(p.goster());
    }
    if (d.once == Once::GizlenipGosterildi) {
      ASSERT_TRUE(p.gizle());
      ASSERT_TRUE(p.goster());
    }
    duzen.acici->tarayici_penceresi_gitti(p.kimlik(), d.eski_acilis ? ilk + 7 : ilk, d.ekrandaydi);
    if (d.sonra_goster) {
      ASSERT_TRUE(p.goster());
    }
    // The watcher opens browser windows and closes windows on its own thread.
    if (d.yeni_acilis) {
      EXPECT_TRUE(olana_kadar([&] { return duzen.acici->acilislar().size() == 2; }));
    }
    if (d.kapanir) {
      EXPECT_TRUE(olana_kadar([&] { return !duzen.app().pencere("menu"); }));
    }
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(duzen.acici->acilislar().size(), d.yeni_acilis ? 2u : 1u);
    EXPECT_EQ(!duzen.app().pencere("menu"), d.kapanir);
    // The page in the window that went is over; the one that stays is not.
    const bool birakildi = !d.eski_acilis;
    EXPECT_EQ(duzen.kopru().sayfa_akisi(p.kimlik()).has_value(), !birakildi && !d.kapanir);
    if (!d.yeni_acilis) continue;
    // Off the screen until its page has painted (above).
    EXPECT_FALSE(duzen.acici->acilislar()[1].gorunur);
    EXPECT_TRUE(p.gorunur_mu().value_or(false));
    EXPECT_EQ(s.islem(1, "sayfa|odak", R"({"odakta":true})"), 403) << "the page that is ending";
    DenemeSayfasi yeni(duzen.port(), p.kimlik(), duzen.sir(p), "sayfa0002");
    yeni.akis_ac();
    EXPECT_TRUE(olana_kadar([&] { return duzen.kopru().sayfa_akisi(p.kimlik()).has_value(); }));
  }
}

// A launch ends only by its own page: the page that was there before it (here it opens its stream
// again) does not take the forwarding file of the browser window still on its way.
TEST_F(KopruTest, AcilisinDosyasiniOncekiSayfaAlmaz) {
  auto p = duzen.pencere("cihaz-ekle");
  ASSERT_TRUE(p.goster());
  auto s = sayfa(p);
  s->akis_ac();
  ASSERT_TRUE(olana_kadar([&] { return duzen.acici->bitenler().size() == 1; }));
  ASSERT_TRUE(p.gizle());
  ASSERT_TRUE(p.goster());
  ASSERT_EQ(acilislar(2).size(), 2u);
  auto ikinci = duzen.acici->acilislar()[1].numara;
  s->akis_kapat();
  s->akis_ac();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(duzen.acici->bitenler().size(), 1u);
  auto yeni = sayfa(p, "sayfa0002");
  yeni->akis_ac();
  EXPECT_TRUE(olana_kadar([&] { return duzen.acici->bitenler().size() == 2; }));
  EXPECT_EQ(duzen.acici->bitenler().back(), (std::pair{p.kimlik(), ikinci}));
}

TEST_F(KopruTest, SayfaKendiPenceresiniYonetir) {
  auto p = duzen.pencere("menu");
  auto s = sayfa(p);
  s->akis_ac();
  ASSERT_EQ(s->islem(1, "window|set_size", R"({"genislik":380,"yukseklik":640.5})"), 202);
  ASSERT_EQ(s->islem(2, "window|show", R"({"etiket":"menu"})"), 202);
  ASSERT_EQ(s->islem(3, "window|is_visible"), 202);
  auto bekle = [&](int id) { return s->bekle([&](const json& j) { return j.value("id", 0) == id; }).value(); };
  EXPECT_EQ(bekle(1).at("tamam"), true);
  EXPECT_EQ(bekle(3).at("deger"), true);
  EXPECT_EQ(p.durum()->boyut, (MantiksalBoyut{380, 640.5}));
  EXPECT_TRUE(duzen.acici->acilislar().empty());  // its page is already there
  ASSERT_EQ(s->islem(4, "window|close"), 202);
  EXPECT_EQ(s->bekle([](const json& j) { return j.value("islem", "") == "kapat"; }).has_value(), true);
  EXPECT_FALSE(duzen.app().pencere("menu"));
}

}  // namespace
}  // namespace masaustu
