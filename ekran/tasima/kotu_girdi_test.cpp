// Bad input from the network: none of it may crash or stall the endpoint; at most it ends the one
// connection it belongs to.
#include <random>

#include <gtest/gtest.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"

using namespace ekran::tasima;
using namespace ekran::tasima::test;
using asio::awaitable;
using namespace std::chrono_literals;

namespace {

using Datagram = std::vector<std::uint8_t>;

Datagram rastgele(std::mt19937& r, std::size_t boy) {
  Datagram d(boy);
  for (auto& b : d) b = static_cast<std::uint8_t>(r());
  return d;
}

// A long header: form and fixed bits, the packet type, a version and two connection ids.
Datagram uzun_baslik(std::mt19937& r, std::uint32_t surum, std::size_t boy) {
  auto d = rastgele(r, boy);
  d[0] = 0xc0 | (d[0] & 0x0f);  // Initial
  d[1] = static_cast<std::uint8_t>(surum >> 24);
  d[2] = static_cast<std::uint8_t>(surum >> 16);
  d[3] = static_cast<std::uint8_t>(surum >> 8);
  d[4] = static_cast<std::uint8_t>(surum);
  d[5] = 8;   // destination id length
  d[14] = 8;  // source id length
  return d;
}

// What an attacker or a broken network might throw at the host's port.
std::vector<std::pair<const char*, Datagram>> cop_tablosu() {
  std::mt19937 r(99);
  std::vector<std::pair<const char*, Datagram>> t;
  t.emplace_back("boş", Datagram{});
  t.emplace_back("tek bayt", Datagram{0x40});
  t.emplace_back("rastgele 5 bayt", rastgele(r, 5));
  t.emplace_back("rastgele 1500 bayt", rastgele(r, 1500));
  for (int i = 0; i < 5; ++i) {
    auto kisa = rastgele(r, 100);
    kisa[0] = 0x40 | (kisa[0] & 0x3f);  // short header, unknown 16-byte id
    t.emplace_back("bilinmeyen bağlantı kimliği", kisa);
  }
  t.emplace_back("çöp Initial", uzun_baslik(r, 1, 1200));
  t.emplace_back("kısa çöp Initial", uzun_baslik(r, 1, 300));
  auto kesik = uzun_baslik(r, 1, 1200);
  kesik.resize(9);
  t.emplace_back("kesik uzun başlık", kesik);
  t.emplace_back("bilinmeyen sürüm", uzun_baslik(r, 0x1a2a3a4a, 1200));
  auto hatali_cid = uzun_baslik(r, 1, 1200);
  hatali_cid[5] = 200;  // an id longer than QUIC allows
  t.emplace_back("aşırı uzun kimlik", hatali_cid);
  return t;
}

// The versions of the long-header packets waiting on `s`. (Socket work stays out of the test
// coroutines: g++ 12 warns wrongly about their frames otherwise.)
std::vector<std::uint32_t> surumler_alindi(asio::ip::udp::socket& s) {
  std::vector<std::uint32_t> surumler;
  std::array<std::uint8_t, 2048> d;
  asio::ip::udp::endpoint kimden;
  s.non_blocking(true);
  std::error_code ec;
  for (std::size_t n; (n = s.receive_from(asio::buffer(d), kimden, 0, ec)), !ec;) {
    if (n >= 5 && (d[0] & 0x80)) surumler.push_back(std::uint32_t{d[1]} << 24 | d[2] << 16 | d[3] << 8 | d[4]);
  }
  return surumler;
}

}  // namespace

