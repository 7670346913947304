/*
 * Tests the pen path from the screen injector (`EkranGirdisi`) through `uinput_kalemli` to a fake
 * uinput file (`SahteUinput`). The fake records each call in `cagrilar`, each written frame in
 * `yazilanlar`, and counts open files (`acik`) and live devices (`aygit`). Each test builds a
 * `GirdiKaydi` recorder as the inner device and applies pen samples in 0..65535 screen units, then
 * compares frames and calls. It also covers setup on old kernels, lifting when the session ends,
 * falling back to the recorder, and rebuilding the tablet when the desktop changes. The last test
 * checks the same frames against a real kernel device read through evdev.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_kaydi.hpp"
#include "ekran-win/kalem_uinput.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/test/sahte_uinput.hpp"
#include "ekran-win/test/xvfb.hpp"

using namespace ekranwin;
using namespace ekranwin::test;
namespace g = ekran::girdi;
using E = ekran::KalemEvresi;
using Cerceveler = std::vector<std::vector<UinputOlayi>>;

namespace {

// The pen draws on the right-hand one of two 1920×1080 screens.
const EkranBilgisi SAGDAKI{"\\\\.\\DISPLAY2", 1920, 0, 1920, 1080, false};
// Two side-by-side screens, so the desktop runs from x 0 to 3839 and the tablet's X range is
// 0..3839.
const SanalMasaustu MASAUSTU{0, 0, 3840, 1080};

// One named step of a pen session: the samples given to the injector and the frames the device
// should get for them.
struct Hareket {
  const char* ad;
  std::vector<g::Kalem> ornekler;
  // An empty list means the samples wrote nothing.
  Cerceveler cerceveler;  // what the device gets, one frame per write
};

// One session's pen, in order. Only what changed is written; every axis starts at 0.
std::vector<Hareket> hareketler() {
  // Samples are mapped onto the right-hand screen at x 1920: 13107, a fifth of full scale, lands
  // at 2304 and 6554 at y 108. Tilt of -128 and 127 is clamped to -90 and 90. Leaving range with
  // an unchanged position writes only the pen-up key. The next out-of-range sample writes nothing.
  // Touching from out of range writes every axis that differs, including tilt back to 0, then the
  // pen key and the touch key.
  return {
      {"menzile girer", {{0, 0, 0, 0, 0, E::Havada}}, {{eksen(ABS_X, 1920), tus(BTN_TOOL_PEN, 1), SYN}}},
      {"havada ilerler", {{13107, 6554, 0, 0, 0, E::Havada}}, {{eksen(ABS_X, 2304), eksen(ABS_Y, 108), SYN}}},
      {"artan basınçla değer",
       {{13107, 6554, 10, 0, 0, E::Temas}, {13107, 6554, 32768, 0, 0, E::Temas}, {26214, 13107, 65535, 0, 0, E::Temas}},
       {{eksen(ABS_PRESSURE, 1), tus(BTN_TOUCH, 1), SYN},
        {eksen(ABS_PRESSURE, 512), SYN},
        {eksen(ABS_X, 2688), eksen(ABS_Y, 216), eksen(ABS_PRESSURE, 1024), SYN}}},
      {"eğik çizer",
       {{32768, 32768, 1000, 45, -30, E::Temas}, {39321, 19661, 1000, -128, 127, E::Temas}},
       {{eksen(ABS_X, 2880), eksen(ABS_Y, 540), eksen(ABS_PRESSURE, 15), eksen(ABS_TILT_X, 45), eksen(ABS_TILT_Y, -30),
         SYN},
        {eksen(ABS_X, 3071), eksen(ABS_Y, 324), eksen(ABS_TILT_X, -90), eksen(ABS_TILT_Y, 90), SYN}}},
      {"kalkar", {{39321, 19661, 500, -128, 127, E::Havada}}, {{eksen(ABS_PRESSURE, 0), tus(BTN_TOUCH, 0), SYN}}},
      {"menzilden çıkar",
       {{39321, 19661, 0, -128, 127, E::Ayrildi}, {65535, 65535, 0, 0, 0, E::Ayrildi}},
       {{tus(BTN_TOOL_PEN, 0), SYN}}},
      {"havada durmadan değer",
       {{65535, 65535, 65535, 0, 0, E::Temas}},
       {{eksen(ABS_X, 3839), eksen(ABS_Y, 1079), eksen(ABS_PRESSURE, 1024), eksen(ABS_TILT_X, 0), eksen(ABS_TILT_Y, 0),
         tus(BTN_TOOL_PEN, 1), tus(BTN_TOUCH, 1), SYN}}},
      {"temastan menzil dışına",
       {{65535, 65535, 40000, 0, 0, E::Ayrildi}},
       {{eksen(ABS_PRESSURE, 0), tus(BTN_TOUCH, 0), tus(BTN_TOOL_PEN, 0), SYN}}},
  };
}

// The setup requests `kur` makes before it branches on the kernel's uinput version.
const std::vector<std::string> AYGIT_ISTEKLERI{
    "UI_SET_EVBIT EV_KEY",         "UI_SET_KEYBIT BTN_TOOL_PEN",  "UI_SET_KEYBIT BTN_TOUCH",
    "UI_SET_EVBIT EV_ABS",         "UI_SET_ABSBIT ABS_X",         "UI_SET_ABSBIT ABS_Y",
    "UI_SET_ABSBIT ABS_PRESSURE",  "UI_SET_ABSBIT ABS_TILT_X",    "UI_SET_ABSBIT ABS_TILT_Y",
    "UI_GET_VERSION"};

// Full expected call list: open, the common requests, the version-specific device setup, then
// `UI_DEV_CREATE`.
std::vector<std::string> kurulum(std::vector<std::string> tanim) {
  std::vector<std::string> v{"ac"};
  v.insert(v.end(), AYGIT_ISTEKLERI.begin(), AYGIT_ISTEKLERI.end());
  v.insert(v.end(), tanim.begin(), tanim.end());
  v.push_back("UI_DEV_CREATE");
  return v;
}

// The version-5 setup with the given X and Y ranges. In "0006:0000:0000:0001", the first and last
// fields are the bus type and version 1 that `kur` sets. "/4" and "/57" are the axis resolutions.
std::vector<std::string> yeni_kurulum(const std::string& x, const std::string& y) {
  return kurulum({"UI_DEV_SETUP \"Ravez Oduvavi kalem\" 0006:0000:0000:0001", "UI_ABS_SETUP ABS_X " + x + " /4",
                  "UI_ABS_SETUP ABS_Y " + y + " /4", "UI_ABS_SETUP ABS_PRESSURE 0..1024 /0",
                  "UI_ABS_SETUP ABS_TILT_X -90..90 /57", "UI_ABS_SETUP ABS_TILT_Y -90..90 /57"});
}

// The recorder is kept as a raw pointer because the injector owns it through the uinput wrapper.
struct Kurulum {
  GirdiKaydi* kayit;
  std::unique_ptr<EkranGirdisi> girdi;
};

// Builds injector → uinput wrapper → recorder. The final `true` is passed through to the injector
// as given.
Kurulum kur(SahteUinput& u, std::ostream& hata, SanalMasaustu m = MASAUSTU, EkranBilgisi hedef = SAGDAKI) {
  auto ic = std::make_unique<GirdiKaydi>(m);
  auto* kayit = ic.get();
  // `kayit` stays valid only while `girdi` lives.
  return {kayit, std::make_unique<EkranGirdisi>(uinput_kalemli(std::move(ic), u.acici(), hata), hedef, true)};
}

}  // namespace

// Replays a whole session through one tablet. `yazilanlar` is cleared per step, so each step's
// frames are compared on their own.
TEST(EnjektorKalemUinput, HareketlerBirerSenkronlaBitenOlaylarVerir) {
  SahteUinput u;
  std::ostringstream hata;
  auto k = kur(u, hata);
  for (const auto& h : hareketler()) {
    SCOPED_TRACE(h.ad);
    u.yazilanlar.clear();
    for (const auto& o : h.ornekler) k.girdi->uygula(o);
    EXPECT_EQ(u.yazilanlar, h.cerceveler);
  }
  // Later samples reuse the tablet: uinput is opened only once.
  EXPECT_EQ(std::ranges::count(u.cagrilar, "ac"), 1);  // one tablet for the session
  EXPECT_EQ(u.aygit, 1);
  // With the tablet working, no pen sample reaches the recorder.
  EXPECT_TRUE(k.kayit->kalem.ornekler.empty());
  EXPECT_EQ(hata.str(), "");
}

TEST(EnjektorKalemUinput, TabletIlkKalemOlayindaKurulur) {
  struct Satir {
    const char* ad;
    unsigned surum;
    std::vector<std::string> cagrilar;
  };
  // Version 5 or above uses `UI_DEV_SETUP` and `UI_ABS_SETUP`. Version 4 and a kernel that reports
  // 0 both take the single `uinput_user_dev` record, which carries no resolutions.
  const std::vector<Satir> tablo{
      {"UI_DEV_SETUP", 5, yeni_kurulum("0..3839", "0..1079")},
      {"eski çekirdek", 4,
       kurulum({"uinput_user_dev \"Ravez Oduvavi kalem\" 0006:0000:0000:0001 ABS_X 0..3839 ABS_Y 0..1079 "
                "ABS_PRESSURE 0..1024 ABS_TILT_X -90..90 ABS_TILT_Y -90..90"})},
      {"sürümünü söylemeyen çekirdek", 0,
       kurulum({"uinput_user_dev \"Ravez Oduvavi kalem\" 0006:0000:0000:0001 ABS_X 0..3839 ABS_Y 0..1079 "
                "ABS_PRESSURE 0..1024 ABS_TILT_X -90..90 ABS_TILT_Y -90..90"})},
  };
  for (const auto& t : tablo) {
    SCOPED_TRACE(t.ad);
    SahteUinput u;
    u.surum = t.surum;
    std::ostringstream hata;
    auto k = kur(u, hata);
    k.girdi->uygula(g::FareMutlak{0, 0});
    k.girdi->uygula(g::Tus{0x1E, false, true});
    // Mouse and keyboard go straight to the inner device and never touch uinput.
    EXPECT_TRUE(u.cagrilar.empty());  // no pen yet, no tablet
    k.girdi->uygula(g::Kalem{0, 0, 0, 0, 0, E::Havada});
    auto beklenen = t.cagrilar;
    // After setup comes exactly one write: the first sample's frame.
    beklenen.push_back("yaz");
    EXPECT_EQ(u.cagrilar, beklenen);
    EXPECT_EQ(u.yazilanlar, hareketler()[0].cerceveler);
    EXPECT_EQ(hata.str(), "");
  }
}

TEST(EnjektorKalemUinput, OturumBitinceKalemKaldirilipTabletSilinir) {
  struct Satir {
    const char* ad;
    std::vector<g::Kalem> ornekler;
    Cerceveler son;  // written when the session ends
  };
  // What the destructor writes depends on the held state. Touching gives pressure 0, touch up and
  // pen up. Hovering gives pen up only. Out of range gives no frame.
  const std::vector<Satir> tablo{
      {"çizerken",
       {{0, 0, 0, 0, 0, E::Havada}, {100, 200, 40000, 10, 20, E::Temas}},
       {{eksen(ABS_PRESSURE, 0), tus(BTN_TOUCH, 0), tus(BTN_TOOL_PEN, 0), SYN}}},
      {"havadayken", {{0, 0, 0, 0, 0, E::Havada}}, {{tus(BTN_TOOL_PEN, 0), SYN}}},
      {"menzil dışındayken", {{0, 0, 0, 0, 0, E::Havada}, {0, 0, 0, 0, 0, E::Ayrildi}}, {}},
  };
  for (const auto& t : tablo) {
    SCOPED_TRACE(t.ad);
    SahteUinput u;
    std::ostringstream hata;
    auto k = kur(u, hata);
    for (const auto& o : t.ornekler) k.girdi->uygula(o);
    u.yazilanlar.clear();
    u.cagrilar.clear();
    // Destroying the injector drops the wrapper, whose tablet lifts the pen before the device is
    // removed and the file closed.
    k.girdi.reset();
    EXPECT_EQ(u.yazilanlar, t.son);
    std::vector<std::string> beklenen(t.son.size(), "yaz");
    beklenen.insert(beklenen.end(), {"UI_DEV_DESTROY", "kapat"});
    EXPECT_EQ(u.cagrilar, beklenen);
    // No device is left and no uinput file stays open.
    EXPECT_EQ(u.aygit, 0);
    EXPECT_EQ(u.acik, 0);
  }

  // A session without the pen never opens uinput.
  SahteUinput u;
  std::ostringstream hata;
  kur(u, hata).girdi->uygula(g::FareTusu{0, true});
  EXPECT_TRUE(u.cagrilar.empty());
}

TEST(EnjektorKalemUinput, TabletKurulamazsaKalemBirSatirlaKaydedilir) {
  struct Satir {
    const char* ad;
    std::function<void(SahteUinput&)> bozukluk;
    std::string satir;
  };
  const std::string on = "kalem tableti kurulamadı, kalem kaydediliyor: ";
  // Each case breaks one step: opening the file, a key request, an axis setup, device creation, or
  // writing the old-style record. The error text names the step that failed, behind the fixed
  // prefix.
  const std::vector<Satir> tablo{
      {"uinput yok", [](SahteUinput& u) { u.acma_hatasi = ENOENT; },
       on + "/dev/uinput açılamadı: No such file or directory"},
      {"izin yok", [](SahteUinput& u) { u.acma_hatasi = EACCES; }, on + "/dev/uinput açılamadı: Permission denied"},
      {"tuş istenemez", [](SahteUinput& u) { u.hatalar["UI_SET_KEYBIT BTN_TOUCH"] = EPERM; },
       on + "UI_SET_KEYBIT: Operation not permitted"},
      {"eksen kurulamaz", [](SahteUinput& u) { u.hatalar["UI_ABS_SETUP ABS_X 0..3839 /4"] = EINVAL; },
       on + "UI_ABS_SETUP: Invalid argument"},
      {"aygıt yapılamaz", [](SahteUinput& u) { u.hatalar["UI_DEV_CREATE"] = ENOMEM; },
       on + "UI_DEV_CREATE: Cannot allocate memory"},
      {"eski kayıt yazılamaz",
       [](SahteUinput& u) {
         // Version 4 sends setup down the `uinput_user_dev` write path, where the injected write
         // error applies.
         u.surum = 4;
         u.hatalar["uinput_user_dev"] = EFAULT;
       },
       on + "uinput_user_dev: Bad address"},
  };
  for (const auto& t : tablo) {
    SCOPED_TRACE(t.ad);
    SahteUinput u;
    t.bozukluk(u);
    std::ostringstream hata;
    auto k = kur(u, hata);
    // Hover, touch, touch, leave at full pressure; all four samples must reach the recorder after
    // the tablet fails.
    for (auto evre : {E::Havada, E::Temas, E::Temas, E::Ayrildi}) k.girdi->uygula(g::Kalem{0, 0, 65535, 5, 6, evre});
    EXPECT_EQ(hata.str(), t.satir + "\n");
    // After the failure the wrapper stays in recording mode and does not reopen uinput for later
    // samples.
    EXPECT_EQ(std::ranges::count(u.cagrilar, "ac"), 1);  // not tried again in this session
    // The failed attempt leaves no open file and no device behind.
    EXPECT_EQ(u.acik, 0);
    EXPECT_EQ(u.aygit, 0);
    // Recorded as before, with the pen's flags.
    ASSERT_EQ(k.kayit->kalem.ornekler.size(), 4u);
    EXPECT_EQ(k.kayit->kalem.ornekler[0].bayraklar, KALEM_GUNCELLE | KALEM_MENZILDE | KALEM_YENI);
    EXPECT_EQ(k.kayit->kalem.ornekler[1].bayraklar, KALEM_BAS | KALEM_TEMASTA | KALEM_MENZILDE);
    // Full-scale pressure 65535 reaches the recorder as 1024, the same ceiling the tablet uses.
    EXPECT_EQ(k.kayit->kalem.ornekler[1].basinc, 1024u);
    EXPECT_EQ(k.kayit->kalem.ornekler[3].bayraklar, KALEM_KALK);
    // The recorder's pen device is made once, when the tablet fails.
    EXPECT_EQ(k.kayit->kalem.aygit_olusturma, 1);
    EXPECT_TRUE(k.kayit->kalem.aygit_var);
    // The recording goes with the injector: nothing of it may be read after this.
    k.girdi.reset();
  }
}

TEST(EnjektorKalemUinput, MasaustuDegisinceTabletYenidenKurulur) {
  SahteUinput u;
  std::ostringstream hata;
  const EkranBilgisi ana{"", 0, 0, 1920, 1080, true};
  // One 1920×1080 primary screen, so the tablet first spans 0..1919.
  auto k = kur(u, hata, {0, 0, 1920, 1080}, ana);
  k.girdi->uygula(g::Kalem{65535, 65535, 32768, 0, 0, E::Temas});
  EXPECT_EQ(u.yazilanlar, (Cerceveler{{eksen(ABS_X, 1919), eksen(ABS_Y, 1079), eksen(ABS_PRESSURE, 512),
                                       tus(BTN_TOOL_PEN, 1), tus(BTN_TOUCH, 1), SYN}}));

  // A screen is added on the left mid-stroke: the pen lifts off the old tablet and comes down on a
  // new one that spans the new desktop.
  k.kayit->masaustunu_degistir({-1280, 0, 3200, 1080});
  u.cagrilar.clear();
  u.yazilanlar.clear();
  k.girdi->uygula(g::Kalem{65535, 65535, 32768, 0, 0, E::Temas});
  auto beklenen = yeni_kurulum("-1280..1919", "0..1079");
  // The old tablet's lift frame, destroy and close come before the new setup, because the tablet
  // is reset before it is rebuilt.
  beklenen.insert(beklenen.begin(), {"yaz", "UI_DEV_DESTROY", "kapat"});
  beklenen.push_back("yaz");
  EXPECT_EQ(u.cagrilar, beklenen);
  // The new tablet starts from zero state, so the same sample writes every axis and both keys
  // again. The primary screen still ends at 1919, so X is unchanged.
  EXPECT_EQ(u.yazilanlar, (Cerceveler{{eksen(ABS_PRESSURE, 0), tus(BTN_TOUCH, 0), tus(BTN_TOOL_PEN, 0), SYN},
                                      {eksen(ABS_X, 1919), eksen(ABS_Y, 1079), eksen(ABS_PRESSURE, 512),
                                       tus(BTN_TOOL_PEN, 1), tus(BTN_TOUCH, 1), SYN}}));
  EXPECT_EQ(u.aygit, 1);
  EXPECT_EQ(u.acik, 1);
  // The injector still sees the pen as down because the new tablet accepted the sample.
  EXPECT_TRUE(k.girdi->temasta());

  // When the new tablet cannot be made the pen goes to the recorder, said once.
  u.acma_hatasi = ENOENT;
  k.kayit->masaustunu_degistir({0, 0, 1920, 1080});
  k.girdi->uygula(g::Kalem{0, 0, 0, 0, 0, E::Havada});
  k.girdi->uygula(g::Kalem{0, 0, 0, 0, 0, E::Ayrildi});
  EXPECT_EQ(hata.str(),
            "kalem tableti kurulamadı, kalem kaydediliyor: /dev/uinput açılamadı: No such file or directory\n");
  EXPECT_EQ(u.aygit, 0);
  EXPECT_EQ(u.acik, 0);
  ASSERT_EQ(k.kayit->kalem.ornekler.size(), 2u);
  // The injector still held the pen down, so the hover sample reaches the recorder as a lift in
  // range, and leaving is a plain update.
  EXPECT_EQ(k.kayit->kalem.ornekler[0].bayraklar, KALEM_KALK | KALEM_MENZILDE);
  EXPECT_EQ(k.kayit->kalem.ornekler[1].bayraklar, KALEM_GUNCELLE);
}

TEST(EnjektorKalemUinput, TabletAraligiDisindakiDegerlerSinirlanir) {
  SahteUinput u;
  std::ostringstream hata;
  // Uses the wrapper without the injector, so raw values reach the tablet's own clamping.
  auto aygit = uinput_kalemli(std::make_unique<GirdiKaydi>(SanalMasaustu{0, 0, 1920, 1080}), u.acici(), hata);
  ASSERT_TRUE(aygit->kalem_aygiti_olustur());
  KalemOrnegi o;
  o.bayraklar = KALEM_GUNCELLE | KALEM_TEMASTA | KALEM_MENZILDE;
  o.x = -50;
  o.y = 5000;
  o.basinc = 5000;
  o.egim_x = -1000;
  o.egim_y = 1000;
  EXPECT_TRUE(aygit->kalem_gonder(o));
  // x -50 clamps to 0, which the device already holds, so no X event is written. y 5000 clamps to
  // 1079, pressure to 1024 and tilt to -90 and 90.
  EXPECT_EQ(u.yazilanlar, (Cerceveler{{eksen(ABS_Y, 1079), eksen(ABS_PRESSURE, 1024), eksen(ABS_TILT_X, -90),
                                       eksen(ABS_TILT_Y, 90), tus(BTN_TOOL_PEN, 1), tus(BTN_TOUCH, 1), SYN}}));
}

TEST(EnjektorKalemUinput, YazilamayanOrnekKalemDurumunuIlerletmez) {
  SahteUinput u;
  std::ostringstream hata;
  auto k = kur(u, hata);
  // Makes every frame write fail with EIO.
  u.yazma_hatasi = EIO;
  k.girdi->uygula(g::Kalem{0, 0, 65535, 0, 0, E::Temas});
  // A failed write leaves the injector not touching and the fake with no frame.
  EXPECT_FALSE(k.girdi->temasta());
  EXPECT_TRUE(u.yazilanlar.empty());
  u.yazma_hatasi = 0;
  // The next sample is still the touch-down, with everything the lost one carried.
  k.girdi->uygula(g::Kalem{0, 0, 65535, 0, 0, E::Temas});
  EXPECT_TRUE(k.girdi->temasta());
  // x 0 on the right-hand screen is 1920. Y stays 0, which the device already holds, so no Y event
  // appears.
  EXPECT_EQ(u.yazilanlar, (Cerceveler{{eksen(ABS_X, 1920), eksen(ABS_PRESSURE, 1024), tus(BTN_TOOL_PEN, 1),
                                       tus(BTN_TOUCH, 1), SYN}}));
  EXPECT_EQ(hata.str(), "");
}

// The X platform's sessions give the pen to uinput; on a machine without it the pen is recorded and
// standard error says why, once.
TEST(EnjektorKalemUinput, X11OturumundaUinputYoksaKalemKaydedilir) {
  // Runs only where the real device is absent, so the failure path is certain and nothing real is
  // created.
  if (::access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "/dev/uinput var: bu sınama gerçek aygıta dokunmaz";
  auto x = Xvfb::baslat(320, 240);
  ASSERT_TRUE(x) << x.error().mesaj;
  // The platform's own input device for the X display, which is expected to wrap its pen with
  // uinput.
  auto ortam = platform_ortami((*x)->gorunum());
  auto a = ortam->girdi_aygiti({});
  ASSERT_TRUE(a) << a.error().mesaj;
  EkranGirdisi girdi(std::move(*a), {"", 0, 0, 320, 240, true}, true);
  testing::internal::CaptureStderr();
  girdi.uygula(g::Kalem{0, 0, 0, 0, 0, E::Havada});
  girdi.uygula(g::Kalem{0, 0, 100, 0, 0, E::Temas});
  // Two pen samples give one failure line on standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kalem tableti kurulamadı, kalem kaydediliyor: /dev/uinput açılamadı: No such file or directory\n");
  // The recorder took over, so the touch still counts as down.
  EXPECT_TRUE(girdi.temasta());
}

namespace {

// The real uinput file, with the device's event node opened and grabbed as soon as the device is
// made, so the events come back here and the desktop gets none of them.
class OlayDugumlu final : public UinputDosyasi {
 public:
  // `evdev` is the test's descriptor variable, set here when the device is made.
  OlayDugumlu(std::unique_ptr<UinputDosyasi> ic, int& evdev) : ic_(std::move(ic)), evdev_(evdev) {}

  int ioctl(unsigned long istek, std::uintptr_t arg) override {
    const int r = ic_->ioctl(istek, arg);
    // The event node is opened only after creation succeeds, since before that there is no device
    // to find.
    if (r == 0 && istek == UI_DEV_CREATE) evdev_ = dugumu_ac();
    return r;
  }
  std::int64_t yaz(std::span<const std::byte> veri) override { return ic_->yaz(veri); }

 private:
  int dugumu_ac() {
    char ad[64] = {};
    // Asks uinput for the device's sysfs name; on failure the descriptor stays -1.
    if (ic_->ioctl(UI_GET_SYSNAME(sizeof ad), reinterpret_cast<std::uintptr_t>(ad))) return -1;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Scans that device's sysfs directory for its `eventN` entry; an error leaves the loop empty,
    // so -1 is returned.
    for (auto& e : fs::directory_iterator(fs::path("/sys/devices/virtual/input") / ad, ec)) {
      const std::string d = e.path().filename();
      if (!d.starts_with("event")) continue;
      // Up to 200 tries, 10 ms apart: about two seconds for the node to appear.
      for (int i = 0; i < 200; ++i) {  // the node may come a moment after the device
        const int fd = ::open(("/dev/input/" + d).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          // The grab keeps the desktop from receiving the events; if it fails the node is closed
          // and -1 returned.
          if (::ioctl(fd, EVIOCGRAB, 1) == 0) return fd;
          ::close(fd);
          return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return -1;
  }

  std::unique_ptr<UinputDosyasi> ic_;
  int& evdev_;
};

// The frames that come until none has come for `sure` or the device is gone, each ended by
// SYN_REPORT.
Cerceveler oku(int fd, std::chrono::milliseconds sure) {
  // Frames collected so far; events after the last SYN_REPORT are dropped.
  Cerceveler v;
  std::vector<UinputOlayi> c;
  pollfd p{fd, POLLIN, 0};
  // Each poll waits up to `sure`, so a quiet period of that length ends the read.
  while (::poll(&p, 1, static_cast<int>(sure.count())) > 0) {
    input_event o;
    ssize_t n;
    // Reads whole events until the non-blocking read has no more to give.
    while ((n = ::read(fd, &o, sizeof o)) == sizeof o) {
      c.push_back({o.type, o.code, o.value});
      // Each SYN_REPORT closes the current frame and starts an empty one.
      if (o.type == EV_SYN && o.code == SYN_REPORT) v.push_back(std::exchange(c, {}));
    }
    if (n < 0 && errno != EAGAIN) break;  // removed: poll would answer at once from now on
  }
  return v;
}

}  // namespace

// Makes a real tablet and reads its events back through evdev. It needs /dev/uinput and is run only
// when RAVEZ_GERCEK_UINPUT=1; the events are grabbed, so the desktop's pen does not move.
TEST(EnjektorKalemUinput, GercekTabletOlaylariEvdevdenOkunur) {
  // Opt-in only, because it makes a real device on the machine.
  const char* acik = std::getenv("RAVEZ_GERCEK_UINPUT");
  if (!acik || std::string_view(acik) != "1") GTEST_SKIP() << "RAVEZ_GERCEK_UINPUT=1 ile çalışır";
  int evdev = -1;
  UinputAcici gercek = sistem_uinput();
  // Wraps each real uinput file so the event node is opened and grabbed as soon as the device is
  // created.
  UinputAcici ac = [&]() -> ortak::Sonuc<std::unique_ptr<UinputDosyasi>> {
    auto d = gercek();
    if (!d) return ortak::hata(d.error());
    return std::make_unique<OlayDugumlu>(std::move(*d), evdev);
  };
  std::ostringstream hata;
  auto ic = std::make_unique<GirdiKaydi>(MASAUSTU);
  auto girdi = std::make_unique<EkranGirdisi>(uinput_kalemli(std::move(ic), ac, hata), SAGDAKI, true);

  auto hareket = hareketler();
  // Same session as the fake test; the real kernel must deliver the same frames, which shows it
  // drops nothing the tablet writes.
  for (const auto& h : hareket) {
    SCOPED_TRACE(h.ad);
    for (const auto& o : h.ornekler) girdi->uygula(o);
    ASSERT_EQ(hata.str(), "");
    // A descriptor below 0 means the node could not be found, opened or grabbed.
    ASSERT_GE(evdev, 0) << "olay düğümü açılamadı";
    EXPECT_EQ(oku(evdev, std::chrono::milliseconds(200)), h.cerceveler);
  }

  char ad[80] = {};
  ::ioctl(evdev, EVIOCGNAME(sizeof ad), ad);
  EXPECT_STREQ(ad, KALEM_TABLETI_ADI);
  input_absinfo x{}, egim{};
  ::ioctl(evdev, EVIOCGABS(ABS_X), &x);
  ::ioctl(evdev, EVIOCGABS(ABS_TILT_X), &egim);
  // The kernel reports the ranges and resolutions `kur` set: X over both screens, resolution 4 per
  // millimetre.
  EXPECT_EQ(std::tuple(x.minimum, x.maximum, x.resolution), std::tuple(0, 3839, KALEM_PIKSEL_MM));
  EXPECT_EQ(std::tuple(egim.minimum, egim.maximum, egim.resolution), std::tuple(-90, 90, KALEM_DERECE_RADYAN));

  // The session ends mid-stroke: the pen lifts, then the device goes.
  girdi->uygula(g::Kalem{0, 0, 30000, 0, 0, E::Temas});
  (void)oku(evdev, std::chrono::milliseconds(200));
  // Destroying the injector lifts the pen, then removes the device.
  girdi.reset();
  EXPECT_EQ(oku(evdev, std::chrono::milliseconds(200)),
            (Cerceveler{{eksen(ABS_PRESSURE, 0), tus(BTN_TOUCH, 0), tus(BTN_TOOL_PEN, 0), SYN}}));
  input_event o;
  // With the device removed, reading the grabbed node fails with ENODEV.
  EXPECT_EQ(::read(evdev, &o, sizeof o), -1);
  EXPECT_EQ(errno, ENODEV);
  ::close(evdev);
}
