#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ekran/kare_dongusu.hpp"
#include "ekran/test/sahte_kaynak.hpp"

using namespace ekran;
using namespace std::chrono_literals;

namespace {

struct KareIsParcacigi {
  test::SahteFabrika fabrika;
  std::shared_ptr<test::SahteKayit> kayit = fabrika.kayit();
  std::atomic<bool> dur = false, tikanik = false;
  std::optional<ortak::Gonderici<KareKomutu>> komut;
  std::optional<ortak::Alici<KodluPaket>> paketler;
  std::future<ortak::Sonuc<>> sonuc;

  explicit KareIsParcacigi(bool tikanik_baslar = false) {
    tikanik = tikanik_baslar;
    EkranAyari e;
    e.codec = Kodek::H264;
    auto cift = fabrika.olustur(e, CihazAyari{}, 8000);
    auto [kg, ka] = ortak::kanal<KareKomutu>(std::nullopt);
    auto [pg, pa] = ortak::kanal<KodluPaket>(PAKET_KANALI_KAPASITESI);
    komut.emplace(std::move(kg));
    paketler.emplace(std::move(pa));
    sonuc = std::async(std::launch::async, [this, ka = std::move(ka), k = std::move(cift->kaynak),
                                            pg = std::move(pg)]() mutable {
      return kare_dongusu(std::move(ka), dur, std::move(k), tikanik, std::move(pg));
    });
  }
};

}  // namespace


TEST(OturumKareDongusu, DoluKanaldaBeklerAliciGidinceBiter) {
  KareIsParcacigi k;
  ASSERT_TRUE(k.kayit->bekle([](auto& r) { return r.uretilen == 5; }));  // four waiting, one in hand
  EXPECT_EQ(k.sonuc.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(k.kayit->oku([](auto& r) { return r.uretilen; }), 5u);
  auto ilk = k.paketler->al_dene();
  ASSERT_TRUE(ilk);
  EXPECT_TRUE(ilk->anahtar);
  EXPECT_FALSE(k.paketler->al_dene()->anahtar);
  k.paketler.reset();
  ASSERT_EQ(k.sonuc.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(k.sonuc.get());
  EXPECT_TRUE(k.kayit->oku([](auto& r) { return r.kaynak_birakildi; }));
}

TEST(OturumKareDongusu, KomutlarGelisSirasiylaUygulanir) {
  KareIsParcacigi k;
  ASSERT_TRUE(k.kayit->bekle([](auto& r) { return r.uretilen >= 1; }));
  k.komut->gonder_dene(5000);
  k.komut->gonder_dene(std::nullopt);
  k.komut->gonder_dene(6000);
  ASSERT_TRUE(k.kayit->bekle([](auto& r) { return r.bit_hizlari.size() == 2; }));
  EXPECT_EQ(k.kayit->oku([](auto& r) { return r.bit_hizlari; }), (std::vector<std::uint32_t>{5000, 6000}));
  EXPECT_EQ(k.kayit->oku([](auto& r) { return r.anahtar_istekleri; }), 1);
  // Drain until the requested key frame shows up.
  int anahtarlar = 0;
  for (int i = 0; i < 400 && anahtarlar < 2; ++i) {
    if (auto p = k.paketler->al_dene(); p && p->anahtar) ++anahtarlar;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(anahtarlar, 2);
  k.dur = true;
  ASSERT_EQ(k.sonuc.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(k.sonuc.get());
}

TEST(OturumKareDongusu, TikaniklikteYalnizAnahtarKareGelir) {
  KareIsParcacigi k(true);
  std::this_thread::sleep_for(60ms);
  k.dur = true;
  ASSERT_EQ(k.sonuc.wait_for(5s), std::future_status::ready);
  // The opening key frame still goes out; the rest is held back.
  ASSERT_TRUE(k.paketler->al_dene()->anahtar);
  EXPECT_FALSE(k.paketler->al_dene());
  EXPECT_GT(k.kayit->oku([](auto& r) { return r.tikanik_atlanan; }), 0u);
}

TEST(OturumKareDongusu, KaynakHatasiDondurulur) {
  KareIsParcacigi k;
  k.kayit->hata_ver("ekran karesi alınamadı: erişim kaybedildi");
  ASSERT_EQ(k.sonuc.wait_for(5s), std::future_status::ready);
  auto r = k.sonuc.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "ekran karesi alınamadı: erişim kaybedildi");
}
