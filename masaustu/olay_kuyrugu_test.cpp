#include "masaustu/olay_kuyrugu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace masaustu {
namespace {

using T = OlayKuyrugu::Tur;

std::string durum(int n) { return "\"tur\":\"olay\",\"ad\":\"durum\",\"veri\":" + std::to_string(n) + "}"; }
std::string yanit(int id) { return "\"tur\":\"yanit\",\"id\":" + std::to_string(id) + "}"; }
std::string olay(std::string ad) { return "\"tur\":\"olay\",\"ad\":\"" + ad + "\"}"; }

TEST(OlayKuyrugu, SiraIleVerilirVeYenidenBaglanincaOnaylanmayanlarTekrarGelir) {
  OlayKuyrugu k;
  k.ekle(T::Durum, durum(1));
  k.ekle(T::Yanit, yanit(7));
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":1," + durum(1) + "\n{\"sira\":2," + yanit(7) + "\n");
  EXPECT_EQ(k.gonderilecekler(), "");
  k.ekle(T::Olay, olay("menu-acildi"));
  // The connection broke after the page had seen 1: 2 and 3 come again, in order.
  k.yeniden_baglan(1);
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":2," + yanit(7) + "\n{\"sira\":3," + olay("menu-acildi") + "\n");
  k.onayla(3);
  EXPECT_EQ(k.boyut(), 0u);
  EXPECT_EQ(k.bayt(), 0u);
}

// Only a run of unsent "durum" events collapses to its newest; anything between them, or a durum
// already sent, keeps the run apart.
TEST(OlayKuyrugu, YalnizArdisikGonderilmemisDurumlarBirlesir) {
  struct Durum {
    std::vector<std::pair<T, std::string>> girdiler;
    bool arada_gonder;
    std::string beklenen;
  };
  std::vector<Durum> durumlar = {
      {{{T::Durum, durum(1)}, {T::Durum, durum(2)}, {T::Durum, durum(3)}}, false, "{\"sira\":3," + durum(3) + "\n"},
      {{{T::Durum, durum(1)}, {T::Yanit, yanit(1)}, {T::Durum, durum(2)}},
       false,
       "{\"sira\":1," + durum(1) + "\n{\"sira\":2," + yanit(1) + "\n{\"sira\":3," + durum(2) + "\n"},
      {{{T::Durum, durum(1)}, {T::Olay, olay("x")}, {T::Durum, durum(2)}, {T::Durum, durum(3)}},
       false,
       "{\"sira\":1," + durum(1) + "\n{\"sira\":2," + olay("x") + "\n{\"sira\":4," + durum(3) + "\n"},
  };
  for (auto& d : durumlar) {
    OlayKuyrugu k;
    for (auto& [t, g] : d.girdiler) k.ekle(t, g);
    EXPECT_EQ(k.gonderilecekler(), d.beklenen);
  }
  OlayKuyrugu k;
  k.ekle(T::Durum, durum(1));
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":1," + durum(1) + "\n");
  k.ekle(T::Durum, durum(2));
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":2," + durum(2) + "\n");
}

// A page that stops reading: events beyond the bound drop the oldest event, answers stay, and new
// calls are refused once answers fill the queue.
TEST(OlayKuyrugu, OkumayanSayfaSinirliKalirYanitlarKaybolmaz) {
  OlayKuyrugu k(4);
  k.ekle(T::Yanit, yanit(1));
  for (int i = 0; i < 100; ++i) k.ekle(T::Olay, olay("e" + std::to_string(i)));
  EXPECT_EQ(k.boyut(), 4u);
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":1," + yanit(1) + "\n{\"sira\":99," + olay("e97") +
                                     "\n{\"sira\":100," + olay("e98") + "\n{\"sira\":101," + olay("e99") + "\n");
  EXPECT_TRUE(k.cagri_kabul_edilir_mi(2));
  EXPECT_FALSE(k.cagri_kabul_edilir_mi(3));
  for (int i = 2; i <= 6; ++i) k.ekle(T::Yanit, yanit(i));
  EXPECT_EQ(k.boyut(), 6u);  // answers only, beyond the bound
  EXPECT_FALSE(k.cagri_kabul_edilir_mi(0));
  k.onayla(k.son_sira());
  EXPECT_EQ(k.boyut(), 5u);  // not sent yet, so not received
  k.gonderilecekler();
  k.onayla(k.son_sira());
  EXPECT_EQ(k.boyut(), 0u);
  EXPECT_TRUE(k.cagri_kabul_edilir_mi(0));
}

TEST(OlayKuyrugu, SifirlamaYeniSayfaIcinBirdenBaslar) {
  OlayKuyrugu k;
  k.ekle(T::Yanit, yanit(1));
  k.sifirla();
  k.ekle(T::Olay, olay("x"));
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":1," + olay("x") + "\n");
  // An acknowledgement beyond what was sent acknowledges only what was sent.
  k.ekle(T::Yanit, yanit(2));
  k.onayla(50);
  EXPECT_EQ(k.gonderilecekler(), "{\"sira\":2," + yanit(2) + "\n");
}

}  // namespace
}  // namespace masaustu
