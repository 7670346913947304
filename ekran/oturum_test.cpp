#include <gtest/gtest.h>

#include <fstream>

#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/cerceve.hpp"
#include "ekran/kisayol.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ekran/test/oturum_duzeni.hpp"

using namespace ekran;
using namespace ekran::test;
using namespace std::chrono_literals;
using tasima::awaitable;

namespace {

// The next control message of kind M, skipping others (BitHizi and the like).
template <class M>
awaitable<M> mesaj_bekle(TestTableti& t) {
  auto m = co_await t.oku_atlayarak<M>();
  if (!m) throw std::runtime_error("mesaj gelmedi: " + m.error().mesaj);
  co_return std::move(*m);
}


}  // namespace

class OturumDongusu : public testing::TestWithParam<Tasima> {};
INSTANTIATE_TEST_SUITE_P(, OturumDongusu, testing::Values(Tasima::Bellek, Tasima::Quic), tasima_adi);

TEST_P(OturumDongusu, VideoBirdenNumaralanirAnahtarKareIstenir) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    std::vector<AlinanKare> kareler;
    for (int i = 0; i < 6; ++i) {
      auto k = co_await t.kare_al();
      EXPECT_TRUE(k) << k.error().mesaj;
      kareler.push_back(std::move(*k));
      const Mesaj alindi = mesaj::KareAlindi{kareler.back().baslik.sira};
      co_await t.gonder(alindi);
    }
    std::sort(kareler.begin(), kareler.end(), [](auto& a, auto& b) { return a.baslik.sira < b.baslik.sira; });
    for (std::uint32_t i = 0; i < kareler.size(); ++i) {
      auto& k = kareler[i];
      EXPECT_EQ(k.baslik.sira, i + 1);
      EXPECT_EQ(k.baslik.anahtar, i == 0);
      EXPECT_FALSE(k.baslik.ek);
      EXPECT_GT(k.baslik.zaman_us, 1'600'000'000'000'000u);
      // The access unit arrives whole and unframed.
      EXPECT_EQ(k.veri, sahte_paket(Kodek::H264, k.baslik.sira, k.baslik.anahtar, k.veri.size()));
    }
    const Mesaj iste = mesaj::AnahtarKareIste{};
    co_await t.gonder(iste);
    for (;;) {
      auto k = co_await t.kare_al();
      EXPECT_TRUE(k);
      if (!k || k->baslik.anahtar) break;
    }
    EXPECT_EQ(d.kayit->oku([](auto& r) { return r.anahtar_istekleri; }), 1);
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  EXPECT_TRUE(d.kayit->bekle([](auto& r) { return r.kaynak_birakildi; }));
}

