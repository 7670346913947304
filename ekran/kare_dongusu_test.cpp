#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "ekran/kare_dongusu.hpp"
#include "ekran/test/sahte_kaynak.hpp"

using namespace ekran;
using namespace std::chrono_literals;

namespace {

struct KareIsParcacigi {
  test::SahteFabrika fabrika;
  std::shared_ptr<test::SahteKayit> kayit = fabrika.kayit();
  std::unique_ptr<KareKaynagi> kaynak;  // lent to the thread
  std::atomic<bool> dur = false, tikanik = false;
  std::optional<ortak::Gonderici<KareKomutu>> komut;
  std::optional<ortak::Alici<KodluPaket>> paketler;
  std::future<ortak::Sonuc<>> sonuc;
  // With `tuket`: the key-frame flags of the packets a consumer thread took, in order.
  std::mutex kilit;
  std::condition_variable geldi;
  std::vector<bool> anahtarlar;
  std::atomic<bool> tuketici_bitsin = false;
  std::thread tuketici;

  explicit KareIsParcacigi(bool tikanik_baslar = false) {
    tikanik = tikanik_baslar;
    EkranAyari e;
    e.codec = Kodek::H264;
    auto cift = fabrika.olustur(e, CihazAyari{}, 8000);
    kaynak = std::move(cift->kaynak);
    auto [kg, ka] = ortak::kanal<KareKomutu>(std::nullopt);
    auto [pg, pa] = ortak::kanal<KodluPaket>(PAKET_KANALI_KAPASITESI);
    komut.emplace(std::move(kg));
    paketler.emplace(std::move(pa));
    sonuc = std::async(std::launch::async, [this, ka = std::move(ka), pg = std::move(pg)]() mutable {
      return kare_dongusu(std::move(ka), dur, *kaynak, tikanik, std::move(pg));
    });
  }
  // Stops the thread as the session loop does: the flag, then the receiver released.
  ~KareIsParcacigi() {
    dur = true;
    tuketici_bitsin = true;
    if (tuketici.joinable()) tuketici.join();
    paketler.reset();
    if (sonuc.valid()) sonuc.wait();
  }

  void tuket() {
    tuketici = std::thread([this] {
      while (!tuketici_bitsin) {
        if (auto p = paketler->al_dene()) {
          std::lock_guard k(kilit);
          anahtarlar.push_back(p->anahtar);
          geldi.notify_all();
        } else {
          std::this_thread::sleep_for(1ms);
        }
      }
    });
  }
  bool anahtar_sayisi_en_az(std::ptrdiff_t n) {
    std::unique_lock k(kilit);
    return geldi.wait_for(k, 10s, [&] { return std::count(anahtarlar.begin(), anahtarlar.end(), true) >= n; });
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
  // The source is left to its owner, which releases it off the session's path.
  EXPECT_FALSE(k.kayit->oku([](auto& r) { return r.kaynak_birakildi; }));
}

TEST(OturumKareDongusu, KomutlarGelisSirasiylaUygulanir) {
  KareIsParcacigi k;
  k.tuket();
  ASSERT_TRUE(k.anahtar_sayisi_en_az(1));  // the stream opens with a key frame
  k.komut->gonder_dene(5000);
  k.komut->gonder_dene(std::nullopt);
  k.komut->gonder_dene(6000);
  ASSERT_TRUE(k.kayit->bekle([](auto& r) { return r.bit_hizlari.size() == 2; }));
  EXPECT_EQ(k.kayit->oku([](auto& r) { return r.bit_hizlari; }), (std::vector<std::uint32_t>{5000, 6000}));
  EXPECT_EQ(k.kayit->oku([](auto& r) { return r.anahtar_istekleri; }), 1);
  EXPECT_TRUE(k.anahtar_sayisi_en_az(2));  // and the requested one follows
  k.dur = true;
  ASSERT_EQ(k.sonuc.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(k.sonuc.get());
}

TEST(OturumKareDongusu, TikaniklikteYalnizAnahtarKareGelir) {
  KareIsParcacigi k(true);
  EXPECT_TRUE(k.kayit->bekle([](auto& r) { return r.tikanik_atlanan >= 3; }));
  k.dur = true;  // the channel has room: the thread sees the flag
  ASSERT_EQ(k.sonuc.wait_for(10s), std::future_status::ready);
  // The opening key frame still goes out; the rest is held back.
  ASSERT_TRUE(k.paketler->al_dene()->anahtar);
  EXPECT_FALSE(k.paketler->al_dene());
}

TEST(OturumKareDongusu, KaynakHatasiDondurulur) {
  KareIsParcacigi k;
  k.kayit->hata_ver("ekran karesi alınamadı: erişim kaybedildi");
  ASSERT_EQ(k.sonuc.wait_for(5s), std::future_status::ready);
  auto r = k.sonuc.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "ekran karesi alınamadı: erişim kaybedildi");
}
