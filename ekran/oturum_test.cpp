#include <gtest/gtest.h>

#include <fstream>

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

// A known tablet past the handshake; the acceptance and Baglandi are read.
awaitable<TestTableti> kabul_edilmis(OturumDuzeni& d, const Kimlik& tk) {
  auto t = co_await d.tablet_bagla(tk);
  auto m = co_await t.tanis();
  if (!m) throw std::runtime_error(m.error().mesaj);
  auto karar = co_await t.oku_tur<mesaj::Karar>();
  if (!karar || !karar->kabul) throw std::runtime_error("kabul edilmedi");
  co_await d.olay_bekle<olay::Baglandi>();
  co_return t;
}

// The next control message of kind M, skipping others (BitHizi and the like).
template <class M>
awaitable<M> mesaj_bekle(TestTableti& t) {
  for (;;) {
    auto m = co_await t.oku();
    if (!m) throw std::runtime_error("mesaj gelmedi: " + m.error().mesaj);
    if (auto* x = std::get_if<M>(&*m)) co_return *x;
  }
}

// The loop subscribes to the host's broadcast right after Baglandi.
awaitable<void> yayina_abone(OturumDuzeni& d) {
  asio::steady_timer zamanlayici(co_await asio::this_coro::executor);
  for (int i = 0; i < 1000 && d.sunucu->ortam.yayin.alici_sayisi() == 0; ++i) {
    zamanlayici.expires_after(1ms);
    co_await zamanlayici.async_wait(asio::use_awaitable);
  }
}

awaitable<void> ayril(TestTableti& t) {
  const Mesaj m = mesaj::Ayril{};
  co_await t.gonder(m);
}

}  // namespace

TEST(OturumDongusu, VideoBirdenNumaralanirAnahtarKareIstenir) {
  OturumDuzeni d;
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await kabul_edilmis(d, tk);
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
    co_await ayril(t);
    co_await d.olay_bekle<olay::Koptu>();
  }());
  EXPECT_TRUE(d.kayit->bekle([](auto& r) { return r.kaynak_birakildi; }));
}

TEST(OturumDongusu, BitHiziOnaylaraGoreDegisir) {
  OturumDuzeni d({.sahte_saat = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await kabul_edilmis(d, tk);
    const std::uint32_t baslangic = 2048u * 1536 * 60 >> 14;  // 11520
    auto ilk = co_await d.olay_bekle<olay::Olcum>();
    EXPECT_EQ(ilk.kbit, baslangic);
    EXPECT_EQ(ilk.kare_sn, 0u);
    EXPECT_EQ(ilk.rtt_ms, 1u);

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
    for (int i = 0; i < 200; ++i) {
      auto olcum = co_await d.olay_bekle<olay::Olcum>();
      if (olcum.kbit != dusuk) {
        EXPECT_EQ(olcum.kbit, dusuk * 108 / 100);
        break;
      }
      d.saat.ilerlet(500ms);
    }
    auto artis = co_await mesaj_bekle<mesaj::BitHizi>(t);
    EXPECT_EQ(artis.kbit, dusuk * 108 / 100);
    co_await ayril(t);
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST(OturumDongusu, SaatSorusuYanitlanir) {
  OturumDuzeni d({.sahte_saat = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await kabul_edilmis(d, tk);
    // A message only the host sends is ignored on the way.
    const Mesaj yabanci = mesaj::BitHizi{5};
    co_await t.gonder(yabanci);
    const Mesaj soru = mesaj::SaatSor{123};
    co_await t.gonder(soru);
    auto yanit = co_await mesaj_bekle<mesaj::SaatYanit>(t);
    EXPECT_EQ(yanit.tablet_us, 123u);
    EXPECT_EQ(yanit.bilgisayar_us, d.saat.unix_us());
    co_await ayril(t);
    auto koptu = co_await d.olay_bekle<olay::Koptu>();
    EXPECT_EQ(koptu.neden, "bitti");
  }());
}

TEST(OturumDongusu, GirdiEnjektoreUlasir) {
  OturumDuzeni d({.kaynak = {.girdi_yaniti = GirdiYanitiDegeri{1, 7}}});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await kabul_edilmis(d, tk);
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
    co_await ayril(t);
    co_await d.olay_bekle<olay::Koptu>();
  }());
  std::vector<Girdi> beklenen{girdi::FareMutlak{100, 200}};
  for (auto& tus : kisayol_olaylari(KisayolKomutu::Kopyala, false, true)) beklenen.push_back(tus);
  EXPECT_EQ(beklenen.size(), 5u);
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.girdiler; }), beklenen);
}