TEST_P(OturumDongusu, BitHiziOnaylaraGoreDegisir) {
  OturumDuzeni d({.tasima = GetParam(), .sahte_saat = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    const std::uint32_t baslangic = 2048u * 1536 * 60 >> 14;  // 11520
    auto ilk = co_await d.olay_bekle<olay::Olcum>();
    EXPECT_EQ(ilk.kbit, baslangic);
    EXPECT_EQ(ilk.kare_sn, 0u);
    if (GetParam() == Tasima::Bellek) {
      EXPECT_EQ(ilk.rtt_ms, 1u);
    }

    // Nothing acknowledged: the source holds back after 16 packets (more than 60 ÷ 4); more than 7
    // waiting make the link congested for the controller, which lowers the rate by 15 % at the
    // first step half a second after the last change.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(co_await t.kare_al());
    d.saat.ilerlet(600ms);
    const std::uint32_t dusuk = baslangic * 85 / 100;
    auto hiz = co_await mesaj_bekle<mesaj::BitHizi>(t);
    EXPECT_EQ(hiz.kbit, dusuk);
    EXPECT_TRUE(d.kayit->bekle([&](auto& r) { return !r.bit_hizlari.empty(); }));
    EXPECT_EQ(d.kayit->oku([](auto& r) { return r.bit_hizlari.front(); }), dusuk);
    EXPECT_TRUE(d.kayit->bekle([](auto& r) { return r.tikanik_atlanan > 0; }));

    // Everything acknowledged and frames flowing: after two calm seconds the rate rises by 8 %.
    // A step that saw no frame starts the calm period over, so the clock moves on until it rises.
    // Measurements queued before the drop are skipped first.
    for (;;) {
      auto olcum = co_await d.olay_bekle<olay::Olcum>();
      if (olcum.kbit == dusuk) break;
    }
    const Mesaj hepsi = mesaj::KareAlindi{1'000'000};
    co_await t.gonder(hepsi);
    for (int i = 0; i < 2000; ++i) {
      auto olcum = co_await d.olay_bekle<olay::Olcum>();
      if (olcum.kbit != dusuk) {
        EXPECT_EQ(olcum.kbit, dusuk * 108 / 100);
        break;
      }
      d.saat.ilerlet(500ms);
    }
    auto artis = co_await mesaj_bekle<mesaj::BitHizi>(t);
    EXPECT_EQ(artis.kbit, dusuk * 108 / 100);
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(OturumDongusu, SaatSorusuYanitlanir) {
  OturumDuzeni d({.tasima = GetParam(), .sahte_saat = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    // A message only the host sends is ignored on the way.
    const Mesaj yabanci = mesaj::BitHizi{5};
    co_await t.gonder(yabanci);
    const Mesaj soru = mesaj::SaatSor{123};
    co_await t.gonder(soru);
    auto yanit = co_await mesaj_bekle<mesaj::SaatYanit>(t);
    EXPECT_EQ(yanit.tablet_us, 123u);
    EXPECT_EQ(yanit.bilgisayar_us, d.saat.unix_us());
    co_await t.ayril();
    auto koptu = co_await d.olay_bekle<olay::Koptu>();
    EXPECT_EQ(koptu.neden, "bitti");
  }());
}

TEST_P(OturumDongusu, GirdiEnjektoreUlasir) {
  OturumDuzeni d({.tasima = GetParam(), .kaynak = {.girdi_yaniti = GirdiYanitiDegeri{1, 7}}});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    const Mesaj fare = mesaj::Girdi{girdi::FareMutlak{100, 200}};
    const Mesaj kopyala = mesaj::Girdi{girdi::Kisayol{KisayolKomutu::Kopyala}};
    co_await t.gonder(fare);
    // The injector's answer goes back; a shortcut's answers do not.
    auto yanit = co_await mesaj_bekle<mesaj::GirdiYaniti>(t);
    EXPECT_EQ(yanit, (mesaj::GirdiYaniti{1, 7}));
    co_await t.gonder(kopyala);
    const Mesaj soru = mesaj::SaatSor{1};
    co_await t.gonder(soru);
    for (;;) {
      auto m = co_await t.oku();
      EXPECT_TRUE(m);
      if (!m || std::holds_alternative<mesaj::SaatYanit>(*m)) break;
      EXPECT_FALSE(std::holds_alternative<mesaj::GirdiYaniti>(*m));
    }
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  std::vector<Girdi> beklenen{girdi::FareMutlak{100, 200}};
  for (auto& tus : kisayol_olaylari(KisayolKomutu::Kopyala, false, true)) beklenen.push_back(tus);
  EXPECT_EQ(beklenen.size(), 5u);
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.girdiler; }), beklenen);
}

TEST_P(OturumDongusu, GirdiKapaliysaHicbirGirdiUygulanmaz) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  CihazAyari girdisiz;
  girdisiz.girdi = false;
  d.ayarla(tk, girdisiz);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    const Mesaj fare = mesaj::Girdi{girdi::FareGoreli{3, -4}};
    const Mesaj kisayol = mesaj::Girdi{girdi::Kisayol{KisayolKomutu::Yapistir}};
    co_await t.gonder(fare);
    co_await t.gonder(kisayol);
    const Mesaj soru = mesaj::SaatSor{1};
    co_await t.gonder(soru);
    co_await mesaj_bekle<mesaj::SaatYanit>(t);  // both were handled before the probe
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  EXPECT_TRUE(d.kayit->oku([](auto& r) { return r.girdiler.empty(); }));
}

TEST_P(OturumDongusu, PilTasarrufuHiziSinirlar) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  auto tablet = ornek_tablet_bilgisi();
  tablet.genislik = 2732, tablet.yukseklik = 2048;  // start rate 20490 at 60 Hz
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk);
    EXPECT_TRUE(co_await t.tanis(tablet));
    EXPECT_TRUE(co_await t.oku_tur<mesaj::Karar>());
    const Mesaj dusuk = mesaj::Pil{15, false};
    co_await t.gonder(dusuk);
    auto hiz = co_await mesaj_bekle<mesaj::BitHizi>(t);
    EXPECT_EQ(hiz.kbit, 8000u);
    auto pil = co_await d.olay_bekle<olay::Pil>();
    EXPECT_EQ(pil, (olay::Pil{tk.acik(), 15, false, true}));
    EXPECT_TRUE(d.kayit->bekle([](auto& r) { return !r.bit_hizlari.empty(); }));
    EXPECT_EQ(d.kayit->oku([](auto& r) { return r.bit_hizlari; }), std::vector<std::uint32_t>{8000});

    const Mesaj sarjda = mesaj::Pil{15, true};
    co_await t.gonder(sarjda);
    pil = co_await d.olay_bekle<olay::Pil>();
    EXPECT_EQ(pil, (olay::Pil{tk.acik(), 15, true, false}));
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  // Leaving the saving state restores only the ceiling: no new rate was sent.
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.bit_hizlari; }), std::vector<std::uint32_t>{8000});
}

