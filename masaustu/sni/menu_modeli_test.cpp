/*
 * Checks the pure menu model against the seven-entry menu from test::yedi_oge: numbering and the
 * range of bul, label escaping, the accelerator table, the change report and property selection.
 * Expected values are compared as whole Ozellikler maps, so an extra or a missing property fails
 * the check.
 */
#include "masaustu/sni/menu_modeli.hpp"

#include <gtest/gtest.h>

#include "masaustu/test/tepsi_menusu.hpp"

namespace masaustu::sni {
namespace {

using Listeler = std::vector<std::vector<std::string>>;

using test::yedi_oge;

// In this menu entry 0 is disabled, index 2 is a separator carrying only its type, index 4 has a
// Ctrl+comma shortcut and index 6 is the entry "cik". bul is checked at the last number and just
// outside the range on both sides.
TEST(SniMenuModeli, OgelerSiraylaNumaralanirAyiricilarTurTasir) {
  auto m = dbus_menusu(yedi_oge());
  ASSERT_EQ(m.ogeler.size(), 7u);
  for (std::size_t i = 0; i < m.ogeler.size(); ++i) EXPECT_EQ(m.ogeler[i].id, static_cast<std::int32_t>(i + 1));
  EXPECT_EQ(m.ogeler[0].ozellikler,
            (Ozellikler{{"label", std::string("Bağlı cihaz yok")}, {"enabled", false}}));
  EXPECT_EQ(m.ogeler[2].ozellikler, (Ozellikler{{"type", std::string("separator")}}));
  EXPECT_TRUE(m.ogeler[2].ayirici);
  EXPECT_EQ(m.ogeler[4].ozellikler,
            (Ozellikler{{"label", std::string("Ayarlar…")}, {"enabled", true}, {"shortcut", Listeler{{"Control", "comma"}}}}));
  EXPECT_EQ(m.ogeler[6].kimlik, "cik");
  EXPECT_EQ(m.bul(7), &m.ogeler[6]);
  EXPECT_EQ(m.bul(0), nullptr);
  EXPECT_EQ(m.bul(8), nullptr);
  EXPECT_EQ(m.bul(-1), nullptr);
}

TEST(SniMenuModeli, EtiketteAltCizgiIkilenir) {
  // Two underscores in a row become four, and the non-ASCII text passes through unchanged.
  EXPECT_EQ(etiket("Tab_1 __ bağlı"), "Tab__1 ____ bağlı");
  EXPECT_EQ(etiket(""), "");
}

TEST(SniMenuModeli, KisayolTablosu) {
  struct Durum {
    std::string_view metin;
    std::optional<Listeler> beklenen;
  };
  // The refused cases cover all three failure points: "Plus" is not a key tus knows, "Hyper" is
  // not a modifier, "CmdOrCtrl+" leaves the modifier as the key, and the empty text gives no
  // pieces.
  for (auto& d : std::vector<Durum>{{"CmdOrCtrl+Q", Listeler{{"Control", "q"}}},
                                    {"CmdOrCtrl+,", Listeler{{"Control", "comma"}}},
                                    {"Ctrl+Shift+.", Listeler{{"Control", "Shift", "period"}}},
                                    {"Alt+F4", Listeler{{"Alt", "F4"}}},
                                    {"Super+7", Listeler{{"Super", "7"}}},
                                    {"Q", Listeler{{"q"}}},
                                    {"CmdOrCtrl+Plus", std::nullopt},
                                    {"Hyper+Q", std::nullopt},
                                    {"CmdOrCtrl+", std::nullopt},
                                    {"", std::nullopt}})
    EXPECT_EQ(kisayol(d.metin), d.beklenen) << d.metin;
}

TEST(SniMenuModeli, FarkDegisenOzellikleriYaDaDuzeniSoyler) {
  auto eski = dbus_menusu(yedi_oge());
  EXPECT_TRUE(fark(eski, eski).bos());

  auto ogeler = yedi_oge();
  ogeler[0].metin = "Tab bağlı · 1920 × 1080, 60 Hz";
  ogeler[1].etkin = true;
  // A new label and a newly enabled entry keep the layout. Each item reports only its changed
  // property, in item order (numbers 1 and 2).
  auto f = fark(eski, dbus_menusu(ogeler));
  EXPECT_FALSE(f.duzen);
  ASSERT_EQ(f.degisen.size(), 2u);
  EXPECT_EQ(f.degisen[0], (std::pair<std::int32_t, Ozellikler>{1, {{"label", std::string("Tab bağlı · 1920 × 1080, 60 Hz")}}}));
  EXPECT_EQ(f.degisen[1], (std::pair<std::int32_t, Ozellikler>{2, {{"enabled", true}}}));
  EXPECT_TRUE(f.giden.empty());

  // A shortcut that goes is a property that goes.
  ogeler = yedi_oge();
  // Removing the accelerator drops the shortcut property, so item 7 reports it in giden, not in
  // degisen.
  ogeler[6].hizlandirici.reset();
  f = fark(eski, dbus_menusu(ogeler));
  EXPECT_FALSE(f.duzen);
  EXPECT_TRUE(f.degisen.empty());
  ASSERT_EQ(f.giden.size(), 1u);
  EXPECT_EQ(f.giden[0], (std::pair<std::int32_t, std::vector<std::string>>{7, {"shortcut"}}));

  // Another entry, another order, an entry that became a separator: the layout.
  ogeler = yedi_oge();
  // Each of these cases breaks the layout comparison. The first shortens the list, the swap moves
  // entry ids between positions, and the separator flips the flag at index 3. An empty old menu
  // differs in length.
  ogeler.pop_back();
  EXPECT_TRUE(fark(eski, dbus_menusu(ogeler)).duzen);
  ogeler = yedi_oge();
  std::swap(ogeler[0], ogeler[1]);
  EXPECT_TRUE(fark(eski, dbus_menusu(ogeler)).duzen);
  ogeler = yedi_oge();
  // The designated initialiser leaves every other field at its default, so the id becomes empty as
  // well.
  ogeler[3] = {.ayirici = true};
  EXPECT_TRUE(fark(eski, dbus_menusu(ogeler)).duzen);
  EXPECT_TRUE(fark(DbusMenusu{}, eski).duzen);
}

TEST(SniMenuModeli, SecIstenenOzellikleriVerir) {
  Ozellikler o{{"label", std::string("a")}, {"enabled", true}, {"type", std::string("separator")}};
  // An empty name list returns every property; the unknown name "yok" is skipped.
  EXPECT_EQ(sec(o, {}), o);
  EXPECT_EQ(sec(o, {"enabled", "yok"}), (Ozellikler{{"enabled", true}}));
}

}  // namespace
}  // namespace masaustu::sni
