// Tests of the built executable (its test build dovuv-avuzora-vuve-deneme), run as a child process
// with a data folder of its own and free ports. An executable of its own, so that ctest runs these
// one at a time.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/host/uygulama_ayari.hpp"
#include "app/test/program_sureci.hpp"
#include "ekran-win/png.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran-win/x11_baglanti.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/test/tablet.hpp"
#include "masaustu/test/alt_surec.hpp"
#include "masaustu/test/ham_baglanti.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "masaustu/test/ozel_veri_yolu.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/geri_donus.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/calistirici.hpp"


namespace {

namespace ch = std::chrono;
namespace fs = std::filesystem;
using nlohmann::json;

// The program with a data folder of its own.
class Program : public app::test::ProgramSureci {
 public:
  Program(const fs::path& veri, std::map<std::string, std::string> ek_ortam)
      : ProgramSureci(PROGRAM, veri, std::move(ek_ortam)) {}
};

struct PencereAdresi {
  std::uint16_t port = 0;
  std::uint64_t kimlik = 0;
  std::string sir;
};

// "ayarlar penceresi: http://127.0.0.1:PORT/?w=ID#SECRET"
std::optional<PencereAdresi> adres_coz(const std::string& satir) {
  auto p = satir.find("127.0.0.1:"), w = satir.find("/?w="), d = satir.find('#');
  if (p == std::string::npos || w == std::string::npos || d == std::string::npos) return std::nullopt;
  return PencereAdresi{static_cast<std::uint16_t>(std::stoul(satir.substr(p + 10, w - p - 10))),
                       std::stoull(satir.substr(w + 4, d - w - 4)), satir.substr(d + 1)};
}

}  // namespace

TEST(Program, EkransizAyarlarPenceresininAdresiniYazarVeHizmetEder) {
  ortak::test::GeciciKlasor klasor;
  Program p(klasor.yol(), {});
  auto satir = p.satir("ayarlar penceresi: ", ch::seconds(60));
  ASSERT_TRUE(satir) << "ilk açılışta ayarlar penceresinin adresi yazılır";
  auto a = adres_coz(*satir);
  ASSERT_TRUE(a) << *satir;
  std::this_thread::sleep_for(ch::milliseconds(300));
  ASSERT_TRUE(p.calisiyor());

  // The page is served, labelled for its window.
  httplib::Client istemci("127.0.0.1", a->port);
  auto sayfa = istemci.Get("/?w=" + std::to_string(a->kimlik));
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->status, 200);
  EXPECT_NE(sayfa->body.find(R"(<meta name="masaustu-pencere" content="ayarlar">)"), std::string::npos);

  // Its page calls the program.
  masaustu::test::DenemeSayfasi s(a->port, a->kimlik, a->sir, "programsayfasi");
  s.akis_ac();
  ASSERT_EQ(s.komut(1, "durum"), 202);
  auto y = s.bekle([](const json& j) { return j["tur"] == "yanit" && j["id"] == 1; }, ch::seconds(20));
  ASSERT_TRUE(y);
  ASSERT_TRUE((*y)["tamam"]);
  EXPECT_EQ((*y)["deger"]["surum"], "0.1.0");
  EXPECT_EQ((*y)["deger"]["sistem_adi"], "DENEME-PC");
  EXPECT_EQ((*y)["deger"]["hata"], nullptr) << "dinleyici boş bir portta açıldı";
  auto ayar = app::uygulama_ayari_oku(ortak::dosya_oku(klasor.yol() / "Dovuv Avuzora Vuve" / "uygulama.json").value_or(""));
  ASSERT_TRUE(ayar);
  EXPECT_EQ(ayar->son_surum, "0.1.0");

  ASSERT_EQ(s.komut(2, "cik"), 202);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
}

namespace {

// Runs a step of the test tablet on `havuz` and waits for it.
template <class T>
T tabletle(asio::thread_pool& havuz, ekran::tasima::awaitable<T> is) {
  auto f = asio::co_spawn(havuz, std::move(is), asio::use_future);
  if (f.wait_for(ch::seconds(20)) != std::future_status::ready) throw std::runtime_error("zaman aşımı");
  return f.get();
}

// The answer to the page's call `id`, once it is on the page's stream.
std::optional<json> yanit(masaustu::test::DenemeSayfasi& s, std::uint64_t id) {
  return s.bekle([&](const json& j) { return j["tur"] == "yanit" && j["id"] == id; }, ch::seconds(20));
}

}  // namespace