TEST_P(OturumDongusu, PanoIkiYonde) {
  for (bool pano_acik : {true, false}) {
    OturumDuzeni d({.tasima = GetParam()});
    auto tk = kimlik_uret();
    d.tani(tk);
    CihazAyari ayar;
    ayar.pano = pano_acik;
    d.ayarla(tk, ayar);
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await d.kabul_edilmis(tk);
      const Mesaj gelen = mesaj::Pano{pano::Metin{"tabletten"}};
      co_await t.gonder(gelen);

      // From the host: an item too big for one frame is dropped, the next one goes.
      std::vector<std::uint8_t> dev(CERCEVE_SINIRI, 0x89);
      EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::Pano{pano::Gorsel{std::move(dev)}}));
      EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::Pano{pano::Metin{"bilgisayardan"}}));
      // And a file for another device is not this session's.
      AcikAnahtar baska{};
      EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{"/etc/hostname", baska}));
      const Mesaj soru = mesaj::SaatSor{9};
      co_await t.gonder(soru);

      std::vector<std::string> metinler;
      for (;;) {
        auto m = co_await t.oku();
        EXPECT_TRUE(m);
        if (!m || std::holds_alternative<mesaj::SaatYanit>(*m)) break;
        if (auto* p = std::get_if<mesaj::Pano>(&*m)) metinler.push_back(std::get<pano::Metin>(p->oge).metin);
      }
      // The broadcast may be handled after the probe: wait a little for it when it is due.
      if (pano_acik && metinler.empty()) {
        auto p = co_await t.oku_atlayarak<mesaj::Pano>();
        if (p) metinler.push_back(std::get<pano::Metin>(p->oge).metin);
      }
      EXPECT_EQ(metinler, pano_acik ? std::vector<std::string>{"bilgisayardan"} : std::vector<std::string>{});

      co_await t.ayril();
      auto v = co_await d.koptuya_kadar();
      std::vector<OturumOlayi> panolar;
      for (auto& o : v)
        if (std::holds_alternative<olay::Pano>(o)) panolar.push_back(o);
      if (pano_acik) {
        EXPECT_EQ(panolar, std::vector<OturumOlayi>{olay::Pano{pano::Metin{"tabletten"}}});
      } else {
        EXPECT_TRUE(panolar.empty());
      }
      EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "bitti");
    }());
  }
}

