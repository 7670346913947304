// Chromium's windows, opened through the bridge and the program's opener on a desktop with a
// window manager: each with its own settings, the panel kept while hidden, and nothing of the
// browser left after a quit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "masaustu/kopru.hpp"
#include "masaustu/pencere_acici.hpp"
#include "masaustu/sayfalar.hpp"
#include "masaustu/tarayici_profili.hpp"
#include "masaustu/test/esleme_kaydi.hpp"
#include "masaustu/test/isgalci.hpp"
#include "masaustu/test/kare_kaydi.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "masaustu/test/x_masasi.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/calistirici.hpp"

namespace masaustu {
namespace {

namespace fs = std::filesystem;
using test::sonunda;

const fs::path CHROMIUM = "/usr/bin/chromium";

// The pages' part of the bridge, as small as a window needs: its stream, closing its window when
// told, and saying when a rest it was told of is painted.
constexpr std::string_view SAYFA_BETIGI = R"js(
const w = new URLSearchParams(location.search).get('w') ?? '';
let sir = location.hash.slice(1);
if (sir) { sessionStorage.setItem('sir' + w, sir); history.replaceState(null, '', location.pathname + location.search); }
else sir = sessionStorage.getItem('sir' + w) ?? '';
const basliklar = { 'X-Kopru-Pencere': w, 'X-Kopru-Sir': sir, 'X-Kopru-Sayfa': 'sayfa' + Date.now() };
// Its scale (the browser's zoom included), at the start and whenever it changes.
let id = 0;
const olcek = () =>
  fetch('/_kopru/islem', {
    method: 'POST',
    headers: { ...basliklar, 'Content-Type': 'application/json' },
    body: JSON.stringify({ id: ++id, islem: 'sayfa|ekran', args: { olcek: devicePixelRatio } }),
  }).catch(() => {});
olcek();
addEventListener('resize', olcek);
(async () => {
  for (;;) {
    try {
      const r = await fetch('/_kopru/akis?son=0', { headers: basliklar });
      const okuyucu = r.body.getReader();
      const cozucu = new TextDecoder();
      let kalan = '';
      for (;;) {
        const { value, done } = await okuyucu.read();
        if (done) break;
        kalan += cozucu.decode(value, { stream: true });
        let i;
        while ((i = kalan.indexOf('\n')) >= 0) {
          const satir = kalan.slice(0, i);
          kalan = kalan.slice(i + 1);
          const j = satir ? JSON.parse(satir) : {};
          if (j.islem === 'kapat') { window.close(); return; }
          if (j.islem === 'gorunurluk' && j.veri && j.veri.gorunur === false)
            requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() =>
              fetch('/_kopru/islem', {
                method: 'POST',
                headers: { ...basliklar, 'Content-Type': 'application/json' },
                body: JSON.stringify({ id: ++id, islem: 'sayfa|dinlendi', args: {} }),
              }).catch(() => {}))));
        }
      }
    } catch {}
    await new Promise((r) => setTimeout(r, 250));
  }
})();
)js";

std::map<std::string, std::string> sayfalar() {
  return {
      {"/index.html",
       "<!doctype html><html lang=\"tr\"><head><meta charset=\"UTF-8\"><title>Ravez Oduvavi</title>"
       "<script type=\"module\" src=\"/assets/index-FerHCupD.js\"></script></head>"
       "<body><div id=\"root\"></div></body></html>"},
      {"/assets/index-FerHCupD.js", std::string(SAYFA_BETIGI)},
  };
}

