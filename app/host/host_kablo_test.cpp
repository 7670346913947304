// The whole host with a session over a cable link on a local socket pair: the accept loop runs on
// the cable endpoint as the cable tasks run it, and the tablet speaks the cable's frames.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <filesystem>

#include "app/host/host.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "ekran/kablo/test/iplik_sayaci.hpp"
#include "ekran/kablo/test/kablo_cifti.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/sunucu.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/test/tablet.hpp"

using namespace app;
using app::test::bekle;
namespace mesaj = ekran::mesaj;

namespace {

class HostKablo : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ekran::kablo::test::kablo_iplikleri_bekle(0));
    ASSERT_TRUE(d.oturumlarla_baslat(fabrika));
    // One cable, served as the cable tasks serve it.
    kablo.emplace(d.havuz.get_executor());
    auto sunucu = d.host->sunucu.kopya();
    asio::co_spawn(d.havuz, ekran::baglanti_kabul(std::move(sunucu), kablo->host->uc_nokta(), true), asio::detached);
  }
  void TearDown() override {
    kablo.reset();
    EXPECT_TRUE(ekran::kablo::test::kablo_iplikleri_bekle(0));
  }

  test::HostDuzeni d;
  std::shared_ptr<ekran::test::SahteFabrika> fabrika = std::make_shared<ekran::test::SahteFabrika>();
  std::optional<ekran::kablo::test::KabloCifti> kablo;
};

}  // namespace

TEST_F(HostKablo, EslesmeGoruntuGirdiVeDosyaKablodanGecer) {
  auto kimlik = ekran::kimlik_uret();
  d.host->eslesme(true);
  auto b = d.calistir(kablo->baglan());
  ASSERT_TRUE(b) << b.error().mesaj;
  ekran::test::TestTableti t(*b, kimlik, "Test iPad");
  ASSERT_TRUE(d.calistir(t.tanis()));
  auto kod = d.calistir(t.oku_tur<mesaj::EslesmeKodu>());
  ASSERT_TRUE(kod);

  // The approval shows no address for a cable peer.
  ASSERT_TRUE(bekle([&] { return d.host->durum(false).onay.has_value(); }));
  auto teklif = *d.host->durum(false).onay;
  EXPECT_EQ(teklif.kod, kod->kod);
  EXPECT_EQ(teklif.adres, "");
  d.host->onay_yanit(true, kod->kod);
  auto karar = d.calistir(t.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar);
  EXPECT_TRUE(karar->kabul);

  // Video over the cable.
  for (int i = 0; i < 5; ++i) {
    auto k = d.calistir(t.kare_al());
    ASSERT_TRUE(k) << k.error().mesaj;
    if (i == 0) {
      EXPECT_TRUE(k->baslik.anahtar);
    }
  }
  // Input reaches the injector.
  const ekran::Mesaj fare = mesaj::Girdi{ekran::girdi::FareMutlak{640, 360}};
  ASSERT_TRUE(d.calistir(t.gonder(fare)));
  EXPECT_TRUE(fabrika->kayit()->bekle([](auto& r) { return !r.girdiler.empty(); }));
  EXPECT_EQ(fabrika->kayit()->oku([](auto& r) { return r.girdiler.front(); }),
            ekran::Girdi(ekran::girdi::FareMutlak{640, 360}));
  // A file from the tablet lands in the download folder.
  std::vector<std::uint8_t> icerik(300000, 0x5a);
  auto gonderildi = d.calistir(t.dosya_gonder("kablo.bin", icerik));
  ASSERT_TRUE(gonderildi && *gonderildi);
  ASSERT_TRUE(bekle([&] {
    auto f = d.host->durum(false).dosya;
    return f && f->bitti;
  }));
  auto dosya = *d.host->durum(false).dosya;
  EXPECT_EQ(dosya.ad, "kablo.bin");
  EXPECT_EQ(std::filesystem::file_size(dosya.yol), icerik.size());

  // The cable's owner ends the link with its own reason; the host sees the session end.
  kablo->host->kapat("kablo cekildi");
  auto kapanis = d.calistir(t.baglanti()->kapanis());
  EXPECT_EQ(kapanis.neden, "kablo cekildi");
  EXPECT_TRUE(bekle([&] { return d.host->baglilar.ile([](auto& v) { return v.empty(); }); }));
}