TEST_P(OturumDongusu, OturumunSonlari) {
  enum class Son { Ayril, AkisBitti, DevCerceve, CozulemezCerceve, BaglantiKoptu, KaynakHatasi, EnjektorIstisnasi };
  for (auto son : {Son::Ayril, Son::AkisBitti, Son::DevCerceve, Son::CozulemezCerceve, Son::BaglantiKoptu,
                   Son::KaynakHatasi, Son::EnjektorIstisnasi}) {
    DuzenAyari ayar{.tasima = GetParam()};
    if (son == Son::EnjektorIstisnasi) ayar.kaynak.girdi_istisnasi = "enjektör çöktü";
    OturumDuzeni d(ayar);
    auto tk = kimlik_uret();
    d.tani(tk);
    testing::internal::CaptureStderr();
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await d.kabul_edilmis(tk);
      const Mesaj fare = mesaj::Girdi{girdi::FareMutlak{1, 1}};
      std::vector<std::uint8_t> dev{0x00, 0x10, 0x00, 0x01}, cozulemez{0, 0, 0, 2, 0x0B, 9};  // Girdi tag 9
      switch (son) {
        case Son::Ayril: co_await t.ayril(); break;
        case Son::AkisBitti: co_await t.kontrol_bitir(); break;
        case Son::DevCerceve: co_await t.ham_gonder(dev); break;
        case Son::CozulemezCerceve: co_await t.ham_gonder(cozulemez); break;
        case Son::BaglantiKoptu: t.baglanti()->kapat(7, "tablet gitti"); break;
        case Son::KaynakHatasi: d.kayit->hata_ver("ekran karesi alınamadı: erişim kaybedildi"); break;
        case Son::EnjektorIstisnasi: co_await t.gonder(fare); break;
      }
      auto koptu = co_await d.olay_bekle<olay::Koptu>();
      EXPECT_EQ(koptu.acik, tk.acik());
      switch (son) {
        case Son::Ayril:
        case Son::AkisBitti:
        case Son::DevCerceve:
        case Son::CozulemezCerceve: EXPECT_EQ(koptu.neden, "bitti"); break;
        case Son::BaglantiKoptu:
          // Either the message stream's end or the loss of the connection is seen first.
          EXPECT_TRUE(koptu.neden == "bitti" || koptu.neden.starts_with("bağlantı koptu: ")) << koptu.neden;
          break;
        case Son::KaynakHatasi: EXPECT_EQ(koptu.neden, "ekran karesi alınamadı: erişim kaybedildi"); break;
        case Son::EnjektorIstisnasi: EXPECT_EQ(koptu.neden, "enjektör çöktü"); break;
      }
      if (son != Son::BaglantiKoptu) {
        auto k = co_await t.baglanti()->kapanis();
        EXPECT_EQ(k.neden, "bitti");
        EXPECT_TRUE(k.uzaktan);
      }
    }());
    // The log says why a session that ends as "bitti" got a frame wrong; nothing for the others.
    auto satirlar = testing::internal::GetCapturedStderr();
    std::string beklenen;
    if (son == Son::DevCerceve) beklenen = "oturum bitti: çerçeve çok büyük (1048577 bayt)\n";
    if (son == Son::CozulemezCerceve) beklenen = "oturum bitti: mesaj çözülemedi: tür sırası aralık dışında\n";
    EXPECT_EQ(satirlar, beklenen) << static_cast<int>(son);
    EXPECT_EQ(d.sunucu->aktif.load(), 0u);
    EXPECT_TRUE(d.sunucu->ortam.baglantilar->ile([](auto& v) { return v.empty(); }));
    EXPECT_TRUE(d.kayit->bekle([](auto& r) { return r.kaynak_birakildi; }));
  }
}

// ---- A lossy network ----

namespace {

// What the tablet saw while it kept reading video in the background.
struct KayipliGozlem {
  std::mutex kilit;
  std::uint32_t en_yuksek = 0;
  std::uint32_t kare = 0;
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::uint32_t>> hizlar;  // BitHizi as it came
  std::vector<std::string> panolar;  // Pano items from the host
};

// Both readers end with the connection; `bitti` closes when they have.
awaitable<void> video_okuyucu(tasima::BaglantiPtr baglanti, std::shared_ptr<KayipliGozlem> g,
                              [[maybe_unused]] ortak::Gonderici<int> bitti) {
  for (;;) {
    auto k = co_await kare_al(*baglanti);
    if (!k) co_return;
    std::lock_guard kilit(g->kilit);
    g->en_yuksek = std::max(g->en_yuksek, k->baslik.sira);
    ++g->kare;
  }
}

awaitable<void> kontrol_okuyucu(TestTableti& t, std::shared_ptr<KayipliGozlem> g,
                                [[maybe_unused]] ortak::Gonderici<int> bitti) {
  for (;;) {
    auto m = co_await t.oku();
    if (!m) co_return;
    std::lock_guard kilit(g->kilit);
    if (auto* h = std::get_if<mesaj::BitHizi>(&*m)) g->hizlar.emplace_back(std::chrono::steady_clock::now(), h->kbit);
    if (auto* p = std::get_if<mesaj::Pano>(&*m)) g->panolar.push_back(std::get<pano::Metin>(p->oge).metin);
  }
}

}  // namespace

