// The injector at the end of a real session: the test tablet over QUIC on loopback holds keys and
// buttons on an X display, then leaves; nothing may stay pressed on the display.
#include <gtest/gtest.h>

#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/test/x_gozlemci.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran/test/oturum_duzeni.hpp"

using namespace ekranwin;
using namespace ekran::test;
namespace g = ekran::girdi;
namespace mesaj = ekran::mesaj;
using ekran::tasima::awaitable;

namespace {

constexpr std::uint8_t SOL_CTRL = 37, SOL_SHIFT = 50;  // X key codes

enum class Son { Ayril, BaglantiKoptu };

struct Durum {
  Son son;
  std::vector<ekran::Girdi> basilanlar;
  std::vector<std::uint8_t> tuslar;  // X key codes held before the end
  std::uint16_t dugmeler = 0;        // X button mask held before the end
};

}  // namespace

TEST(EnjektorOturumu, OturumBitinceBasiliTusVeDugmeKalmaz) {
  const std::vector<Durum> tablo{
      {Son::Ayril, {g::Tus{0x1D, false, true}, g::FareTusu{0, true}}, {SOL_CTRL}, XCB_KEY_BUT_MASK_BUTTON_1},
      {Son::BaglantiKoptu, {g::Tus{0x2A, false, true}}, {SOL_SHIFT}, 0},
  };
  for (const auto& d : tablo) {
    SCOPED_TRACE(d.son == Son::Ayril ? "Ayril" : "bağlantı koptu");
    auto x = test::Xvfb::baslat(320, 240);
    ASSERT_TRUE(x) << x.error().mesaj;
    test::XGozlemci gozlemci((*x)->gorunum());
    OturumDuzeni duzen({.tasima = Tasima::Quic});
    auto fabrika = std::make_shared<EkranFabrikasi>(platform_ortami((*x)->gorunum()), std::nullopt, false);
    duzen.sunucu->fabrika.ile([&](auto& f) { f = fabrika; });
    auto tk = ekran::kimlik_uret();
    duzen.tani(tk);

    // A touch-pad session: input only, aimed at the X screen.
    auto tablet = duzen.calistir([&]() -> awaitable<std::optional<TestTableti>> {
      auto t = co_await duzen.tablet_bagla(tk);
      auto bilgi = ornek_tablet_bilgisi();
      bilgi.dokunmatik = true;
      auto m = co_await t.tanis(bilgi);
      EXPECT_TRUE(m) << m.error().mesaj;
      auto karar = co_await t.oku_tur<mesaj::Karar>();
      EXPECT_TRUE(karar && karar->kabul);
      co_await duzen.olay_bekle<ekran::olay::Baglandi>();
      for (auto& girdi : d.basilanlar) co_await t.gonder(mesaj::Girdi{girdi});
      co_return std::move(t);
    }());
    for (auto kod : d.tuslar) EXPECT_TRUE(test::sonunda([&] { return gozlemci.tus_basili(kod); })) << int(kod);
    EXPECT_TRUE(test::sonunda([&] { return (gozlemci.imlec().mask & d.dugmeler) == d.dugmeler; }));

    duzen.calistir([&]() -> awaitable<void> {
      if (d.son == Son::Ayril) co_await tablet->ayril();
      else tablet->baglanti()->kapat(7, "tablet gitti");
      co_await duzen.olay_bekle<ekran::olay::Koptu>();
    }());
    for (auto kod : d.tuslar) EXPECT_TRUE(test::sonunda([&] { return !gozlemci.tus_basili(kod); })) << int(kod);
    EXPECT_TRUE(test::sonunda([&] { return (gozlemci.imlec().mask & XCB_KEY_BUT_MASK_BUTTON_1) == 0; }));
  }
}