TEST(OturumDongusu, GirdiKapaliysaHicbirGirdiUygulanmaz) {
  OturumDuzeni d;
  auto tk = kimlik_uret();
  d.tani(tk);
  d.taninanlar->ile([&](TaninanDeposu& dp) {
    CihazAyari a;
    a.girdi = false;
    return dp.ayar_yaz(tk.acik(), a);
  });
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await kabul_edilmis(d, tk);
    const Mesaj fare = mesaj::Girdi{girdi::FareGoreli{3, -4}};
    const Mesaj kisayol = mesaj::Girdi{girdi::Kisayol{KisayolKomutu::Yapistir}};
    co_await t.gonder(fare);
    co_await t.gonder(kisayol);
    const Mesaj soru = mesaj::SaatSor{1};
    co_await t.gonder(soru);
    co_await mesaj_bekle<mesaj::SaatYanit>(t);  // both were handled before the probe
    co_await ayril(t);
    co_await d.olay_bekle<olay::Koptu>();
  }());
  EXPECT_TRUE(d.kayit->oku([](auto& r) { return r.girdiler.empty(); }));
}

TEST(OturumDongusu, PilTasarrufuHiziSinirlar) {
  OturumDuzeni d;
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
    co_await ayril(t);
    co_await d.olay_bekle<olay::Koptu>();
  }());
  // Leaving the saving state restores only the ceiling: no new rate was sent.
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.bit_hizlari; }), std::vector<std::uint32_t>{8000});
}

TEST(OturumDongusu, PanoIkiYonde) {
  for (bool pano_acik : {true, false}) {
    OturumDuzeni d;
    auto tk = kimlik_uret();
    d.tani(tk);
    if (!pano_acik)
      d.taninanlar->ile([&](TaninanDeposu& dp) {
        CihazAyari a;
        a.pano = false;
        return dp.ayar_yaz(tk.acik(), a);
      });
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await kabul_edilmis(d, tk);
      const Mesaj gelen = mesaj::Pano{pano::Metin{"tabletten"}};
      co_await t.gonder(gelen);

      // From the host, once the loop listens: an item too big for one frame is dropped, the next one goes.
      co_await yayina_abone(d);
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
      if (pano_acik && metinler.empty()) metinler.push_back(std::get<pano::Metin>(
          std::get<mesaj::Pano>(*(co_await t.oku())).oge).metin);
      EXPECT_EQ(metinler, pano_acik ? std::vector<std::string>{"bilgisayardan"} : std::vector<std::string>{});

      co_await ayril(t);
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

TEST(OturumDongusu, OturumunSonlari) {
  enum class Son { Ayril, AkisBitti, BaglantiKoptu, KaynakHatasi, EnjektorIstisnasi };
  for (auto son : {Son::Ayril, Son::AkisBitti, Son::BaglantiKoptu, Son::KaynakHatasi, Son::EnjektorIstisnasi}) {
    DuzenAyari ayar;
    if (son == Son::EnjektorIstisnasi) ayar.kaynak.girdi_istisnasi = "enjektör çöktü";
    OturumDuzeni d(ayar);
    auto tk = kimlik_uret();
    d.tani(tk);
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await kabul_edilmis(d, tk);
      const Mesaj fare = mesaj::Girdi{girdi::FareMutlak{1, 1}};
      switch (son) {
        case Son::Ayril: co_await ayril(t); break;
        case Son::AkisBitti: co_await t.kontrol_bitir(); break;
        case Son::BaglantiKoptu: t.baglanti()->kapat(7, "tablet gitti"); break;
        case Son::KaynakHatasi: d.kayit->hata_ver("ekran karesi alınamadı: erişim kaybedildi"); break;
        case Son::EnjektorIstisnasi: co_await t.gonder(fare); break;
      }
      auto koptu = co_await d.olay_bekle<olay::Koptu>();
      EXPECT_EQ(koptu.acik, tk.acik());
      switch (son) {
        case Son::Ayril:
        case Son::AkisBitti: EXPECT_EQ(koptu.neden, "bitti"); break;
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
    EXPECT_EQ(d.sunucu->aktif.load(), 0u);
    EXPECT_TRUE(d.sunucu->ortam.baglantilar->ile([](auto& v) { return v.empty(); }));
    EXPECT_TRUE(d.kayit->oku([](auto& r) { return r.kaynak_birakildi; }));
  }
}