TEST(OturumKayipliAg, YayinSurerHizDuserGirdiVePanoUlasir) {
  // 5 % loss both ways, 30 ms more on the host's side, up to 8 ms of jitter that reorders datagrams.
  tasima::test::Bozma giden{.kayip = 0.05, .gecikme = 30ms, .sarsinti = 8ms};
  tasima::test::Bozma gelen{.kayip = 0.05};
  auto denetim = std::make_shared<tasima::test::BozanSoket::Denetim>();
  OturumDuzeni d({.tasima = Tasima::Quic, .sunucu_sarici = tasima::test::bozan(giden, gelen, 4711, denetim)});
  auto tk = kimlik_uret();
  d.tani(tk);
  auto g = std::make_shared<KayipliGozlem>();
  constexpr int GIRDI = 40;
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    auto ex = co_await asio::this_coro::executor;
    auto [bitti_g, bitti_a] = ortak::kanal<int>(std::nullopt);
    asio::co_spawn(ex, video_okuyucu(t.baglanti(), g, bitti_g), asio::detached);
    asio::co_spawn(ex, kontrol_okuyucu(t, g, std::move(bitti_g)), asio::detached);
    asio::steady_timer zamanlayici(ex);
    // Three seconds of acknowledgements, input and clipboard items, one every 50 ms.
    for (int i = 0; i < 60; ++i) {
      std::uint32_t en_yuksek;
      {
        std::lock_guard kilit(g->kilit);
        en_yuksek = g->en_yuksek;
      }
      // Acknowledged every 100 ms: with the delay, more than 7 packets are often unacknowledged.
      if (i % 2 == 0) {
        const Mesaj alindi = mesaj::KareAlindi{en_yuksek};
        co_await t.gonder(alindi);
      }
      if (i < GIRDI) {
        const Mesaj girdi = mesaj::Girdi{girdi::FareMutlak{static_cast<std::uint16_t>(i), 0}};
        co_await t.gonder(girdi);
      }
      if (i % 10 == 0) {
        const Mesaj pano = mesaj::Pano{pano::Metin{"tablet " + std::to_string(i)}};
        co_await t.gonder(pano);
        d.sunucu->ortam.yayin.gonder(host_mesaji::Pano{pano::Metin{"bilgisayar " + std::to_string(i)}});
      }
      zamanlayici.expires_after(50ms);
      co_await zamanlayici.async_wait(asio::use_awaitable);
    }
    co_await t.ayril();
    auto v = co_await d.koptuya_kadar();
    std::vector<std::string> panolar;
    for (auto& o : v)
      if (auto* p = std::get_if<olay::Pano>(&o)) panolar.push_back(std::get<pano::Metin>(p->oge).metin);
    EXPECT_EQ(panolar, (std::vector<std::string>{"tablet 0", "tablet 10", "tablet 20", "tablet 30", "tablet 40",
                                                 "tablet 50"}));
    EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "bitti");
    co_await bitti_a.al();  // the readers are done with `t`
  }());

  // Every input event arrived, in order.
  auto girdiler = d.kayit->oku([](auto& r) { return r.girdiler; });
  ASSERT_EQ(girdiler.size(), std::size_t{GIRDI});
  for (int i = 0; i < GIRDI; ++i) EXPECT_EQ(girdiler[i], Girdi(girdi::FareMutlak{static_cast<std::uint16_t>(i), 0}));

  std::lock_guard kilit(g->kilit);
  // Video kept coming: about 60 frames a second for three seconds, minus what congestion held back.
  EXPECT_GT(g->kare, 30u);
  // The controller lowered the rate in steps of 15 %, or raised it by 8 %. (When the steps were
  // taken is the controller's own test; arrival times here jitter with the retransmissions.)
  ASSERT_FALSE(g->hizlar.empty());
  std::uint32_t onceki = 2048u * 1536 * 60 >> 14;
  bool dustu = false;
  for (auto& [zaman, kbit] : g->hizlar) {
    bool dusus = kbit == std::max(onceki * 85 / 100, 2000u);
    EXPECT_TRUE(dusus || kbit == onceki * 108 / 100) << onceki << " → " << kbit;
    dustu = dustu || dusus;
    onceki = kbit;
  }
  EXPECT_TRUE(dustu);
  std::string hizlar;
  for (auto& [_, kbit] : g->hizlar) hizlar += " " + std::to_string(kbit);
  RecordProperty("hizlar", hizlar);
  EXPECT_EQ(g->panolar, (std::vector<std::string>{"bilgisayar 0", "bilgisayar 10", "bilgisayar 20", "bilgisayar 30",
                                                  "bilgisayar 40", "bilgisayar 50"}));
  EXPECT_GT(denetim->giden_datagram.load(), 0u);
}

// ---- Video the transport does not take ----