// Without a display the add-device window the program opens for a pairing request has its address
// printed, to be opened by hand whenever the user gets to it: no page within the browser windows'
// launch deadline (shortened here) neither drops the window nor closes pairing, and the page opened
// later answers the request.
TEST(Program, EkransizCihazEklePenceresiSayfasiniBekler) {
  ortak::test::GeciciKlasor klasor;
  const auto quic = ortak::test::bos_port(SOCK_DGRAM);
  Program p(klasor.yol(), {{"RAVEZ_DENEME_PORTLARI", fmt::format("{},0,0", quic)}, {"RAVEZ_DENEME_ACILIS_SURESI", "300"}});
  auto satir = p.satir("ayarlar penceresi: ", ch::seconds(60));
  ASSERT_TRUE(satir) << p.hata_ciktisi();
  auto a = adres_coz(*satir);
  ASSERT_TRUE(a) << *satir;
  masaustu::test::DenemeSayfasi ayarlar(a->port, a->kimlik, a->sir, "ayarlarsayfasi");
  ayarlar.akis_ac();
  ASSERT_EQ(ayarlar.komut(1, "eslesme", R"({"acik": true})"), 202);
  ASSERT_TRUE(yanit(ayarlar, 1));

  asio::thread_pool havuz(1);
  auto esi = ekran::tasima::test::TestEsi::kur(havuz.get_executor());
  ASSERT_TRUE(esi);
  auto b = tabletle(havuz, esi->baglan({asio::ip::make_address("127.0.0.1"), quic}));
  ASSERT_TRUE(b) << b.error().mesaj;
  ekran::test::TestTableti tablet(*b, ekran::kimlik_uret(), "Test iPad");
  ASSERT_TRUE(tabletle(havuz, tablet.tanis()));
  auto kod = tabletle(havuz, tablet.oku_tur<ekran::mesaj::EslesmeKodu>());
  ASSERT_TRUE(kod);
  auto ekle_satiri = p.satir("cihaz-ekle penceresi: ", ch::seconds(30));
  ASSERT_TRUE(ekle_satiri) << p.hata_ciktisi();
  auto ekle = adres_coz(*ekle_satiri);
  ASSERT_TRUE(ekle) << *ekle_satiri;

  // Well past the launch deadline the request still waits for the user.
  std::this_thread::sleep_for(ch::seconds(2));
  ASSERT_EQ(ayarlar.komut(2, "durum"), 202);
  auto durum = yanit(ayarlar, 2);
  ASSERT_TRUE(durum);
  EXPECT_TRUE((*durum)["deger"]["eslesme"].get<bool>()) << (*durum)["deger"].dump();
  EXPECT_EQ((*durum)["deger"]["onay"]["kod"], kod->kod) << (*durum)["deger"].dump();

  masaustu::test::DenemeSayfasi sayfa(ekle->port, ekle->kimlik, ekle->sir, "eklesayfasi");
  sayfa.akis_ac();
  ASSERT_EQ(sayfa.komut(1, "onay_yanit", json{{"kabul", true}, {"kod", kod->kod}}.dump()), 202);
  ASSERT_TRUE(yanit(sayfa, 1));
  auto karar = tabletle(havuz, tablet.oku_tur<ekran::mesaj::Karar>());
  ASSERT_TRUE(karar);
  EXPECT_TRUE(karar->kabul);

  ASSERT_EQ(ayarlar.komut(3, "cik"), 202);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
  tablet.baglanti()->kapat(0, "bitti");
  esi->uc_nokta->kapat(0, "bitti");
  havuz.join();
}

