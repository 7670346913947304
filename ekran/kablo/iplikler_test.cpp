// The bodies of the link's threads and its watchman, each alone, against scripted streams.
#include "ekran/kablo/iplikler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "ekran/kablo/test/sahte_akis.hpp"
#include "ekran/kablo/test/sayan_uc_nokta.hpp"

using namespace ekran::kablo;
using namespace ekran::kablo::test;
using namespace std::chrono_literals;
using Baytlar = std::vector<std::uint8_t>;

namespace {

// Whether the signal holds a release (takes it).
bool birakildi(ortak::Isaret& isaret) {
  asio::io_context ctx;
  bool sonuc = false;
  asio::co_spawn(ctx, [&]() -> asio::awaitable<void> { sonuc = co_await isaret.bekle(0ms); }, asio::detached);
  ctx.run();
  return sonuc;
}

Baytlar birlestir(std::initializer_list<Baytlar> parcalar) {
  Baytlar v;
  for (auto& p : parcalar) {
    auto c = cerceve(p);
    v.insert(v.end(), c.begin(), c.end());
  }
  return v;
}

struct YaziciDuzeni {
  std::shared_ptr<YazmaKaydi> kayit = std::make_shared<YazmaKaydi>();
  ortak::IsaretPtr son = std::make_shared<ortak::Isaret>();
  std::shared_ptr<std::atomic<int>> okuma_durdu = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<HatDurumu> durum = std::make_shared<HatDurumu>([o = okuma_durdu] { ++*o; });
  std::optional<ortak::Gonderici<Datagram>> giden;
  std::thread iplik;

  YaziciDuzeni() {
    auto [g, a] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
    giden.emplace(std::move(g));
    iplik = std::thread([a = std::move(a), y = kayitli_yazici(kayit), s = son, d = durum]() mutable {
      kablo_yazici(std::move(a), std::move(y), std::move(s), std::move(d));
    });
  }
  ~YaziciDuzeni() {
    giden.reset();
    kayit->birak();
    if (iplik.joinable()) iplik.join();
  }
  void gonder(Baytlar d) { ASSERT_TRUE(giden->gonder_dene(std::move(d))); }
  // Holds the writer inside its first write to the stream.
  void ilk_yazimda_tut() {
    kayit->tut = true;
    gonder({0xA0});
    ASSERT_TRUE(kayit->iceride_bekle());
  }
  bool bosaltma_bekle(std::size_t n) {
    std::unique_lock k(kayit->kilit);
    return kayit->degisti.wait_for(k, 10s, [&] { return kayit->bosaltmalar >= n; });
  }
};

}  // namespace

TEST(KabloIplik, YaziciKuyruktakileriTekBosaltmaylaYazar) {
  YaziciDuzeni d;
  d.ilk_yazimda_tut();
  // Three wait in the queue when the writer comes back for more.
  d.gonder({0xB1});
  d.gonder({});
  d.gonder({0xB3, 0xB3});
  d.kayit->birak();
  ASSERT_TRUE(d.bosaltma_bekle(2));
  std::lock_guard k(d.kayit->kilit);
  ASSERT_EQ(d.kayit->yazimlar.size(), 2u);
  EXPECT_EQ(d.kayit->yazimlar[0], birlestir({{0xA0}}));
  EXPECT_EQ(d.kayit->yazimlar[1], birlestir({{0xB1}, {}, {0xB3, 0xB3}}));
  EXPECT_EQ(d.kayit->bosaltmalar, 2u);
}

TEST(KabloIplik, SoketGidinceKuyruktakilerYazilirSinyalBirakilmaz) {
  YaziciDuzeni d;
  d.ilk_yazimda_tut();
  d.gonder({0xB1});
  d.gonder({0xB2});
  // The socket is gone with two datagrams still queued: the program ends the link.
  d.durum->durdur();
  d.giden.reset();
  // The reading goes on while the writer still has something to write…
  EXPECT_EQ(d.okuma_durdu->load(), 0);
  d.kayit->birak();
  d.iplik.join();
  EXPECT_EQ(d.kayit->hepsi(), birlestir({{0xA0}, {0xB1}, {0xB2}}));
  EXPECT_EQ(d.kayit->bosaltmalar, 2u);
  EXPECT_FALSE(birakildi(*d.son));
  // … and stops once it is all out.
  EXPECT_EQ(d.okuma_durdu->load(), 1);
}