namespace {

// A send half that never finishes a write: its bytes stay pending until the connection ends.
class TikaliGonder final : public tasima::GonderAkisi {
 public:
  explicit TikaliGonder(tasima::BaglantiPtr b) : b_(std::move(b)) {}
  awaitable<ortak::Sonuc<>> yaz(std::span<const std::uint8_t>) override {
    co_await b_->kapanis();
    co_return ortak::hata("bağlantı kapandı");
  }
  awaitable<ortak::Sonuc<>> bitir() override { co_return ortak::Sonuc<>{}; }
  void sifirla(std::uint64_t) override {}
  std::int64_t kimlik() const override { return 3; }

 private:
  tasima::BaglantiPtr b_;
};

// The host's connections with video streams that never drain; everything else passes through.
class TikaliVideoBaglanti final : public tasima::Baglanti {
 public:
  explicit TikaliVideoBaglanti(tasima::BaglantiPtr ic) : ic_(std::move(ic)) {}
  awaitable<ortak::Sonuc<tasima::CiftYonluAkis>> cift_yonlu_ac() override { return ic_->cift_yonlu_ac(); }
  awaitable<ortak::Sonuc<tasima::CiftYonluAkis>> cift_yonlu_kabul() override { return ic_->cift_yonlu_kabul(); }
  awaitable<ortak::Sonuc<std::unique_ptr<tasima::GonderAkisi>>> tek_yonlu_ac() override {
    ++acilan;
    co_return std::make_unique<TikaliGonder>(ic_);
  }
  awaitable<ortak::Sonuc<std::unique_ptr<tasima::AlAkisi>>> tek_yonlu_kabul() override {
    return ic_->tek_yonlu_kabul();
  }
  void kapat(std::uint64_t kod, std::string_view neden) override { ic_->kapat(kod, neden); }
  awaitable<tasima::KapanisBilgisi> kapanis() override { return ic_->kapanis(); }
  asio::ip::udp::endpoint uzak_adres() const override { return ic_->uzak_adres(); }
  std::array<std::uint8_t, 32> kanal_bagi() const override { return ic_->kanal_bagi(); }
  std::uint32_t rtt_ms() const override { return ic_->rtt_ms(); }
  void korunsun() override { ic_->korunsun(); }
  void kabul_edildi() override { ic_->kabul_edildi(); }
  std::atomic<int> acilan = 0;

 private:
  tasima::BaglantiPtr ic_;
};

class TikaliVideoUcu final : public tasima::UcNokta {
 public:
  explicit TikaliVideoUcu(tasima::UcNoktaPtr ic) : ic_(std::move(ic)) {}
  awaitable<tasima::BaglantiPtr> kabul() override {
    auto b = co_await ic_->kabul();
    if (!b) co_return nullptr;
    son = std::make_shared<TikaliVideoBaglanti>(std::move(b));
    co_return son;
  }
  awaitable<ortak::Sonuc<tasima::BaglantiPtr>> baglan(asio::ip::udp::endpoint a) override { return ic_->baglan(a); }
  void kapat(std::uint64_t kod, std::string_view neden) override { ic_->kapat(kod, neden); }
  asio::ip::udp::endpoint yerel_adres() const override { return ic_->yerel_adres(); }
  std::shared_ptr<TikaliVideoBaglanti> son;

 private:
  tasima::UcNoktaPtr ic_;
};

}  // namespace

TEST(OturumBekleyenVideo, SinirAsilincaPaketDuserKaynakBekler) {
  std::shared_ptr<TikaliVideoUcu> tikali;
  // 3 MB packets: three fit under the bound of pending bytes, the fourth does not.
  DuzenAyari a{.kaynak = {.paket_boyu = 3'000'000},
               .uc_sarici = [&](tasima::UcNoktaPtr ic) {
                 tikali = std::make_shared<TikaliVideoUcu>(std::move(ic));
                 return tikali;
               }};
  // The loop's measuring tick sets the congestion flag anew from the peer's backlog: so rare here
  // that a dropped packet's flag stays until the source has seen it, however slow the machine.
  a.sureler.olcum = std::chrono::seconds(30);
  OturumDuzeni d(std::move(a));
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    // The tablet acknowledges far ahead: the peer's backlog never holds the source back.
    const Mesaj alindi = mesaj::KareAlindi{1'000'000};
    co_await t.gonder(alindi);
    // Only the bound can make the source hold back new frames now.
    EXPECT_TRUE(d.kayit->bekle([](auto& r) { return r.tikanik_atlanan > 0 && r.uretilen >= 4; }));
    EXPECT_EQ(tikali->son->acilan.load(), 3);
    co_await t.ayril();
    auto koptu = co_await d.olay_bekle<olay::Koptu>();
    EXPECT_EQ(koptu.neden, "bitti");
  }());
}