TEST(Program, OkunamayanKayitDosyalariStandartHatayaVeDurumaYazilir) {
  ortak::test::GeciciKlasor klasor;
  auto veri = klasor.yol() / "Dovuv Avuzora Vuve";
  ASSERT_TRUE(ortak::klasor_olustur(veri, fs::perms::owner_all));
  ASSERT_TRUE(ortak::atomik_yaz(veri / "taninanlar.json", R"([{"ad": 5, "acik": 7}])"));
  ASSERT_TRUE(ortak::atomik_yaz(veri / "kimlik.hex", "abc"));
  const std::string taninanlar =
      "taninanlar.json okunamadı; 0 cihaz okundu, 1 kayıt atlandı; dosya taninanlar.json.bozuk olarak saklandı";
  const std::string kimlik = "kimlik.hex okunamadı; yeni kimlik oluşturuldu; dosya kimlik.hex.bozuk olarak saklandı";

  Program p(klasor.yol(), {});
  auto satir = p.satir("ayarlar penceresi: ", ch::seconds(60));
  ASSERT_TRUE(satir);
  auto a = adres_coz(*satir);
  ASSERT_TRUE(a) << *satir;
  masaustu::test::DenemeSayfasi s(a->port, a->kimlik, a->sir, "programsayfasi");
  s.akis_ac();
  // The identity is read once the listener starts: ask until its line is there too.
  json durum;
  auto son = ch::steady_clock::now() + ch::seconds(30);
  for (std::uint64_t id = 1; ch::steady_clock::now() < son; ++id) {
    ASSERT_EQ(s.komut(id, "durum"), 202);
    auto y = s.bekle([&](const json& j) { return j["tur"] == "yanit" && j["id"] == id; }, ch::seconds(20));
    ASSERT_TRUE(y);
    durum = (*y)["deger"];
    if (durum["kayit_uyarisi"] == taninanlar + "\n" + kimlik) break;
    std::this_thread::sleep_for(ch::milliseconds(100));
  }
  EXPECT_EQ(durum["kayit_uyarisi"], taninanlar + "\n" + kimlik);
  EXPECT_EQ(durum["hata"], nullptr);
  EXPECT_EQ(ortak::dosya_oku(veri / "taninanlar.json.bozuk").value_or(""), R"([{"ad": 5, "acik": 7}])");
  EXPECT_EQ(ortak::dosya_oku(veri / "kimlik.hex.bozuk").value_or(""), "abc");

  ASSERT_EQ(s.komut(1000, "cik"), 202);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
  auto hata = p.hata_ciktisi();
  EXPECT_NE(hata.find(taninanlar + "\n"), std::string::npos) << hata;
  EXPECT_NE(hata.find(kimlik + "\n"), std::string::npos) << hata;
}

TEST(Program, SonlandirmaSinyaliCikGibiBitirir) {
  ortak::test::GeciciKlasor klasor;
  Program p(klasor.yol(), {});
  ASSERT_TRUE(p.satir("ayarlar penceresi: ", ch::seconds(60)));
  p.sinyal(SIGTERM);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
}

// Quitting by the command or by SIGTERM ends the process within 2 s whatever connections a browser
// holds: its page's stream and an idle keep-alive connection (a page keeps the one of its last
// command).
TEST(Program, CikisTarayicininBaglantilariniBeklemez) {
  for (bool sinyal : {false, true}) {
    SCOPED_TRACE(sinyal ? "SIGTERM" : "cik");
    ortak::test::GeciciKlasor klasor;
    Program p(klasor.yol(), {});
    auto satir = p.satir("ayarlar penceresi: ", ch::seconds(60));
    ASSERT_TRUE(satir);
    auto a = adres_coz(*satir);
    ASSERT_TRUE(a) << *satir;
    masaustu::test::DenemeSayfasi s(a->port, a->kimlik, a->sir, "programsayfasi");
    s.akis_ac();
    ASSERT_EQ(s.komut(1, "durum"), 202);
    ASSERT_TRUE(s.bekle([](const json& j) { return j["tur"] == "yanit" && j["id"] == 1; }, ch::seconds(20)));
    masaustu::test::HamBaglanti bosta(a->port);
    ASSERT_TRUE(bosta.yaz(s.ham_komut(2, "durum")));
    auto c = bosta.cevap();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->durum, 202);
    EXPECT_EQ(c->basliklar.find("Connection: close"), std::string::npos) << "bağlantı açık tutulmadı";
    ASSERT_TRUE(s.bekle([](const json& j) { return j["tur"] == "yanit" && j["id"] == 2; }, ch::seconds(20)));
    if (sinyal)
      p.sinyal(SIGTERM);
    else
      ASSERT_EQ(s.komut(3, "cik"), 202);
    EXPECT_EQ(p.bekle(ch::seconds(2)), 0);
  }
}