// The processes running on a profile: the browser and its helpers.
std::vector<pid_t> profildekiler(const fs::path& profil) {
  std::vector<pid_t> r;
  const std::string aranan = profil.string();
  for (auto& g : fs::directory_iterator("/proc")) {
    pid_t pid = 0;
    if (!(std::istringstream(g.path().filename().string()) >> pid) || pid <= 0) continue;
    std::ifstream f(g.path() / "cmdline", std::ios::binary);
    std::string satir((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (satir.find(aranan) != std::string::npos) r.push_back(pid);
  }
  return r;
}

// The window of window `kimlik`'s launches, by the name Chromium gives it.
std::optional<xcb_window_t> tarayici_penceresi(test::XIstemcisi& i, std::uint64_t kimlik) {
  const std::regex ad("_ac-" + std::to_string(kimlik) + "-[0-9]+\\.html$");
  for (auto& [w, sinif] : i.pencereler())
    if (std::regex_search(sinif, ad)) return w;
  return std::nullopt;
}

struct TarayiciMasasi {
  TarayiciMasasi() : masa(true), istemci(masa.gorunum()) {
    // The browser is started with this process's environment.
    ::setenv("DISPLAY", masa.gorunum().c_str(), 1);
  }
  TarayiciSecimi secim() const {
    return {true, CHROMIUM, ::geteuid() == 0, "xdg-open", x_baglayici(masa.gorunum())};
  }
  test::XMasasi masa;
  test::XIstemcisi istemci;
  ortak::test::GeciciKlasor k;
};

// Every window after the browser's first used to open at the first one's size and place, with a
// frame and the product's name as its title; the panel's page loaded anew at every show.
TEST(TarayiciYerlesimi, PencerelerKendiAyariylaAcilirPanelSaklanir) {
  if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "chromium kurulu değil";
  TarayiciMasasi t;
  // The data folder's name has spaces; a user's home may have any letter.
  const auto klasor = t.k.yol() / "Dovuv Avuzora Vuve ğ" / "tarayici";
  test::KopruDuzeniAyari a;
  a.sayfalar = sayfalar();
  a.acici = [&] { return std::make_unique<TarayiciAcici>(klasor, t.secim()); };
  auto duzen = std::make_unique<test::KopruDuzeni>(UygulamaKurulumu{}, a);
  // Another user's listeners on the bridge's port before any page loads: on ::1, where the browser
  // takes "localhost" first, on 127.0.0.2, the panel's address before it was drawn, and on the
  // panel's address. They cannot have it, or they get nothing.
  std::vector<std::unique_ptr<test::Isgalci>> baskalari;
  for (auto ip : {std::string("::1"), std::string("127.0.0.2"), duzen->kopru().ev(true)}) {
    baskalari.push_back(std::make_unique<test::Isgalci>(ip, duzen->port()));
    if (baskalari.back()->hata() == EADDRNOTAVAIL) std::cout << ip << " bu makinede yok: satır atlandı\n";
  }
  auto baskasina_gitti = [&] { return std::ranges::any_of(baskalari, [](auto& b) { return b->baglanti_geldi(); }); };

  auto ayar = [](const char* etiket, const char* baslik, MantiksalBoyut boyut) {
    PencereAyari p;
    p.etiket = etiket;
    p.baslik = baslik;
    p.boyut = boyut;
    p.gorunur = false;
    return p;
  };
  auto ayarlar = ayar("ayarlar", "Ravez Oduvavi", {920, 640});
  ayarlar.en_az = MantiksalBoyut{760, 480};
  auto cihaz_ekle = ayar("cihaz-ekle", "Cihaz Ekle", {560, 640});
  cihaz_ekle.boyutlanir = cihaz_ekle.kucultulur = cihaz_ekle.buyutulur = false;
  auto yenilikler = ayar("yenilikler", "Yenilikler", {520, 620});
  yenilikler.boyutlanir = yenilikler.kucultulur = yenilikler.buyutulur = false;
  auto menu = ayar("menu", "Ravez Oduvavi", {380, 424});
  menu.boyutlanir = false;
  menu.cercevesiz = menu.hep_ustte = menu.ayri_yakinlastirma = true;
  menu.gorev_cubugunda = false;

  struct Durum {
    PencereAyari ayar;
    std::optional<FizikselKonum> konum;  // the panel's by the placement rule
    test::Gorunen beklenen;  // the others centred on the monitor of the pointer, which starts there
  };
  const Durum durumlar[] = {
      {menu, FizikselKonum{1534, 402}, {1534, 402, 380, 424, false, true, true}},
      {ayarlar, std::nullopt, {500, 220, 920, 640, true}},
      {cihaz_ekle, std::nullopt, {680, 220, 560, 640, true}},
      {yenilikler, std::nullopt, {700, 230, 520, 620, true}},
  };
  std::optional<Pencere> panel;
  xcb_window_t panel_penceresi = XCB_WINDOW_NONE;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ayar.etiket);
    auto p = duzen->app().pencere_olustur(d.ayar);
    ASSERT_TRUE(p);
    if (d.ayar.etiket == "menu") {
      panel = *p;
      // Made at start, hidden: its page loads, its window does not show. A cold browser under load
      // takes seconds.
      ASSERT_TRUE(sonunda([&] { return baskasina_gitti() || duzen->kopru().sayfa_akisi(p->kimlik()).has_value(); },
                          std::chrono::seconds(90)));
      ASSERT_FALSE(baskasina_gitti()) << "the panel's page load reached another socket";
      ASSERT_TRUE(duzen->kopru().sayfa_akisi(p->kimlik()).has_value());
      auto w = tarayici_penceresi(t.istemci, p->kimlik());
      ASSERT_FALSE(w && t.istemci.gorunur_mu(*w)) << "the hidden panel is not on the screen";
    }
    if (d.konum) {
      ASSERT_TRUE(p->konum_ayarla(*d.konum));
    }
    ASSERT_TRUE(p->goster());
    ASSERT_TRUE(p->odakla());
    std::optional<xcb_window_t> w;
    ASSERT_TRUE(sonunda([&] { return (w = tarayici_penceresi(t.istemci, p->kimlik())).has_value(); },
                        std::chrono::seconds(90)));
    if (d.ayar.etiket == "menu") panel_penceresi = *w;
    sonunda([&] { return t.istemci.gorunen(*w) == d.beklenen; });
    EXPECT_EQ(t.istemci.gorunen(*w), d.beklenen);
    EXPECT_TRUE(sonunda([&] { return t.istemci.baslik(*w) == d.ayar.baslik; })) << t.istemci.baslik(*w);
    if (d.ayar.etiket == "cihaz-ekle") {
      // Not maximised by a double click on its title bar.
      t.istemci.buyutme_iste(*w);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(t.istemci.gorunen(*w), d.beklenen);
    }
    if (d.ayar.etiket == "ayarlar") {
      // Not smaller than its minimum.
      t.istemci.boyut_iste(*w, 500, 360);
      EXPECT_TRUE(sonunda([&] { return t.istemci.gorunen(*w).genislik == 760; })) << t.istemci.gorunen(*w);
      EXPECT_EQ(t.istemci.gorunen(*w).yukseklik, 480u);
    }
  }

  // Zoom in the settings window (five steps: 200 %) used to reach the panel, whose page is on the
  // same host: the browser keeps zoom per host name.
  auto ayarlar_penceresi = duzen->app().pencere("ayarlar");
  ASSERT_TRUE(ayarlar_penceresi);
  ASSERT_TRUE(ayarlar_penceresi->odakla());
  auto ayarlar_x = tarayici_penceresi(t.istemci, ayarlar_penceresi->kimlik());
  ASSERT_TRUE(sonunda([&] { return t.istemci.odakta() == *ayarlar_x; }));
  constexpr std::uint32_t CONTROL = 0xffe3, ESITTIR = 0x3d;
  for (int i = 0; i < 5; ++i) {
    t.istemci.tuslara_bas({CONTROL, ESITTIR});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_TRUE(sonunda([&] { return ayarlar_penceresi->olcek().value_or(0) > 1.9; }))
      << ayarlar_penceresi->olcek().value_or(0);
  EXPECT_EQ(panel->olcek().value_or(0), 1.0) << "the panel's page is not zoomed";

  // The panel hidden and shown as the tray does: the same browser window and page throughout, on the
  // screen only when shown, and then on top, focused and off the taskbar.
  const auto akis = duzen->kopru().sayfa_akisi(panel->kimlik());
  ASSERT_TRUE(akis);
  for (int tur = 1; tur <= 3; ++tur) {
    SCOPED_TRACE(tur);
    ASSERT_TRUE(panel->gizle());
    EXPECT_TRUE(sonunda([&] { return !t.istemci.gorunur_mu(panel_penceresi); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(t.istemci.gorunur_mu(panel_penceresi));
    ASSERT_TRUE(panel->konum_ayarla({1534, 402 - tur}));
    ASSERT_TRUE(panel->goster());
    ASSERT_TRUE(panel->odakla());
    const test::Gorunen beklenen{1534, 402 - tur, 380, 424, false, true, true};
    EXPECT_TRUE(sonunda([&] { return t.istemci.gorunen(panel_penceresi) == beklenen; }))
        << t.istemci.gorunen(panel_penceresi);
    EXPECT_TRUE(sonunda([&] { return t.istemci.gorunur_mu(panel_penceresi); }));
    EXPECT_TRUE(sonunda([&] { return t.istemci.odakta() == panel_penceresi; })) << t.istemci.odakta();
    EXPECT_EQ(tarayici_penceresi(t.istemci, panel->kimlik()), panel_penceresi);
    EXPECT_EQ(duzen->kopru().sayfa_akisi(panel->kimlik()), akis) << "its page connected throughout";
  }

  EXPECT_FALSE(baskasina_gitti()) << "a page load reached another socket";

  // Quitting closes every window, the kept one too, and leaves no process of the browser.
  duzen->kopru().cikiyor();
  EXPECT_TRUE(profildekiler(klasor / "profil").empty());
  EXPECT_TRUE(sonunda([&] { return t.istemci.pencereler().empty(); }));
  duzen.reset();
}

// The tray panel as the shell makes it: hidden, frameless, on top, off the taskbar, fixed.
PencereAyari panel_ayari() {
  PencereAyari p;
  p.etiket = "menu";
  p.baslik = "Ravez Oduvavi";
  p.boyut = {380, 424};
  p.gorunur = false;
  p.boyutlanir = false;
  p.cercevesiz = p.hep_ustte = true;
  p.gorev_cubugunda = false;
  return p;
}

// The panel, made hidden at start, loads its page off the screen: its browser used to map it at its
// own spot, (10,10), where the window manager drew it for a moment as a grey box at every start, and
// a click before its window came showed it there first and moved it to its place afterwards. Now
// nothing of it reaches the screen until it is shown, and then it is first on the screen at its
// place.
TEST(TarayiciYerlesimi, GizliPanelEkranaYerindeGelir) {
  if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "chromium kurulu değil";
  for (bool erken : {false, true}) {
    SCOPED_TRACE(erken ? "shown before its window came" : "shown once its page loaded hidden");
    TarayiciMasasi t;
    test::EslemeKaydi kayit(t.masa.gorunum());
    test::KopruDuzeniAyari a;
    a.sayfalar = sayfalar();
    const auto klasor = t.k.yol() / "tarayici";
    a.acici = [&] { return std::make_unique<TarayiciAcici>(klasor, t.secim()); };
    auto duzen = std::make_unique<test::KopruDuzeni>(UygulamaKurulumu{}, a);
    auto panel = duzen->app().pencere_olustur(panel_ayari());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->konum_ayarla({1534, 402}));
    if (!erken) {
      ASSERT_TRUE(sonunda([&] { return duzen->kopru().sayfa_akisi(panel->kimlik()).has_value(); }, std::chrono::seconds(90)));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(panel->goster());
    const test::Gorunen yerinde{1534, 402, 380, 424, false, true, true};
    std::optional<xcb_window_t> w;
    ASSERT_TRUE(sonunda([&] {
      w = tarayici_penceresi(t.istemci, panel->kimlik());
      return w && t.istemci.gorunur_mu(*w) && t.istemci.gorunen(*w) == yerinde;
    }, std::chrono::seconds(90)));
    kayit.esitle();
    auto ekranda = kayit.ekrandakiler(*w, 1920, 1080);
    ASSERT_FALSE(ekranda.empty());
    EXPECT_EQ(std::pair(ekranda.front().x, ekranda.front().y), std::pair(1534, 402))
        << "first on the screen at its place, " << ekranda.size() << " times on the screen";
    EXPECT_FALSE(kayit.eslemeler(*w).empty()) << "its browser mapped it";
    duzen->kopru().cikiyor();
    duzen.reset();
  }
}

// The user closes the shown panel (the window manager's close): its browser destroys the window and
// ends, and the page's stream may stay for a second or more meanwhile. A show in that while used to
// go to that page and show nothing, and a panel closed while shown stayed shown without a window
// until the grace ran out (a minute here). Now a panel closed on the screen is closed at once, and
// one hidden as it closed (its focus went first) shows in a new browser window at the next show, at
// its place. (Hidden first here, then closed as the window manager asks the browser: the hide and
// the browser's end would race.)
TEST(TarayiciYerlesimi, KapatilanPanelSonrakiGosterimdeAcilir) {
  if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "chromium kurulu değil";
  for (bool gizlenir : {true, false}) {
    SCOPED_TRACE(gizlenir ? "hidden as it closed" : "closed on the screen");
    TarayiciMasasi t;
    test::KopruDuzeniAyari a;
    a.sayfalar = sayfalar();
    a.ayrilma_payi = std::chrono::milliseconds(60000);
    const auto klasor = t.k.yol() / "tarayici";
    a.acici = [&] { return std::make_unique<TarayiciAcici>(klasor, t.secim()); };
    // As the shell does: the program stays when its last window closes.
    UygulamaKurulumu kurulum;
    kurulum.calisma_olayi = [](Uygulama&, CalismaOlayi& o) {
      if (auto* istek = std::get_if<CikisIstegi>(&o); istek && !istek->kod) istek->engelle();
    };
    auto duzen = std::make_unique<test::KopruDuzeni>(std::move(kurulum), a);
    auto panel = duzen->app().pencere_olustur(panel_ayari());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(sonunda([&] { return duzen->kopru().sayfa_akisi(panel->kimlik()).has_value(); }, std::chrono::seconds(90)));
    const test::Gorunen yerinde{1534, 402, 380, 424, false, true, true};
    ASSERT_TRUE(panel->konum_ayarla({1534, 402}));
    ASSERT_TRUE(panel->goster());
    std::optional<xcb_window_t> w;
    ASSERT_TRUE(sonunda([&] {
      w = tarayici_penceresi(t.istemci, panel->kimlik());
      return w && t.istemci.gorunen(*w) == yerinde;
    }));

    // Its browser takes it off the screen (its page's focus goes then), destroys it and ends.
    if (gizlenir) {
      ASSERT_TRUE(panel->gizle());
      ASSERT_TRUE(sonunda([&] { return !t.istemci.gorunur_mu(*w); }));
      t.istemci.istemciden_kapatma_iste(*w);
    } else {
      t.istemci.kapatma_iste(*w);
    }
    ASSERT_TRUE(sonunda([&] { return !t.istemci.var_mi(*w); }));
    if (!gizlenir) {
      EXPECT_TRUE(sonunda([&] { return !duzen->app().pencere("menu"); })) << "closed, not left shown";
    } else {
      ASSERT_TRUE(panel->goster());
      // (The new browser may be given the X window number the old one had.)
      std::optional<xcb_window_t> yeni;
      EXPECT_TRUE(sonunda([&] {
        yeni = tarayici_penceresi(t.istemci, panel->kimlik());
        return yeni && t.istemci.gorunur_mu(*yeni) && t.istemci.gorunen(*yeni) == yerinde;
      }, std::chrono::seconds(90))) << "shown in a new browser window";
      EXPECT_TRUE(sonunda([&] { return duzen->kopru().sayfa_akisi(panel->kimlik()).has_value(); }));
    }
    duzen->kopru().cikiyor();
    EXPECT_TRUE(profildekiler(klasor / "profil").empty());
    duzen.reset();
  }
}

// A TCP port that takes connections and never answers: a page held back.
struct SessizSunucu {
  SessizSunucu() : soket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(soket.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(soket.fd(), 16) != 0 ||
        ::getsockname(soket.fd(), reinterpret_cast<sockaddr*>(&a), &n) != 0)
      throw std::runtime_error("dinlenemedi");
    adres = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/?w=1#" + std::string(64, 'a');
  }
  ortak::Tanimlayici soket;
  std::string adres;
};

// A quit while a window's page is still on its way (a quit in the first seconds) used to leave the
// browser running on an error page: the browser on a profile of the program's own ends with it,
// with what it left in the temporary folder, with the data folder's profile and with the private
// one. A copy that takes the data folder over while the old one's browser still runs ends that
// browser first, so that it takes none of the new copy's windows with it.
TEST(TarayiciKapanisi, YoldakiAcilisKapanistaKalmaz) {
  if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "chromium kurulu değil";
  TarayiciMasasi t;
  SessizSunucu sunucu;
  PencereDurumu d;
  d.kimlik = 2;
  d.ayar.etiket = "ayarlar";
  d.boyut = {920, 640};
  d.gorunur = true;
  auto acilana_kadar = [&](std::uint64_t kimlik) {
    return sonunda([&] { return tarayici_penceresi(t.istemci, kimlik).has_value(); }, std::chrono::seconds(90));
  };
  auto soket_klasoru = [](const fs::path& profil) {
    std::error_code e;
    return fs::read_symlink(profil / "SingletonSocket", e).parent_path();
  };

  for (bool ozel : {false, true}) {
    SCOPED_TRACE(ozel ? "private profile" : "data folder's profile");
    fs::path klasor = t.k.yol() / (ozel ? "ozel" : "veri") / "tarayici";
    std::unique_ptr<PencereAcici> acici;
    fs::path gecici;
    if (ozel) {
      auto g = GeciciKlasordeAcici::kur([&](const fs::path& k) { return std::make_unique<TarayiciAcici>(k / "tarayici", t.secim()); });
      ASSERT_TRUE(g);
      gecici = static_cast<GeciciKlasordeAcici&>(**g).klasor();
      klasor = gecici / "tarayici";
      acici = std::move(*g);
    } else {
      acici = std::make_unique<TarayiciAcici>(klasor, t.secim());
    }
    acici->acilacak(d, 1);
    acici->ac(d, sunucu.adres, 1);
    ASSERT_TRUE(acilana_kadar(2));
    auto profil = klasor / "profil";
    auto tekil = soket_klasoru(profil);
    EXPECT_FALSE(tekil.empty());

    if (!ozel) {
      // The next copy starts while this one still has its browser, and takes the folder over.
      onceki_kopyadan_devral(klasor);
      TarayiciAcici yeni(klasor, t.secim());
      EXPECT_TRUE(sonunda([&] { return !tarayici_penceresi(t.istemci, 2).has_value(); }));
      auto d3 = d;
      d3.kimlik = 3;
      yeni.acilacak(d3, 1);
      yeni.ac(d3, sunucu.adres, 1);
      ASSERT_TRUE(acilana_kadar(3));
      acici->kapat();
      acici.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_TRUE(tarayici_penceresi(t.istemci, 3).has_value()) << "the new copy's window stays";
      EXPECT_TRUE(profil_tarayicisi(profil).has_value());
      tekil = soket_klasoru(profil);
      yeni.kapat();
      EXPECT_TRUE(profildekiler(profil).empty());
    } else {
      acici->kapat();
      EXPECT_TRUE(profildekiler(profil).empty());
      acici.reset();
      EXPECT_FALSE(fs::exists(gecici));
    }
    EXPECT_FALSE(tekil.empty() || fs::exists(tekil)) << tekil;
    EXPECT_TRUE(sonunda([&] { return t.istemci.pencereler().empty(); }));
  }
}

// The browser's singleton folder in the temporary folder (a private one here, so that no other
// Chromium's counts) goes with the browser, whenever and however it went: one asked to end while it
// was still starting (a quit in the first seconds), and one that died with its X server and was
// replaced by the next launch before the quit.
TEST(TarayiciKapanisi, TekilKlasorTarayiciylaGider) {
  if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "chromium kurulu değil";
  struct Durum {
    const char* ad;
    bool x_yeniden;  // the X server restarts under the first browser
  } durumlar[] = {{"asked to end while starting", false}, {"died with its X server and replaced", true}};
  TarayiciMasasi t;
  SessizSunucu sunucu;
  // The browser makes its singleton folder in TMPDIR, as the opener looks for it.
  struct GeciciDegisken {
    explicit GeciciDegisken(const fs::path& deger) {
      if (const char* d = std::getenv("TMPDIR")) eski = d;
      ::setenv("TMPDIR", deger.c_str(), 1);
    }
    ~GeciciDegisken() { eski ? ::setenv("TMPDIR", eski->c_str(), 1) : ::unsetenv("TMPDIR"); }
    std::optional<std::string> eski;
  };
  int sira = 0;
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // Short: the browser's socket in it has to fit a socket address.
    const auto gecici = t.k.yol() / ("t" + std::to_string(++sira));
    fs::create_directories(gecici);
    GeciciDegisken tmpdir(gecici);
    auto tekiller = [&] {
      std::vector<fs::path> r;
      for (auto& g : fs::directory_iterator(gecici))
        if (g.path().filename().string().starts_with("org.chromium.Chromium.")) r.push_back(g.path());
      return r;
    };
    const auto klasor = t.k.yol() / d.ad / "tarayici";
    PencereDurumu p;
    p.kimlik = 2;
    p.ayar.etiket = "ayarlar";
    p.boyut = {920, 640};
    p.gorunur = true;
    {
      TarayiciAcici acici(klasor, t.secim());
      acici.acilacak(p, 1);
      acici.ac(p, sunucu.adres, 1);
      if (d.x_yeniden) {
        ASSERT_TRUE(sonunda([&] { return tarayici_penceresi(t.istemci, 2).has_value(); }, std::chrono::seconds(90)));
        auto ilk = profil_tarayicisi(klasor / "profil");
        ASSERT_TRUE(ilk);
        ASSERT_FALSE(tekiller().empty());
        t.masa.yeniden_baslat();
        ASSERT_TRUE(sonunda([&] { return !sistem::surec_yasiyor(*ilk); }, std::chrono::seconds(30))) << "gone with it";
        test::XIstemcisi istemci(t.masa.gorunum());
        acici.acilacak(p, 2);
        acici.ac(p, sunucu.adres, 2);
        ASSERT_TRUE(sonunda([&] { return tarayici_penceresi(istemci, 2).has_value(); }, std::chrono::seconds(90)));
      }
      acici.kapat();
      EXPECT_TRUE(profildekiler(klasor / "profil").empty());
    }
    EXPECT_EQ(tekiller(), std::vector<fs::path>{});
  }
}

// A host's snapshot (app/host/durum.hpp) with one live session: the panel shows its accent-coloured
// card.
JsonDeger panel_durumu() {
  auto d = JsonDeger::parse(R"({
    "ad": "MASAUSTU-1", "sistem_adi": "MASAUSTU-1", "cihazlar": [], "bagli": null, "baglilar": [],
    "eslesme": false, "onay": null, "son_ret": null, "hata": null,
    "izinler": {"ekran": true, "erisilebilirlik": true},
    "uygulama": {"vurgu": "#FF8A3D", "ag_gorunur": true, "acilis": true, "ad": "", "en_cok_tablet": 1,
                 "ag_adlari": {}, "son_surum": "", "otomatik_guncelle": true},
    "giriste_baslat": false, "surum": "0.1.0", "mac_ekrani": [1920, 1080], "isletim": "windows",
    "sanal_ekran": {"kurulu": true, "yonetici": false}, "ipad_kablo": {"takili": false, "apple": true},
    "kullanim": {"bugun": 0, "hafta": 0, "toplam": 0}, "ag": {"anahtar": "192.168.1", "ad": ""},
    "dosya": null,
    "guncelleme": {"surum": null, "notlar": null, "iniyor": null, "hata": null, "denetlendi": null},
    "en_cok_tablet_siniri": 1, "kayit_uyarisi": null
  })");
  auto oturum = JsonDeger::parse(R"({
    "acik": "", "ad": "Tablet", "genislik": 2048, "yukseklik": 1536, "hz": 60, "baslangic": 0,
    "rtt_ms": 12, "kare_sn": 60, "kbit": 20000, "pil": [64, true], "tasarruf": false,
    "kip": "Genislet", "tur": "Ios"
  })");
  oturum["acik"] = std::string(64, '1');
  oturum["baslangic"] =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() -
      60'000;
  d["bagli"] = oturum;
  d["baglilar"] = JsonDeger::array({oturum});
  return d;
}

