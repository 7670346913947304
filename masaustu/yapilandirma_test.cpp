#include "masaustu/yapilandirma.hpp"

#include <sodium.h>

#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "masaustu/test/deneme_sayfalari.hpp"

namespace masaustu {
namespace {

TEST(Baglam, KayitGuncellemeAyarlariVeIzinler) {
  auto s = test::DenemeSayfalari::olagan();
  auto b = baglam_olustur({&s.sayfalar()});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->kayit.urun_adi, "Ravez Oduvavi");
  EXPECT_EQ(b->paket_surumu, (AnlamsalSurum{0, 1, 0}));
  EXPECT_EQ(b->kayit.politika.size(), 74u);
  EXPECT_EQ(b->kayit.politika.find("script-src"), std::string::npos);
  EXPECT_EQ(b->sayfalar, &s.sayfalar());
  auto& g = b->eklenti_ayarlari.at("updater");
  // The feed's host is the build's setting; without one there is no endpoint.
  auto adres = guncelleme_adresi(guncelleme_sunucusu());
  EXPECT_EQ(g.at("endpoints"), adres ? JsonDeger::array({*adres}) : JsonDeger::array());
  EXPECT_EQ(guncelleme_adresi("guncelleme.ornek.com:8443"),
            "https://guncelleme.ornek.com:8443/dizoved/guncelleme/{{target}}-{{arch}}/{{current_version}}");
  EXPECT_EQ(guncelleme_adresi(""), std::nullopt);
  EXPECT_EQ(g.at("windows"), (JsonDeger{{"installMode", "passive"}}));
  // The public key: a minisign public-key file (comment line, Ed25519 key line) in base64.
  std::string anahtar = g.at("pubkey");
  EXPECT_EQ(anahtar.size(), 152u);
  std::string dosya(anahtar.size(), '\0');
  std::size_t uzunluk = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(dosya.data()), dosya.size(), anahtar.data(),
                              anahtar.size(), nullptr, &uzunluk, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  dosya.resize(uzunluk);
  EXPECT_TRUE(dosya.starts_with("untrusted comment: minisign public key "));
  auto satir = dosya.substr(dosya.find('\n') + 1);
  EXPECT_TRUE(satir.starts_with("RWQ") || satir.starts_with("RWR") || satir.starts_with("RWS"));
  EXPECT_EQ(satir.size(), 57u);  // 56 characters and the line end
  EXPECT_TRUE(b->izinler.izinli_mi("window|set_size", "menu"));
}

TEST(Baglam, SekizMiBlikIpliktedeKurulur) {
  std::size_t yigin = 0;
  auto b = baglami_iplikte_olustur([&]() -> ortak::Sonuc<UygulamaBaglami> {
    pthread_attr_t oz;
    pthread_getattr_np(pthread_self(), &oz);
    pthread_attr_getstacksize(&oz, &yigin);
    pthread_attr_destroy(&oz);
    return baglam_olustur({});
  });
  EXPECT_TRUE(b);
  EXPECT_GE(yigin, BAGLAM_YIGINI);
  auto h = baglami_iplikte_olustur([]() -> ortak::Sonuc<UygulamaBaglami> { throw std::bad_alloc(); });
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().mesaj, "oluşturulan uygulama bağlamı oluşturulurken çöktü: std::bad_alloc");
}

// A permission table that does not resolve ends the process with one line and code 101, and the
// user is told where they look (here: a second line) before it ends.
TEST(BaglamDeathTest, KurulamayanBaglam101IleBiter) {
  Yetenek bozuk = program_yetenegi();
  bozuk.pencereler = {"[menu"};
  BaglamGirdisi g;
  g.yetenekler = {bozuk};
  EXPECT_EXIT(baglam_kur_ya_da_cik(g), ::testing::ExitedWithCode(101),
              "^oluşturulan uygulama bağlamı oluşturulurken çöktü: pencere deseni derlenemedi: \\[menu\n$");
  auto bildir = [](const std::string& neden) { std::fprintf(stderr, "bildirildi: %s\n", neden.c_str()); };
  EXPECT_EXIT(baglam_kur_ya_da_cik(g, bildir), ::testing::ExitedWithCode(101),
              "\nbildirildi: oluşturulan uygulama bağlamı oluşturulurken çöktü: pencere deseni derlenemedi: \\[menu\n$");
}

}  // namespace
}  // namespace masaustu