namespace {

// The root window as RGBA pixels.
std::optional<sistem::RgbaGorsel> ekran_goruntusu(const std::string& gorunum) {
  auto b = ekranwin::x_baglan(gorunum);
  if (!b) return std::nullopt;
  auto* c = b->get();
  auto* ekran = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  auto* r = xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, ekran->root, 0, 0, ekran->width_in_pixels,
                                              ekran->height_in_pixels, ~0u),
                                nullptr);
  if (!r) return std::nullopt;
  sistem::RgbaGorsel g{ekran->width_in_pixels, ekran->height_in_pixels, {}};
  auto* v = xcb_get_image_data(r);
  auto n = static_cast<std::size_t>(xcb_get_image_data_length(r));
  if (n < std::size_t{g.genislik} * g.yukseklik * 4) {
    std::free(r);
    return std::nullopt;
  }
  g.piksel.resize(std::size_t{g.genislik} * g.yukseklik * 4);
  for (std::size_t i = 0; i < g.piksel.size(); i += 4) {
    g.piksel[i] = v[i + 2];
    g.piksel[i + 1] = v[i + 1];
    g.piksel[i + 2] = v[i];
    g.piksel[i + 3] = 255;
  }
  std::free(r);
  return g;
}

// Pixels of the page's background and side bar, dark or light; a blank browser window has neither.
std::size_t sayfa_zemini(const sistem::RgbaGorsel& g) {
  constexpr std::array<std::uint32_t, 4> renkler{0x1f2233, 0x171a29, 0xf5f5f7, 0xe8e8ed};
  std::size_t n = 0;
  for (std::size_t i = 0; i < g.piksel.size(); i += 4) {
    auto rgb = std::uint32_t{g.piksel[i]} << 16 | std::uint32_t{g.piksel[i + 1]} << 8 | g.piksel[i + 2];
    n += std::ranges::find(renkler, rgb) != renkler.end();
  }
  return n;
}

}  // namespace

