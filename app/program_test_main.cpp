// Tests of the built executable (its test build dovuv-avuzora-vuve-deneme), run as a child process
// with a data folder of its own and free ports. An executable of its own, so that ctest runs these
// one at a time.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/png.hpp"
#include "app/test/program_sureci.hpp"
#include "app/uygulama_ayari.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran-win/x11_baglanti.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"


namespace {

namespace ch = std::chrono;
namespace fs = std::filesystem;
using nlohmann::json;

// The program with a data folder of its own.
class Program : public app::test::ProgramSureci {
 public:
  // No arguments are passed, so each test sees a plain start.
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
  // With no display, the program writes the window's address instead of opening a window.
  auto satir = p.satir("ayarlar penceresi: ", ch::seconds(60));
  ASSERT_TRUE(satir) << "ilk açılışta ayarlar penceresinin adresi yazılır";
  auto a = adres_coz(*satir);
  ASSERT_TRUE(a) << *satir;
  // The short pause shows that the program keeps running after printing the line, rather than
  // exiting.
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
  // The stream is opened first because commands only answer 202, and the result arrives later on
  // it as a "yanit" event with the same id.
  s.akis_ac();
  ASSERT_EQ(s.komut(1, "durum"), 202);
  auto y = s.bekle([](const json& j) { return j["tur"] == "yanit" && j["id"] == 1; }, ch::seconds(20));
  ASSERT_TRUE(y);
  ASSERT_TRUE((*y)["tamam"]);
  EXPECT_EQ((*y)["deger"]["surum"], "0.1.0");
  EXPECT_EQ((*y)["deger"]["sistem_adi"], "DENEME-PC");
  EXPECT_EQ((*y)["deger"]["hata"], nullptr) << "dinleyici boş bir portta açıldı";
  // The durum call is expected to have recorded the running version in uygulama.json.
  auto ayar = app::uygulama_ayari_oku(ortak::dosya_oku(klasor.yol() / "Dovuv Avuzora Vuve" / "uygulama.json").value_or(""));
  ASSERT_TRUE(ayar);
  EXPECT_EQ(ayar->son_surum, "0.1.0");

  // The cik command should end the process with code 0.
  ASSERT_EQ(s.komut(2, "cik"), 202);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
}

TEST(Program, SonlandirmaSinyaliCikGibiBitirir) {
  ortak::test::GeciciKlasor klasor;
  Program p(klasor.yol(), {});
  ASSERT_TRUE(p.satir("ayarlar penceresi: ", ch::seconds(60)));
  // SIGTERM must give the same exit code 0 as the cik command.
  p.sinyal(SIGTERM);
  EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
}

namespace {

// The root window as RGBA pixels.
std::optional<sistem::RgbaGorsel> ekran_goruntusu(const std::string& gorunum) {
  auto b = ekranwin::x_baglan(gorunum);
  if (!b) return std::nullopt;
  auto* c = b->get();
  auto* ekran = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // Z_PIXMAP with a plane mask of ~0u asks for every plane of the whole root window.
  auto* r = xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, ekran->root, 0, 0, ekran->width_in_pixels,
                                              ekran->height_in_pixels, ~0u),
                                nullptr);
  if (!r) return std::nullopt;
  sistem::RgbaGorsel g{ekran->width_in_pixels, ekran->height_in_pixels, {}};
  auto* v = xcb_get_image_data(r);
  auto n = static_cast<std::size_t>(xcb_get_image_data_length(r));
  // Four bytes per pixel are assumed; a shorter reply gives no image rather than a read past its
  // end.
  if (n < std::size_t{g.genislik} * g.yukseklik * 4) {
    std::free(r);
    return std::nullopt;
  }
  g.piksel.resize(std::size_t{g.genislik} * g.yukseklik * 4);
  for (std::size_t i = 0; i < g.piksel.size(); i += 4) {
    // The first and third byte of each group of four swap places, and alpha is set opaque, since
    // the fourth source byte is not used.
    g.piksel[i] = v[i + 2];
    g.piksel[i + 1] = v[i + 1];
    g.piksel[i + 2] = v[i];
    g.piksel[i + 3] = 255;
  }
  std::free(r);
  return g;
}

// Pixels of the pages' background, dark or light.
std::size_t sayfa_zemini(const sistem::RgbaGorsel& g) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < g.piksel.size(); i += 4) {
    auto r = g.piksel[i], y = g.piksel[i + 1], m = g.piksel[i + 2];
    // Only two exact colours count; the comparison's bool adds 0 or 1.
    n += (r == 0x1f && y == 0x22 && m == 0x33) || (r == 0xf5 && y == 0xf5 && m == 0xf7);
  }
  return n;
}

}  // namespace

TEST(Program, XvfbVeChromiumIleAyarlarPenceresiCizilir) {
  // The test is skipped, not failed, when the browser or the virtual display is not available.
  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium yok";
  auto x = ekranwin::test::Xvfb::baslat(1280, 800);
  if (!x) GTEST_SKIP() << x.error().mesaj;
  ortak::test::GeciciKlasor klasor;
  std::optional<sistem::RgbaGorsel> son;
  {
    Program p(klasor.yol(), {{"DISPLAY", (*x)->gorunum()}});
    // The fallback show after 1.5 s opens a Chromium app window; the page draws into it.
    auto bitis = ch::steady_clock::now() + ch::seconds(90);
    // The screen is polled every 500 ms for up to 90 s. The threshold of 300000 pixels is about
    // half of 920 × 640 = 588800.
    while (ch::steady_clock::now() < bitis) {
      son = ekran_goruntusu((*x)->gorunum());
      // Most of a 920 × 640 window in the page's background colour.
      if (son && sayfa_zemini(*son) > 300'000) break;
      // A program that has died fails the test at once instead of using up the rest of the 90 s.
      ASSERT_TRUE(p.calisiyor());
      std::this_thread::sleep_for(ch::milliseconds(500));
    }
    ASSERT_TRUE(son);
    // The last screenshot is saved even when the threshold was never reached, so the failure
    // message can point to it.
    fs::create_directories(TEST_CIKTILARI);
    auto png = app::png_kodla(*son);
    ASSERT_TRUE(png);
    auto yol = fs::path(TEST_CIKTILARI) / "ayarlar-penceresi.png";
    ASSERT_TRUE(ortak::atomik_yaz(yol, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
    EXPECT_GT(sayfa_zemini(*son), 300'000u) << "ayarlar penceresi çizilmedi; ekran görüntüsü: " << yol;
    p.sinyal(SIGTERM);
    EXPECT_EQ(p.bekle(ch::seconds(20)), 0);
  }
  // The browser goes with its display.
  (*x)->durdur();
  // After the display stops, the test waits up to 100 × 50 ms = 5 s for the profile's
  // SingletonLock link to disappear, so that the browser has released the data folder. The loop
  // ends quietly if it never does.
  auto kilit = klasor.yol() / "Dovuv Avuzora Vuve" / "tarayici" / "profil" / "SingletonLock";
  for (int i = 0; i < 100 && fs::is_symlink(kilit); ++i) std::this_thread::sleep_for(ch::milliseconds(50));
}
