/*
 * Checks the shortcut table entry by entry, and checks that the event list presses strokes in
 * order and releases them mirrored.
 */
#include <gtest/gtest.h>

#include "ekran/kisayol.hpp"

using namespace ekran;

TEST(Kisayol, HerKomutTablodakiTuslariVerir) {
  struct Satir { KisayolKomutu komut; std::vector<TusVurusu> tuslar; };
  const std::vector<Satir> tablo{
      {KisayolKomutu::Kopyala, {{0x1D, false}, {0x2E, false}}},
      {KisayolKomutu::Kes, {{0x1D, false}, {0x2D, false}}},
      {KisayolKomutu::Yapistir, {{0x1D, false}, {0x2F, false}}},
      {KisayolKomutu::GeriAl, {{0x1D, false}, {0x2C, false}}},
      {KisayolKomutu::Yinele, {{0x1D, false}, {0x15, false}}},
      {KisayolKomutu::TumunuSec, {{0x1D, false}, {0x1E, false}}},
      {KisayolKomutu::Kaydet, {{0x1D, false}, {0x1F, false}}},
      {KisayolKomutu::Bul, {{0x1D, false}, {0x21, false}}},
      {KisayolKomutu::Kapat, {{0x1D, false}, {0x11, false}}},
      {KisayolKomutu::Kacis, {{0x01, false}}},
      {KisayolKomutu::Sil, {{0x53, true}}},
      {KisayolKomutu::UygulamaGecis, {{0x38, false}, {0x0F, false}}},
      {KisayolKomutu::Giris, {{0x1C, false}}},
  };
  for (auto& s : tablo) {
    // With mac_host false, both values of ctrl_komut must give the same strokes.
    for (bool ctrl_komut : {true, false}) {
      EXPECT_EQ(kisayol_tuslari(s.komut, false, ctrl_komut), s.tuslar) << static_cast<int>(s.komut);
      auto olaylar = kisayol_olaylari(s.komut, false, ctrl_komut);
      ASSERT_EQ(olaylar.size(), s.tuslar.size() * 2);
      auto n = s.tuslar.size();
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(olaylar[i], (girdi::Tus{s.tuslar[i].tarama, s.tuslar[i].genis, true}));
        // Release i sits at the mirrored index; with n = 2, stroke 0 is released at index 3.
        EXPECT_EQ(olaylar[2 * n - 1 - i], (girdi::Tus{s.tuslar[i].tarama, s.tuslar[i].genis, false}));
      }
    }
  }
}