TEST(Program, XvfbVeChromiumIleAyarlarPenceresiCizilir) {
  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium yok";
  auto x = ekranwin::test::Xvfb::baslat(1280, 800);
  if (!x) GTEST_SKIP() << x.error().mesaj;
  ortak::test::GeciciKlasor klasor;
  std::optional<sistem::RgbaGorsel> son;
  {
    Program p(klasor.yol(), {{"DISPLAY", (*x)->gorunum()}});
    // The fallback show after 1.5 s opens a Chromium app window; the page draws into it.
    auto bitis = ch::steady_clock::now() + ch::seconds(90);
    while (ch::steady_clock::now() < bitis) {
      son = ekran_goruntusu((*x)->gorunum());
      // A good part of a 920 × 640 window in the page's own colours (the cards are white, as a blank page is).
      if (son && sayfa_zemini(*son) > 200'000) break;
      ASSERT_TRUE(p.calisiyor()) << p.hata_ciktisi();
      std::this_thread::sleep_for(ch::milliseconds(500));
    }
    ASSERT_TRUE(son);
    fs::create_directories(TEST_CIKTILARI);
    auto png = ekranwin::png_kodla(*son);
    ASSERT_TRUE(png);
    auto yol = fs::path(TEST_CIKTILARI) / "ayarlar-penceresi.png";
    ASSERT_TRUE(ortak::atomik_yaz(yol, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
    EXPECT_GT(sayfa_zemini(*son), 200'000u) << "ayarlar penceresi çizilmedi; ekran görüntüsü: " << yol;
    p.sinyal(SIGTERM);
    EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
  }
  // The browser goes with its display.
  (*x)->durdur();
  auto kilit = klasor.yol() / "Dovuv Avuzora Vuve" / "tarayici" / "profil" / "SingletonLock";
  for (int i = 0; i < 100 && fs::is_symlink(kilit); ++i) std::this_thread::sleep_for(ch::milliseconds(50));
}

namespace {

// Whether the command line (its arguments separated by NULs, or by spaces once a helper of the
// browser has rewritten it) holds `arguman`.
bool arguman_var(const std::string& satir, const std::string& arguman) {
  const auto ayirici = [&](std::size_t i) { return i >= satir.size() || satir[i] == '\0' || satir[i] == ' '; };
  for (auto i = satir.find(arguman); i != std::string::npos; i = satir.find(arguman, i + 1))
    if ((i == 0 || ayirici(i - 1)) && ayirici(i + arguman.size())) return true;
  return false;
}

// Empty once the process is gone (a read of a process that has just ended fails).
std::string komut_satiri(pid_t pid) {
  ortak::Tanimlayici fd(::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
  std::string satir;
  char parca[4096];
  for (ssize_t n; fd.acik() && (n = ::read(fd.fd(), parca, sizeof parca)) > 0;)
    satir.append(parca, static_cast<std::size_t>(n));
  return satir;
}

// The running processes whose command line names `profil` as their profile: a browser on it and
// every helper it started.
std::vector<pid_t> profil_surecleri(const fs::path& profil) {
  std::vector<pid_t> r;
  std::error_code ec;
  for (auto& e : fs::directory_iterator("/proc", ec)) {
    auto ad = e.path().filename().string();
    if (ad.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(ad);
    if (arguman_var(komut_satiri(pid), "--user-data-dir=" + profil.string()) && sistem::surec_yasiyor(pid))
      r.push_back(pid);
  }
  return r;
}

}  // namespace

// Killed, the program takes its browser with it: a few seconds later nothing of the hidden tray
// panel's Chromium runs, instead of running on until the next start ends it.
TEST(Program, OldurulenProgramTarayicisiniGoturur) {
  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium yok";
  auto x = ekranwin::test::Xvfb::baslat(1280, 800);
  if (!x) GTEST_SKIP() << x.error().mesaj;
  ortak::test::GeciciKlasor klasor;
  const auto profil = klasor.yol() / "Dovuv Avuzora Vuve" / "tarayici" / "profil";
  // Nothing of it outlives the test, whatever fails: the browser's singleton folder goes into the
  // test's folder too.
  struct Temizlik {
    fs::path profil;
    ~Temizlik() {
      for (auto pid : profil_surecleri(profil)) ::kill(pid, SIGKILL);
    }
  } temizlik{profil};
  fs::create_directories(klasor.yol() / "gecici");
  // A known device: the panel's is the only browser window.
  ASSERT_TRUE(ekran::TaninanDeposu::yukle(klasor.yol() / "Dovuv Avuzora Vuve" / "taninanlar.json")
                  .ekle("Tablet", ekran::AcikAnahtar{}));
  Program p(klasor.yol(), {{"DISPLAY", (*x)->gorunum()}, {"TMPDIR", (klasor.yol() / "gecici").string()}});

  // The panel's page is loading in its renderer.
  const auto renderer_var = [&] {
    return std::ranges::any_of(profil_surecleri(profil),
                               [](pid_t pid) { return arguman_var(komut_satiri(pid), "--type=renderer"); });
  };
  auto son = ch::steady_clock::now() + ch::seconds(90);
  while (!renderer_var() && ch::steady_clock::now() < son) {
    ASSERT_TRUE(p.calisiyor()) << p.hata_ciktisi();
    std::this_thread::sleep_for(ch::milliseconds(100));
  }
  ASSERT_TRUE(renderer_var()) << "the panel's browser did not start; " << p.hata_ciktisi();

  p.sinyal(SIGKILL);
  ASSERT_EQ(p.bekle(ch::seconds(20)), 128 + SIGKILL);
  son = ch::steady_clock::now() + ch::seconds(20);
  while (!profil_surecleri(profil).empty() && ch::steady_clock::now() < son)
    std::this_thread::sleep_for(ch::milliseconds(100));
  EXPECT_EQ(profil_surecleri(profil), std::vector<pid_t>{}) << "the browser runs on";
}

namespace {

// A panel across the top with the status tray at its right end and nothing else.
constexpr std::string_view PANEL_AYARI = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="true"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="36"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="false"/>
    </property>
  </property>
</channel>
)";

constexpr std::uint32_t PANEL_YUKSEKLIGI = 36;

// Pixels of the panel's strip that differ between two screenshots of one screen.
std::size_t farkli_pikseller(const sistem::RgbaGorsel& a, const sistem::RgbaGorsel& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size_t{a.genislik} * PANEL_YUKSEKLIGI * 4; i += 4)
    n += a.piksel[i] != b.piksel[i] || a.piksel[i + 1] != b.piksel[i + 1] || a.piksel[i + 2] != b.piksel[i + 2];
  return n;
}

}  // namespace

// The tray icon in a real desktop panel: Xvfb, the xfwm4 window manager and xfce4-panel, whose
// status tray is the desktop's StatusNotifierWatcher, on a private session bus. The screenshot is
// kept in build/test-ciktilari/tepsi-simgesi.png for a person to look at.
TEST(Program, XfcePanelindeTepsiSimgesiGorunur) {
  if (!fs::exists("/usr/bin/xfce4-panel") || !fs::exists("/usr/bin/xfwm4"))
    GTEST_SKIP() << "xfce4-panel ya da xfwm4 yok";
  auto x = ekranwin::test::Xvfb::baslat(1024, 600);
  if (!x) GTEST_SKIP() << x.error().mesaj;
  ortak::test::GeciciKlasor masaustu, klasor;
  auto ayarlar = masaustu.yol() / "config";
  auto kanal = ayarlar / "xfce4/xfconf/xfce-perchannel-xml";
  fs::create_directories(kanal);
  ASSERT_TRUE(ortak::atomik_yaz(kanal / "xfce4-panel.xml", PANEL_AYARI));
  std::vector<std::pair<std::string, std::string>> ortam = {{"DISPLAY", (*x)->gorunum()},
                                                            {"HOME", masaustu.yol().string()},
                                                            {"XDG_CONFIG_HOME", ayarlar.string()},
                                                            {"XDG_CACHE_HOME", (masaustu.yol() / "cache").string()},
                                                            {"NO_AT_BRIDGE", "1"}};
  // The panel's settings service (xfconfd) is started by the bus on demand.
  masaustu::test::OzelVeriYolu yol({"/usr/share/dbus-1/services"}, ortam);
  ortam.emplace_back("DBUS_SESSION_BUS_ADDRESS", yol.adres());
  masaustu::test::AltSurec wm("/usr/bin/xfwm4", {"--compositor=off"}, ortam);
  masaustu::test::AltSurec panel("/usr/bin/xfce4-panel", {"--disable-wm-check"}, ortam);

  // A known device: no window opens at the start, so nothing covers the panel.
  ASSERT_TRUE(ekran::TaninanDeposu::yukle(klasor.yol() / "Dovuv Avuzora Vuve" / "taninanlar.json")
                  .ekle("Tablet", ekran::AcikAnahtar{}));

  // The panel has drawn itself: its strip differs from the bare screen and holds still.
  auto bos = ekran_goruntusu((*x)->gorunum());
  ASSERT_TRUE(bos);
  std::optional<sistem::RgbaGorsel> once;
  auto bitis = ch::steady_clock::now() + ch::seconds(60);
  for (auto onceki = *bos; ch::steady_clock::now() < bitis; std::this_thread::sleep_for(ch::milliseconds(300))) {
    auto g = ekran_goruntusu((*x)->gorunum());
    ASSERT_TRUE(g);
    if (farkli_pikseller(*g, *bos) > 0 && farkli_pikseller(*g, onceki) == 0) {
      once = std::move(g);
      break;
    }
    onceki = std::move(*g);
  }
  ASSERT_TRUE(once) << "panel çizilmedi";

  Program p(klasor.yol(), {{"DISPLAY", (*x)->gorunum()}, {"DBUS_SESSION_BUS_ADDRESS", yol.adres()}});
  // The icon shows in the tray and holds still.
  std::optional<sistem::RgbaGorsel> son;
  bitis = ch::steady_clock::now() + ch::seconds(60);
  for (auto onceki = *once; ch::steady_clock::now() < bitis; std::this_thread::sleep_for(ch::milliseconds(300))) {
    auto g = ekran_goruntusu((*x)->gorunum());
    ASSERT_TRUE(g);
    ASSERT_TRUE(p.calisiyor());
    if (farkli_pikseller(*g, *once) > 100 && farkli_pikseller(*g, onceki) == 0) {
      son = std::move(g);
      break;
    }
    onceki = std::move(*g);
  }
  if (!son) son = ekran_goruntusu((*x)->gorunum());
  ASSERT_TRUE(son);
  fs::create_directories(TEST_CIKTILARI);
  auto png = ekranwin::png_kodla(*son);
  ASSERT_TRUE(png);
  auto dosya = fs::path(TEST_CIKTILARI) / "tepsi-simgesi.png";
  ASSERT_TRUE(ortak::atomik_yaz(dosya, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
  EXPECT_GT(farkli_pikseller(*son, *once), 100u) << "panelde simge görünmedi; ekran görüntüsü: " << dosya;
  p.sinyal(SIGTERM);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
}