TEST(TasimaKotuGirdi, CopDatagramlarBaglantiyiVeUcNoktayiBozmaz) {
  Calistirici c;
  asio::ip::udp::socket saldiran(c.yurutucu(), asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
  auto u = UcCifti::kur(c.yurutucu());
  auto hedef = u->sunucu->yerel_adres();
  auto veri = ornek_veri(4 << 20, 8);
  c.calistir([&]() -> awaitable<void> {
    auto ex = co_await asio::this_coro::executor;
    auto b = co_await u->bagla();
    auto g = co_await b.istemci->tek_yonlu_ac();
    Arkaplan yazan(ex, hepsini_yaz(**g, veri));
    auto tablo = cop_tablosu();
    for (int tur = 0; tur < 20; ++tur) {
      for (auto& [ne, d] : tablo) saldiran.send_to(asio::buffer(d), hedef);
      co_await uyu(2ms);
    }
    auto a = co_await b.sunucu->tek_yonlu_kabul();
    auto okunan = co_await (*a)->sonuna_kadar_oku(veri.size());
    EXPECT_TRUE(okunan && *okunan == veri);
    EXPECT_TRUE(co_await yazan.sonuc());
    // Only unknown versions got an answer, and only version negotiation (version 0).
    auto cevaplar = surumler_alindi(saldiran);
    EXPECT_GE(cevaplar.size(), 20u);
    for (auto& c : cevaplar) EXPECT_EQ(c, 0u);
    // New connections are still accepted.
    auto b2 = co_await u->bagla();
    EXPECT_EQ(b2.sunucu->kanal_bagi(), b2.istemci->kanal_bagi());
  }(), 30s);
}

// Datagrams of a live connection sent again later, from another address: QUIC drops the
// duplicates and the connection goes on where it is.
TEST(TasimaKotuGirdi, BaskaAdrestenTekrarlananDatagramlarBaglantiyiBozmaz) {
  Calistirici c;
  auto kayit = std::make_shared<std::vector<Datagram>>();
  auto kilit = std::make_shared<std::mutex>();
  auto istemci_d = std::make_shared<BozanSoket::Denetim>();
  istemci_d->suzgec = [kayit, kilit](Yon y, std::span<const std::uint8_t> d) {
    std::lock_guard k(*kilit);
    if (y == Yon::Giden && kayit->size() < 400) kayit->emplace_back(d.begin(), d.end());
    return true;
  };
  auto u = UcCifti::kur(c.yurutucu(), TestEsiAyari{.sarici = bozan({}, {}, 5, istemci_d)});
  auto hedef = u->sunucu->yerel_adres();
  asio::ip::udp::socket tekrarlayan(c.yurutucu(), asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
  c.calistir([&]() -> awaitable<void> {
    auto b = co_await u->bagla();
    auto ilk = ornek_veri(1 << 20, 1);
    auto g = co_await b.istemci->tek_yonlu_ac();
    EXPECT_TRUE(co_await hepsini_yaz(**g, ilk));
    auto a = co_await b.sunucu->tek_yonlu_kabul();
    EXPECT_EQ(*co_await (*a)->sonuna_kadar_oku(ilk.size()), ilk);
    std::vector<Datagram> kopya;
    {
      std::lock_guard kk(*kilit);
      kopya = *kayit;
    }
    for (auto& d : kopya) tekrarlayan.send_to(asio::buffer(d), hedef);
    auto ikinci = ornek_veri(1 << 20, 2);
    auto g2 = co_await b.istemci->tek_yonlu_ac();
    EXPECT_TRUE(co_await hepsini_yaz(**g2, ikinci));
    auto a2 = co_await b.sunucu->tek_yonlu_kabul();
    EXPECT_EQ(*co_await (*a2)->sonuna_kadar_oku(ikinci.size()), ikinci);
    EXPECT_EQ(b.sunucu->uzak_adres(), u->esi.uc_nokta->yerel_adres());
  }(), 30s);
}

// The peer vanishes in the middle of a stream (no close, nothing more): the reader learns it from
// the idle time-out and the endpoint serves the next peer.
TEST(TasimaKotuGirdi, AkisOrtasindaKaybolanKarsiTarafYalnizKendiBaglantisiniBitirir) {
  auto t = kisa_tasima(500ms, 150ms);
  Calistirici c;
  auto istemci_d = std::make_shared<BozanSoket::Denetim>();
  auto u = UcCifti::kur(c.yurutucu(), TestEsiAyari{.tasima = t, .sarici = bozan({}, {}, 6, istemci_d)}, t);
  c.calistir([&]() -> awaitable<void> {
    auto ex = co_await asio::this_coro::executor;
    auto b = co_await u->bagla();
    auto g = co_await b.istemci->tek_yonlu_ac();
    auto yarim = ornek_veri(1 << 20);
    EXPECT_TRUE(co_await (*g)->yaz(yarim));
    auto a = co_await b.sunucu->tek_yonlu_kabul();
    std::vector<std::uint8_t> tampon(1 << 20);
    auto ilk = co_await (*a)->oku(tampon);
    EXPECT_TRUE(ilk && *ilk > 0);
    istemci_d->karanlik = true;
    auto sonuc = co_await (*a)->sonuna_kadar_oku(4 << 20);
    EXPECT_FALSE(sonuc);
    if (!sonuc) {
      EXPECT_TRUE(sonuc.error().mesaj.starts_with("bağlantı kapandı")) << sonuc.error().mesaj;
    }
    auto yeni = TestEsi::kur(ex, TestEsiAyari{.tasima = t});
    auto b2 = co_await yeni->baglan(u->sunucu->yerel_adres());
    EXPECT_TRUE(b2);
    EXPECT_TRUE(co_await u->sunucu->kabul());
    yeni->uc_nokta->kapat(0, "");
  }(), 20s);
}