// The squared distance of two colours.
int uzaklik(std::uint32_t a, std::uint32_t b) {
  int t = 0;
  for (int kay : {0, 8, 16}) {
    int f = static_cast<int>((a >> kay) & 0xff) - static_cast<int>((b >> kay) & 0xff);
    t += f * f;
  }
  return t;
}

// The first frame that shows something new where a window comes is its page's, at its place and
// size: not the window's background (one colour) before its browser draws, nor a blank page, nor a
// box of another size or place that becomes the window later. A window without a background leaves
// the screen as it was until its browser draws: those frames show nothing new.
void sayfasiyla_gelir(const std::vector<test::KareKaydi::Kare>& kareler, const Pencere& p, const char* ne) {
  SCOPED_TRACE(ne);
  ASSERT_FALSE(kareler.empty()) << "never on the screen";
  const auto yazi = test::kareler_yazisi(kareler);
  auto ilk = std::find_if(kareler.begin(), kareler.end(), [](const auto& k) { return !k.onceki; });
  ASSERT_NE(ilk, kareler.end()) << "nothing new on the screen:" << yazi;
  auto durum = p.durum();
  ASSERT_TRUE(durum);
  const auto y = x_yerlesimi(*durum);
  ASSERT_TRUE(y.konum);
  EXPECT_GE(ilk->renkler, 24u) << "the first frame is the page's:" << yazi;
  EXPECT_EQ(std::tuple(ilk->x, ilk->y, ilk->genislik, ilk->yukseklik),
            std::tuple(y.konum->x, y.konum->y, y.boyut.genislik, y.boyut.yukseklik))
      << "the first frame at the place and size asked:" << yazi;
}

