// The cable endpoint end to end on a local socket pair, with a tablet speaking the same frames.
#include "ekran/kablo/uc_noktasi.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "ekran/kablo/test/iplik_sayaci.hpp"
#include "ekran/kablo/test/kablo_cifti.hpp"
#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ortak/test/bekle.hpp"

using namespace ekran::kablo;
using namespace ekran::kablo::test;
using ekran::tasima::awaitable;
using ekran::tasima::BaglantiPtr;
using ekran::tasima::test::Calistirici;
using ortak::test::bekle;
using namespace std::chrono_literals;

namespace {

class KabloUcNoktasiTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kablo_iplikleri_bekle(0)) << "an earlier test left cable threads behind"; }
  void TearDown() override {
    cift.reset();
    EXPECT_TRUE(kablo_iplikleri_bekle(0));
    c.bitir();
  }
  void kur(KabloCiftiAyari ayar = {}) { cift.emplace(c.yurutucu(), std::move(ayar)); }

  struct Baglantilar {
    BaglantiPtr tablet, host;
  };
  awaitable<Baglantilar> bagla() {
    auto b = co_await cift->baglan();
    if (!b) throw std::runtime_error(b.error().mesaj);
    auto k = co_await cift->host->uc_nokta()->kabul();
    if (!k) throw std::runtime_error("kabul edilmedi");
    co_return Baglantilar{std::move(*b), std::move(k)};
  }

  Calistirici c;
  std::optional<KabloCifti> cift;
};


}  // namespace

TEST_F(KabloUcNoktasiTest, AlpnIleElSikisirAdreslerSabittir) {
  kur();
  // Built without a byte from the device: two threads at each end, nothing more.
  EXPECT_TRUE(kablo_iplikleri_bekle(4));
  EXPECT_EQ(cift->host->uc_nokta()->yerel_adres(), KABLO_SUNUCU_ADRESI);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await bagla();
    EXPECT_EQ(b.host->uzak_adres(), KABLO_ISTEMCI_ADRESI);
    EXPECT_EQ(b.tablet->uzak_adres(), KABLO_SUNUCU_ADRESI);
    EXPECT_EQ(b.host->kanal_bagi(), b.tablet->kanal_bagi());
    // Peers may open only bidirectional streams at the host.
    auto g = co_await b.tablet->cift_yonlu_ac();
    auto veri = ekran::tasima::test::ornek_veri(100000, 3);
    EXPECT_TRUE(co_await ekran::tasima::test::hepsini_yaz(*g->gonder, veri));
    auto a = co_await b.host->cift_yonlu_kabul();
    auto okunan = co_await a->al->sonuna_kadar_oku(veri.size());
    EXPECT_TRUE(okunan && *okunan == veri);
  }(), 20s);
  cift->host->kapat("bitti");
}

TEST_F(KabloUcNoktasiTest, BaskaAlpnSunanTabletReddedilir) {
  kur({.tablet_alpn = "h3"});
  auto b = c.calistir(cift->baglan(), 20s);
  ASSERT_FALSE(b);
  // CRYPTO_ERROR with TLS alert 120, no_application_protocol.
  EXPECT_NE(b.error().mesaj.find("0x178"), std::string::npos) << b.error().mesaj;
}

TEST_F(KabloUcNoktasiTest, BuyukDosyadaDatagram15000iAsmazMtuYoklanmaz) {
  kur();
  const auto veri = ekran::tasima::test::ornek_veri(6 << 20, 11);
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await bagla();
    // The host sends, as it sends a file.
    auto g = co_await b.host->tek_yonlu_ac();
    EXPECT_TRUE(co_await ekran::tasima::test::hepsini_yaz(**g, veri));
    auto a = co_await b.tablet->tek_yonlu_kabul();
    auto okunan = co_await (*a)->sonuna_kadar_oku(veri.size());
    EXPECT_TRUE(okunan && *okunan == veri);
  }(), 60s);
  cift->host->kapat("bitti");
  ASSERT_TRUE(kablo_iplikleri_bekle(0));

  auto host = cift->host_giden->boylar();
  auto tablet = cift->tablet_giden->boylar();
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(*std::max_element(host.begin(), host.end()), KABLO_MTU);
  EXPECT_LE(*std::max_element(tablet.begin(), tablet.end()), KABLO_MTU);
  // ngtcp2 0.12 probes a path with datagrams of exactly these sizes.
  for (auto boy : {std::size_t{1232}, std::size_t{1406}, std::size_t{1452}}) {
    EXPECT_EQ(std::count(host.begin(), host.end(), boy), 0) << boy;
    EXPECT_EQ(std::count(tablet.begin(), tablet.end(), boy), 0) << boy;
  }
  // Full-size datagrams carry the file from the start: no slow climb from 1200 bytes.
  auto tam = static_cast<std::size_t>(std::count(host.begin(), host.end(), KABLO_MTU));
  EXPECT_GE(tam * KABLO_MTU, veri.size() * 9 / 10);
}

TEST_F(KabloUcNoktasiTest, CihazUcundaAkisBitinceKabloKoptu) {
  kur();
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await bagla();
    cift->cek();
    // Without any action of the owner: the flag, and every connection closed.
    auto k = co_await b.host->kapanis();
    EXPECT_EQ(k.kod, 0u);
    EXPECT_EQ(k.neden, "kablo koptu");
    EXPECT_TRUE(k.uygulama);
    EXPECT_FALSE(k.uzaktan);
    EXPECT_EQ(co_await cift->host->uc_nokta()->kabul(), nullptr);
  }(), 20s);
  EXPECT_TRUE(cift->host->kapandi());
  // Both threads of both ends are gone.
  EXPECT_TRUE(kablo_iplikleri_bekle(0));
}

TEST_F(KabloUcNoktasiTest, SahipKapatinciKendiNedeniIpliklerBiter) {
  struct Satir {
    const char* ad;
    bool dusur;
    const char* neden;  // what the tablet is told
  };
  const Satir tablo[] = {
      {"kendi nedeniyle kapatır", false, "kablo cekildi"},
      {"bırakır", true, "kablo koptu"},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.ad);
    kur();
    c.calistir([&]() -> awaitable<void> {
      auto b = co_await bagla();
      if (s.dusur) {
        cift->host.reset();
      } else {
        cift->host->kapat(s.neden);
      }
      auto k = co_await b.tablet->kapanis();
      EXPECT_EQ(k.kod, 0u);
      EXPECT_EQ(k.neden, s.neden);
      EXPECT_TRUE(k.uzaktan);
    }(), 20s);
    // The host's threads and stream end, and with the stream the tablet's.
    EXPECT_TRUE(kablo_iplikleri_bekle(0));
    if (cift->host) {
      EXPECT_FALSE(cift->host->kapandi());
    }
    // For the tablet its stream simply ended.
    EXPECT_TRUE(bekle([&] { return cift->tablet->kapandi(); }));
    cift.reset();
  }
}
