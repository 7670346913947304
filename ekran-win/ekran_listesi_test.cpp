/*
 * Checks ekranlari_listele against a fake display system: a fixed list of outputs converted field
 * by field, and a failing list whose error message passes through unchanged.
 */
#include "ekran-win/ekran_listesi.hpp"

#include <gtest/gtest.h>

using namespace ekranwin;
using namespace std::string_literals;

namespace {

// Reports fixed outputs, or fails.
struct SabitEkranlar final : sistem::EkranSistemi {
  ortak::Sonuc<std::vector<sistem::Cikis>> liste;
  ortak::Sonuc<std::vector<sistem::Cikis>> cikislar() override { return liste; }
  std::pair<std::int32_t, std::int32_t> birincil_boyut() override { return {0, 0}; }
  sistem::Dikdortgen sanal_masaustu() override { return {}; }
  std::int32_t kip_degistir(std::u16string_view, const sistem::Kip&) override { return 0; }
};

// Pads a name to 32 UTF-16 units with NULs, so the test covers the trailing NULs that the lister
// strips.
std::u16string tampon(std::u16string ad) {
  ad.resize(32, u'\0');
  return ad;
}

}  // namespace

TEST(EkranListesi, SistemCikislariniCevirir) {
  SabitEkranlar s;
  // DISPLAY2 from -1920,-200 to 0,880 gives width 1920 and height 1080; the lone surrogate in
  // DISPLAY3 comes out as U+FFFD, and the NUL inside A\0B is kept.
  s.liste = std::vector<sistem::Cikis>{
      {tampon(u"\\\\.\\DISPLAY1"), {0, 0, 2560, 1440}, 60},
      {tampon(u"\\\\.\\DISPLAY2"), {-1920, -200, 0, 880}, 60},
      {u"\\\\.\\DISPLAY3\xD800"s, {2560, 0, 3840, 720}, 30},
      {tampon(u"A\0B"s), {0, 1440, 800, 2040}, 60},
  };
  auto r = ekranlari_listele(s);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<EkranBilgisi>{
                    {"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true},
                    {"\\\\.\\DISPLAY2", -1920, -200, 1920, 1080, false},
                    {"\\\\.\\DISPLAY3\xEF\xBF\xBD", 2560, 0, 1280, 720, false},
                    // only trailing NULs go; x = 0 alone does not make the main screen
                    {"A\0B"s, 0, 1440, 800, 600, false},
                }));
}

TEST(EkranListesi, SistemHatasiDonulur) {
  SabitEkranlar s;
  s.liste = std::unexpected(ortak::Hata{"DXGI fabrikası kurulamadı"});
  auto r = ekranlari_listele(s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "DXGI fabrikası kurulamadı");
}