// The panel kept while hidden used to show, when it was shown again, the card as it was last
// painted, which then went blank and faded in again: its entrance replayed over a frame of the old
// content. The real panel page, shown as the tray shows it, must never go back to its background
// once its card has shown. And every time it comes, the first frame on the screen is its page's
// where it was asked to be: when its launch reached a browser another window had started (which
// puts a new window where its last one is, at that one's size), when it is shown again (the server
// used to fill it with its background first), and when the user has closed it and the tray makes it
// again (it used to map at once, blank, at its first size, and move when its page asked for its own).
TEST(TarayiciYerlesimi, GosterilenPanelIlkKaresindenGirisiniOynar) {
  if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "chromium kurulu değil";
  TarayiciMasasi t;
  test::EslemeKaydi eslemeler(t.masa.gorunum());
  test::KopruDuzeniAyari a;
  a.gomulu = &gomulu_sayfalar();
  // A showing waits for the page however busy the machine is (the wait's own end is the bridge
  // tests').
  a.dinlenme_beklemesi = a.yukleme_beklemesi = std::chrono::seconds(30);
  a.acici = [&] { return std::make_unique<TarayiciAcici>(t.k.yol() / "tarayici", t.secim()); };
  std::atomic<int> panel_durumlari = 0;
  UygulamaKurulumu kurulum;
  kurulum.komutlar = [&, durum = panel_durumu()](Cagri& c) {
    if (c.komut == "durum" && c.pencere == "menu") ++panel_durumlari;
    c.yanit(c.komut == "durum" ? durum : JsonDeger(nullptr));
    return true;
  };
  // As the shell does: the program stays when its last window closes.
  kurulum.calisma_olayi = [](Uygulama&, CalismaOlayi& o) {
    if (auto* istek = std::get_if<CikisIstegi>(&o); istek && !istek->kod) istek->engelle();
  };
  auto duzen = std::make_unique<test::KopruDuzeni>(std::move(kurulum), a);
  // The settings window, opened first, starts the browser.
  PencereAyari ayarlar;
  ayarlar.etiket = "ayarlar";
  ayarlar.baslik = "Ravez Oduvavi";
  ayarlar.boyut = {920, 640};
  ayarlar.gorunur = false;
  auto ayarlar_penceresi = duzen->app().pencere_olustur(ayarlar);
  ASSERT_TRUE(ayarlar_penceresi);
  ASSERT_TRUE(ayarlar_penceresi->goster());
  ASSERT_TRUE(sonunda([&] {
    auto w = tarayici_penceresi(t.istemci, ayarlar_penceresi->kimlik());
    return w && t.istemci.gorunur_mu(*w);
  }, std::chrono::seconds(90)));
  auto ayar = panel_ayari();
  ayar.boyut = {380, 560};
  ayar.saydam = ayar.ayri_yakinlastirma = true;
  ayar.odaklanir = false;
  auto panel = duzen->app().pencere_olustur(ayar);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(sonunda([&] { return panel_durumlari > 0; }, std::chrono::seconds(90)));
  // As the tray shows it.
  auto goster = [&](const Pencere& p) {
    ASSERT_TRUE(p.konum_ayarla({1500, 60}));
    ASSERT_TRUE(p.goster());
    ASSERT_TRUE(p.odakla());
    duzen->app().yay("menu-acildi", nullptr);
  };
  const std::regex panelin("_ac-" + std::to_string(panel->kimlik()) + "-");

  // A point on the session card and one beside it on the panel's own background.
  constexpr std::int16_t KART_X = 24, ZEMIN_X = 6, Y = 200;
  std::optional<std::uint32_t> kart, zemin;
  std::optional<xcb_window_t> w;
  for (int tur = 1; tur <= 8; ++tur) {
    SCOPED_TRACE(tur);
    auto kayit = w ? std::make_unique<test::KareKaydi>(t.masa.gorunum(), *w)
                   : std::make_unique<test::KareKaydi>(t.masa.gorunum(), panelin, false);
    goster(*panel);
    sayfasiyla_gelir(kayit->kareler(), *panel, tur == 1 ? "its launch reached a running browser" : "shown again");
    if (!w) {
      w = kayit->pencere();
      eslemeler.esitle();
      auto ekranda = eslemeler.ekrandakiler(*w, 1920, 1080);
      ASSERT_FALSE(ekranda.empty());
      EXPECT_EQ(std::pair(ekranda.front().x, ekranda.front().y), std::pair(1500, 60))
          << "nothing of it on the screen before it was shown";
    }
    if (!kart) {
      // The card's colour once the page has painted it and its entrance has ended: unlike the
      // background beside it, and still.
      ASSERT_TRUE(sonunda(
          [&] {
            kart = t.istemci.piksel(*w, KART_X, Y);
            zemin = t.istemci.piksel(*w, ZEMIN_X, Y);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return kart && zemin && uzaklik(*kart, *zemin) > 3 * 40 * 40 && kart == t.istemci.piksel(*w, KART_X, Y);
          },
          std::chrono::seconds(90)));
    } else {
      // Near one of the two: within a quarter of the way between them (the entrance's fade lies
      // between, the window's own background before the browser draws may lie anywhere).
      const int yakin = uzaklik(*kart, *zemin) / 16;
      // Every colour the point shows from the map on, until the card has shown for a while (any
      // going back comes within a few frames).
      std::string dizi;
      bool kart_goruldu = false, geri_dondu = false;
      std::optional<std::uint32_t> onceki;
      auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < son) {
        auto r = t.istemci.gorunur_mu(*w) ? t.istemci.piksel(*w, KART_X, Y) : std::nullopt;
        if (!r || r == onceki) continue;
        onceki = r;
        dizi += fmt::format(" {:06x}", *r);
        geri_dondu |= kart_goruldu && uzaklik(*r, *zemin) < yakin;
        if (!kart_goruldu && uzaklik(*r, *kart) < yakin) {
          kart_goruldu = true;
          son = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
      }
      EXPECT_TRUE(kart_goruldu) << dizi;
      EXPECT_FALSE(geri_dondu) << "the card showed, then its background:" << dizi;
    }
    // Off the screen with its window manager's frame, which goes a moment after the window: the
    // next recording reads the screen from before the showing once nothing of it is there.
    const auto ust = t.istemci.ust(*w);
    ASSERT_TRUE(panel->gizle());
    ASSERT_TRUE(sonunda([&] { return !t.istemci.gorunur_mu(*w); }));
    ASSERT_TRUE(sonunda([&] { return !t.istemci.gorunur_mu(ust); }));
    // Every other showing comes as soon as the window is off the screen, before its page has
    // painted its rest.
    if (tur % 2) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // Closed on the screen by the user (the window manager's close): the tray makes it again.
  goster(*panel);
  ASSERT_TRUE(sonunda([&] { return t.istemci.gorunur_mu(*w); }));
  const auto ust = t.istemci.ust(*w);
  t.istemci.kapatma_iste(*w);
  ASSERT_TRUE(sonunda([&] { return !duzen->app().pencere("menu"); }));
  ASSERT_TRUE(sonunda([&] { return !t.istemci.gorunur_mu(ust); }));
  test::KareKaydi yeni_kayit(t.masa.gorunum(), std::regex("_ac-[0-9]+-[0-9]+\\.html$"), true);
  auto yeni = duzen->app().pencere_olustur(ayar);
  ASSERT_TRUE(yeni);
  goster(*yeni);
  sayfasiyla_gelir(yeni_kayit.kareler(), *yeni, "made again after a close");
  EXPECT_TRUE(sonunda([&] { return t.istemci.odakta() == yeni_kayit.pencere(); })) << "focused";
  duzen->kopru().cikiyor();
}

}  // namespace
}  // namespace masaustu
