// Chromium's windows, opened through the bridge and the program's opener on a desktop with a
// window manager: each with its own settings, the panel kept while hidden, and nothing of the
// browser left after a quit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "masaustu/kopru.hpp"
#include "masaustu/pencere_acici.hpp"
#include "masaustu/tarayici_profili.hpp"
#include "masaustu/test/esleme_kaydi.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "masaustu/test/x_masasi.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu {
namespace {

namespace fs = std::filesystem;
using test::sonunda;

const fs::path CHROMIUM = "/usr/bin/chromium";

// The pages' part of the bridge, as small as a window needs: its stream, and closing its window
// when told.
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
          if (satir && JSON.parse(satir).islem === 'kapat') { window.close(); return; }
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
      ASSERT_TRUE(sonunda([&] { return duzen->kopru().sayfa_akisi(p->kimlik()).has_value(); }, std::chrono::seconds(90)));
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
// its place.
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
    t.istemci.kapatma_iste(*w);
    ASSERT_TRUE(sonunda([&] { return !t.istemci.gorunur_mu(*w); }));
    if (gizlenir) {
      ASSERT_TRUE(panel->gizle());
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
// one. A copy that takes the data folder while the old one's browser still runs ends that browser
// first, so that it takes none of the new copy's windows with it.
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
      // The next copy starts while this one still has its browser.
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

}  // namespace
}  // namespace masaustu
