/*
 * Tests the permission table built from the framework's permission definitions plus the program's
 * capability. They check which operation and window-label pairs it allows, how window patterns
 * compile and match, and that a broken pattern or an undefined permission makes the whole
 * resolution fail.
 */
#include "masaustu/izinler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace masaustu {
namespace {

// Resolves the table for one test. EXPECT records a failed resolution, because ASSERT macros need
// a function that returns void.
IzinTablosu program_tablosu() {
  auto t = izinleri_coz(cerceve_izin_tanimlari(), {program_yetenegi()});
  EXPECT_TRUE(t);
  return std::move(*t);
}

TEST(Izinler, ProgramTablosundaDortPencereYalnizIzinliIslemleriYapar) {
  auto t = program_tablosu();
  struct Durum {
    std::string islem;
    std::string etiket;
    bool izinli;
  };
  // Label matching is exact and case-sensitive: "ayarlar2" and "Ayarlar" get nothing that
  // "ayarlar" gets.
  for (auto& d : std::vector<Durum>{
           {"event|listen", "ayarlar", true},
           {"event|unlisten", "menu", true},
           {"window|show", "cihaz-ekle", true},
           {"window|set_focus", "yenilikler", true},
           {"window|set_size", "menu", true},
           {"window|close", "cihaz-ekle", true},
           {"window|hide", "menu", true},
           {"window|start_dragging", "ayarlar", true},
           {"window|internal_toggle_maximize", "ayarlar", true},
           {"window|is_visible", "menu", true},
           {"window|scale_factor", "menu", true},
           // another label: none of the framework's operations
           {"event|listen", "baska", false},
           {"window|show", "ayarlar2", false},
           {"window|show", "Ayarlar", false},
           // not granted to anyone
           {"window|set_position", "ayarlar", false},
           {"window|create", "ayarlar", false},
           {"window|maximize", "ayarlar", false},
           {"window|set_title", "menu", false},
           {"webview|create_webview", "menu", false},
           {"dialog|open", "ayarlar", false},
           {"updater|check", "ayarlar", false},
           {"autostart|enable", "ayarlar", false},
           {"yok|yok", "ayarlar", false},
       })
    EXPECT_EQ(t.izinli_mi(d.islem, d.etiket), d.izinli) << d.islem << " " << d.etiket;
  // Remote pages get nothing.
  EXPECT_FALSE(t.izinli_mi("event|listen", "ayarlar", false));
}

// "ayar?" fails because '?' takes exactly one character and "ayarlar" has three after "ayar". A
// ']' right after '[' is literal. An unclosed class, or an empty negated one, does not compile.
TEST(Izinler, DesenlerDerlenirEslesir) {
  EXPECT_TRUE(Desen::derle("ayar*")->eslesir("ayarlar"));
  EXPECT_FALSE(Desen::derle("ayar?")->eslesir("ayarlar"));
  EXPECT_TRUE(Desen::derle("[am]enu")->eslesir("menu"));
  EXPECT_TRUE(Desen::derle("[]x]")->eslesir("]"));
  EXPECT_FALSE(Desen::derle("menu["));
  EXPECT_FALSE(Desen::derle("[!]"));
  // One uncompilable window pattern fails the whole resolution, and the message names that
  // pattern.
  Yetenek bozuk = program_yetenegi();
  bozuk.pencereler.push_back("[menu");
  auto t = izinleri_coz(cerceve_izin_tanimlari(), {bozuk});
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().mesaj, "pencere deseni derlenemedi: [menu");
  Yetenek tanimsiz = program_yetenegi();
  tanimsiz.izinler.push_back("core:window:allow-uc");
  EXPECT_FALSE(izinleri_coz(cerceve_izin_tanimlari(), {tanimsiz}));
}

}  // namespace
}  // namespace masaustu
