/*
 * Tests the network key rules, the local-address probe, the watcher's refresh-and-notify rhythm
 * under a fake waiter, and writing the key into the device store only when it changes.
 */
#include "app/host/ag.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "app/host/test/sahte_bekleyici.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace app;

TEST(Ag, AnahtarIlkUcSekizli) {
  struct Durum { std::optional<std::string> adres; std::optional<std::string> anahtar; };
  for (auto& d : std::vector<Durum>{
           {"192.168.1.23", "192.168.1"},
           {"10.0.0.5", "10.0.0"},
           {"0.0.0.0", std::nullopt},
           {"127.0.0.1", std::nullopt},
           {"127.5.6.7", std::nullopt},
           {"128.0.0.1", "128.0.0"},
           {"fe80::1", std::nullopt},
           {std::nullopt, std::nullopt},
       }) {
    // The nullopt row leaves a empty, covering the no-address case.
    std::optional<asio::ip::address> a;
    if (d.adres) a = asio::ip::make_address(*d.adres);
    EXPECT_EQ(ag_anahtari(a), d.anahtar) << d.adres.value_or("yok");
  }
}

TEST(Ag, YoklamaBaglananSoketinYerelAdresiniVerir) {
  // Towards the loopback interface the chosen local address is the loopback one, hence no key.
  auto a = yerel_adres_bul({asio::ip::make_address_v4("127.0.0.1"), 9});
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, asio::ip::make_address("127.0.0.1"));
  EXPECT_EQ(ag_anahtari(a), std::nullopt);
  // A socket without the broadcast option may not connect to the broadcast address: no address.
  EXPECT_EQ(yerel_adres_bul({asio::ip::make_address_v4("255.255.255.255"), 9}), std::nullopt);
}

// Trace: the first refresh answers true before any wait (one notice); the three tur calls should
// give false, false, true; the destructor's durdur then ends the loop, so four refreshes and two
// notices.
TEST(Ag, IzleyiciHemenSonraBesSaniyedeBirYeniler) {
  test::SahteBekleyici b;
  std::mutex kilit;
  std::vector<bool> cevaplar{true, false, false, true};
  std::size_t yenileme = 0;
  std::atomic<int> bildirim = 0;
  {
    AgIzleyici izleyici(
        [&] {
          std::lock_guard k(kilit);
          // Index modulo size, so a fifth call would wrap to the first answer instead of reading
          // past the end.
          return cevaplar[yenileme++ % cevaplar.size()];
        },
        [&] { ++bildirim; }, b);
    b.bekleyene_kadar(1);
    EXPECT_EQ(bildirim, 1) << "ilk yoklama beklemeden çalışır";
    b.tur();
    b.tur();
    b.tur();
  }
  EXPECT_EQ(yenileme, 4u);
  EXPECT_EQ(bildirim, 2);
  // Every wait the fake recorded asked for the 5 s interval.
  for (auto s : b.sureler()) EXPECT_EQ(s, std::chrono::milliseconds(5000));
}

TEST(Ag, AnahtarDegisinceDepoyaYazilir) {
  ortak::test::GeciciKlasor gecici;
  // A path inside a folder that does not exist; the first row's false shows the store starts with
  // no network key.
  auto depo = ekran::TaninanDeposu::yukle(gecici.yol() / "yok" / "t.json");
  struct Adim { std::optional<std::string> anahtar; bool degisti; };
  for (auto& a : std::vector<Adim>{{std::nullopt, false},
                                   {"192.168.1", true},
                                   {"192.168.1", false},
                                   {"10.0.0", true},
                                   {std::nullopt, true},
                                   {std::nullopt, false}}) {
    // Rows go none to none, to a first key, a repeat, a different key, back to none, then none
    // again.
    EXPECT_EQ(ag_anahtarini_yaz(depo, a.anahtar), a.degisti) << a.anahtar.value_or("yok");
    EXPECT_EQ(depo.gecerli_ag(), a.anahtar);
  }
}