TEST(KabloIplik, YaziciOnceBittiyseOkumaHemenDurur) {
  YaziciDuzeni d;
  d.kayit->hata_yazimi = 0;
  d.gonder({0x01});
  d.iplik.join();
  EXPECT_EQ(d.okuma_durdu->load(), 0);  // the stream's end, not the program's
  d.durum->durdur();
  EXPECT_EQ(d.okuma_durdu->load(), 1);
  EXPECT_TRUE(d.durum->durduruldu());
}

TEST(KabloIplik, YazmaHatasiSinyalVerirKuyrukKapanir) {
  struct Satir {
    const char* ad;
    std::optional<std::size_t> hata_yazimi;
    std::size_t boy;
  };
  const Satir tablo[] = {
      {"akış yazmayı reddeder", 0, 10},
      {"65535 bayttan büyük datagram", std::nullopt, 65536},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.ad);
    YaziciDuzeni d;
    d.kayit->hata_yazimi = s.hata_yazimi;
    d.gonder(Baytlar(s.boy, 0x11));
    d.iplik.join();
    EXPECT_TRUE(birakildi(*d.son));
    EXPECT_TRUE(d.kayit->hepsi().empty());
    // From now on the socket's sends fail.
    EXPECT_EQ(d.giden->gonder_dene(Baytlar{1}).error(), ortak::KanalHatasi::Kapali);
  }
}

TEST(KabloIplik, OkuyucuCerceveleriSiraylaVerirSondaSinyalVerir) {
  auto s = std::make_shared<OkumaSenaryosu>();
  s->ekle(birlestir({{}, {1, 2}, Baytlar(15000, 7)}));
  auto [g, a] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
  auto son = std::make_shared<ortak::Isaret>();
  std::thread t([o = senaryo_okuyucu(s), g = std::move(g), son]() mutable {
    kablo_okuyucu(std::move(o), std::move(g), son);
  });
  t.join();
  // A zero-length frame is an empty datagram; the channel closes after the last one.
  EXPECT_EQ(*a.al_dene(), Baytlar{});
  EXPECT_EQ(*a.al_dene(), (Baytlar{1, 2}));
  EXPECT_EQ(*a.al_dene(), Baytlar(15000, 7));
  EXPECT_EQ(a.al_dene().error(), ortak::KanalHatasi::Kapali);
  EXPECT_TRUE(birakildi(*son));
}

TEST(KabloIplik, DoluGelenAkisiOkumayiDurdurur) {
  auto s = std::make_shared<OkumaSenaryosu>();
  s->son = false;
  // One frame per read, more than the channel holds.
  for (int i = 0; i < 300; ++i) s->ekle(cerceve(Baytlar{static_cast<std::uint8_t>(i)}));
  auto [g, a] = ortak::kanal<Datagram>(KABLO_KANAL_KAPASITESI);
  auto son = std::make_shared<ortak::Isaret>();
  std::thread t([o = senaryo_okuyucu(s), g = std::move(g), son]() mutable {
    kablo_okuyucu(std::move(o), std::move(g), son);
  });
  // 256 queued and the 257th in hand: the stream is not read again…
  ASSERT_TRUE(s->okumalari_bekle(257));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s->okumalar(), 257u);
  // … until the endpoint takes one.
  EXPECT_EQ(*a.al_dene(), Baytlar{0});
  ASSERT_TRUE(s->okumalari_bekle(258));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s->okumalar(), 258u);
  // The socket goes: the reader drops what it holds and ends with the signal.
  { auto giden_alici = std::move(a); }
  t.join();
  EXPECT_TRUE(birakildi(*son));
}

TEST(KabloIplik, BekciBirKezKapatirKapandiyiIsaretler) {
  for (bool durduruldu : {false, true}) {
    SCOPED_TRACE(durduruldu);
    asio::io_context ctx;
    auto son = std::make_shared<ortak::Isaret>();
    auto durum = std::make_shared<HatDurumu>([] {});
    auto uc = std::make_shared<SayanUcNokta>();
    if (durduruldu) durum->durdur();
    asio::co_spawn(ctx, kablo_bekcisi(son, durum, uc), asio::detached);
    // Both threads fail.
    son->bildir();
    son->bildir();
    ctx.run();
    EXPECT_EQ(uc->kapanislar(), (std::vector<std::pair<std::uint64_t, std::string>>{{0, "kablo koptu"}}));
    // An end the program caused itself is not the stream's end.
    EXPECT_EQ(durum->kapandi(), !durduruldu);
    EXPECT_EQ(uc.use_count(), 1);
  }
}
