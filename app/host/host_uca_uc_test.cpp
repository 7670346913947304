// The whole host over real QUIC on loopback, with the session core's test tablet as the peer and
// the scripted frame source.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <filesystem>
#include <sstream>

#include "app/host/host.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "app/host/test/yerel_saat.hpp"
#include "ekran-win/kaynak_fabrikasi.hpp"
#include "ekran-win/test/x_pano_istemcisi.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/test/tablet.hpp"
#include "ortak/onaltilik.hpp"

using namespace app;
using app::test::bekle;
using app::test::buyuk_harf;
using app::test::HostDuzeni;
namespace ch = std::chrono;
namespace fs = std::filesystem;
namespace mesaj = ekran::mesaj;
namespace pano = ekran::pano;

namespace {

class HostUcaUc : public test::YerelSaat {
 protected:
  void SetUp() override {
    test::YerelSaat::SetUp();
    ASSERT_TRUE(d.oturumlarla_baslat(kaynak_fabrikasi(), [this](HostAyari& a) { host_ayari(a); }));
    port = d.host->kesif.ile([](KesifYuvasi& k) { return k.quic_portu; });

    // The peer opens a stream for every video packet; ngtcp2 0.12 never hands that credit back.
    auto tasima = ekran::tasima::tasima_ayari();
    tasima->tek_yonlu_akis = 1'000'000;
    auto e = ekran::tasima::test::TestEsi::kur(d.havuz.get_executor(), {.tasima = tasima});
    ASSERT_TRUE(e);
    esi = std::move(*e);
  }
  void TearDown() override {
    if (esi.uc_nokta) esi.uc_nokta->kapat(0, "bitti");
    esi.uc_nokta.reset();
    test::YerelSaat::TearDown();
  }

  // Changes the host's settings before it is built.
  virtual void host_ayari(HostAyari&) {}
  // The sessions' frame sources: the scripted one unless a fixture captures a display.
  virtual std::shared_ptr<ekran::KaynakFabrikasi> kaynak_fabrikasi() { return fabrika; }

  template <class T>
  T calistir(ekran::tasima::awaitable<T> is) {
    return d.calistir(std::move(is));
  }

  ekran::test::TestTableti bagla(const ekran::Kimlik& kimlik, std::string ad = "Test iPad") {
    auto b = calistir(esi.baglan({asio::ip::make_address("127.0.0.1"), port}));
    if (!b) throw std::runtime_error(b.error().mesaj);
    return ekran::test::TestTableti(*b, kimlik, std::move(ad));
  }

  // The handshake of a known device up to the host's decision.
  mesaj::Karar tanis(ekran::test::TestTableti& t) {
    auto m = calistir(t.tanis());
    if (!m) throw std::runtime_error(m.error().mesaj);
    auto karar = calistir(t.oku_tur<mesaj::Karar>());
    if (!karar) throw std::runtime_error(karar.error().mesaj);
    return *karar;
  }

  void tani(const ekran::Kimlik& k, std::string ad = "Test iPad") {
    d.host->taninanlar->ile([&](ekran::TaninanDeposu& t) { ASSERT_TRUE(t.ekle(std::move(ad), k.acik())); });
  }

  bool bagli_mi(const ekran::Kimlik& k) {
    auto metin = ortak::onaltilik_yaz(k.acik());
    return d.host->baglilar.ile([&](auto& b) {
      return std::any_of(b.begin(), b.end(), [&](auto& s) { return s.acik == metin; });
    });
  }

  // The settings the frame-source factory was given for the last session.
  std::optional<ekran::CihazAyari> son_cihaz_ayari() {
    return fabrika->kayit()->oku([](auto& k) { return k.cihaz; });
  }
  int olusturma() { return fabrika->kayit()->oku([](auto& k) { return k.olusturma; }); }

  // Ends the tablet's session from the host and waits until the host has seen the end.
  ekran::tasima::KapanisBilgisi kes(ekran::test::TestTableti& t, std::optional<std::string> acik) {
    d.host->baglantiyi_kes(acik);
    auto kapanis = calistir(t.baglanti()->kapanis());
    EXPECT_TRUE(bekle([&] { return d.host->baglilar.ile([](auto& b) { return b.empty(); }); }));
    return kapanis;
  }

  HostDuzeni d;
  std::shared_ptr<ekran::test::SahteFabrika> fabrika = std::make_shared<ekran::test::SahteFabrika>();
  std::uint16_t port = 0;
  ekran::tasima::test::TestEsi esi;
};

// The host as the program builds it on an X display: the X clipboard, polled every 500 ms.
class XPanoUcaUc : public HostUcaUc {
 protected:
  void SetUp() override {
    auto x = ekranwin::test::Xvfb::baslat(64, 64, sifirlanan_sunucu);
    ASSERT_TRUE(x) << x.error().mesaj;
    x_ = std::move(*x);
    HostUcaUc::SetUp();
  }
  void host_ayari(HostAyari& a) override {
    d.ortam.degiskenler["DISPLAY"] = x_->gorunum();
    a.pano = nullptr;
    a.pano_bekleyici = std::make_unique<GercekBekleyici>();
    d.pano_bekleyici = nullptr;
  }

  // Text copied here reaches the tablet, and the tablet's text can be pasted here; how long the
  // copy took to reach the tablet.
  ch::steady_clock::duration pano_iki_yonde(ekran::test::TestTableti& t) {
    // Copied in another program on this PC: on the tablet at the watcher's next poll.
    const std::string kopya = "Bilgisayarda kopyalandı: ğüşıöç İĞÜŞÖÇ";
    const auto bas = ch::steady_clock::now();
    auto xclip = ekranwin::test::XclipKopyasi::baslat(x_->gorunum(), kopya);
    EXPECT_TRUE(xclip) << xclip.error().mesaj;
    auto gelen = calistir(t.oku_atlayarak<mesaj::Pano>());
    const auto sure = ch::steady_clock::now() - bas;
    EXPECT_TRUE(gelen) << gelen.error().mesaj;
    if (gelen) {
      EXPECT_EQ(gelen->oge, ekran::PanoOgesi(pano::Metin{kopya}));
    }

    // Copied on the tablet: what a program here pastes.
    const std::string tabletten = "Tablette kopyalandı: şekerli çay";
    EXPECT_TRUE(calistir(t.gonder(mesaj::Pano{pano::Metin{tabletten}})));
    EXPECT_TRUE(bekle([&] { return ekranwin::test::xclip_oku(x_->gorunum()) == tabletten; }));
    return sure;
  }

  std::unique_ptr<ekranwin::test::Xvfb> x_;
  bool sifirlanan_sunucu = false;  // the server resets when its last client leaves
};

// ... and its sessions capture the display and inject into it, on a server that resets when its
// last client leaves, as X servers do by default.
class XPanoEkranUcaUc : public XPanoUcaUc {
 protected:
  XPanoEkranUcaUc() { sifirlanan_sunucu = true; }
  std::shared_ptr<ekran::KaynakFabrikasi> kaynak_fabrikasi() override {
    auto ortam = ekranwin::platform_ortami(x_->gorunum());
    ortam->cikti = &yakalama_satirlari;
    return std::make_shared<ekranwin::EkranFabrikasi>(ortam, std::nullopt, true);
  }

  // A session from the handshake to its end by the host; the host's reason when it refused it.
  std::optional<std::string> oturum(const ekran::Kimlik& kimlik) {
    auto t = bagla(kimlik);
    auto karar = tanis(t);
    if (!karar.kabul) {
      t.baglanti()->kapat(0, "bitti");
      return karar.neden.value_or("");
    }
    EXPECT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
    kes(t, std::nullopt);
    return std::nullopt;
  }

  std::ostringstream yakalama_satirlari;
};

}  // namespace

TEST_F(HostUcaUc, YeniCihazOnaylaEslesirDosyaGelirKesilir) {
  auto kimlik = ekran::kimlik_uret();
  auto acik = ortak::onaltilik_yaz(kimlik.acik());
  d.host->eslesme(true);
  auto t = bagla(kimlik);
  ASSERT_TRUE(calistir(t.tanis()));
  auto kod = calistir(t.oku_tur<mesaj::EslesmeKodu>());
  ASSERT_TRUE(kod);

  // The approval shows what the user compares, and the add-device window comes up.
  ASSERT_TRUE(bekle([&] { return d.host->durum(false).onay.has_value(); }));
  auto teklif = *d.host->durum(false).onay;
  EXPECT_EQ(teklif.kod, kod->kod);
  EXPECT_EQ(teklif.ad, "Test iPad");
  EXPECT_EQ(teklif.tur, ekran::CihazTuru::Ios);
  EXPECT_EQ(teklif.ekran, (ekran::SonKip{2048, 1536, 60}));
  EXPECT_EQ(teklif.adres, "127.0.0.1");
  EXPECT_EQ(*d.pencere, 1);

  d.host->onay_yanit(true, "000 000");  // a code the user was not shown: nothing happens
  EXPECT_TRUE(d.host->durum(false).onay.has_value());
  d.host->onay_yanit(true, kod->kod);
  auto karar = calistir(t.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar);
  EXPECT_TRUE(karar->kabul);
  ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));

  auto durum = d.host->durum(false);
  EXPECT_EQ(durum.onay, std::nullopt);
  ASSERT_EQ(durum.cihazlar.size(), 1u);
  EXPECT_EQ(durum.cihazlar[0].acik, acik);
  EXPECT_EQ(durum.bagli->ad, "Test iPad");
  EXPECT_NE(d.dosya("taninanlar.json").find(acik), std::string::npos);

  // A file from the tablet lands in the download folder and in the status.
  auto gonderildi = calistir(t.dosya_gonder("not.txt", {'m', 'e', 'r', 'h', 'a', 'b', 'a'}));
  ASSERT_TRUE(gonderildi && *gonderildi);
  ASSERT_TRUE(bekle([&] { return d.host->durum(false).dosya.has_value(); }));
  auto dosya = *d.host->durum(false).dosya;
  EXPECT_TRUE(dosya.gelen);
  EXPECT_EQ(dosya.ad, "not.txt");
  EXPECT_EQ(dosya.cihaz, "Test iPad");
  EXPECT_TRUE(fs::exists(dosya.yol));

  auto kapanis = kes(t, acik);
  EXPECT_EQ(kapanis.neden, "Mac'te bağlantı kesildi");
  EXPECT_TRUE(kapanis.uzaktan);
  ASSERT_TRUE(bekle([&] { return d.dosya("kullanim.json").find(acik) != std::string::npos; }));

  auto gunluk = d.gunluk_satirlari();
  auto var = [&](std::string_view parca) {
    return std::any_of(gunluk.begin(), gunluk.end(), [&](auto& s) { return s.find(parca) != std::string::npos; });
  };
  EXPECT_TRUE(var(" Baglandi { ad: \"Test iPad\", acik: ["));
  EXPECT_TRUE(var(" DosyaGeldi { acik: ["));
  EXPECT_TRUE(var(" Koptu { acik: Some(["));
}

TEST_F(HostUcaUc, AyrilanTabletinOnayiGeriCekilirYerBosalir) {
  auto giden = ekran::kimlik_uret();
  auto sahip = ekran::kimlik_uret();
  tani(sahip);
  d.host->eslesme(true);
  auto t = bagla(giden, "Giden iPad");
  ASSERT_TRUE(calistir(t.tanis()));
  ASSERT_TRUE(calistir(t.oku_tur<mesaj::EslesmeKodu>()));
  ASSERT_TRUE(bekle([&] { return d.host->durum(false).onay.has_value(); }));
  auto kod = d.host->durum(false).onay->kod;
  auto bildirim = d.bildirim->load();

  // The tablet leaves while its approval is shown: the request goes at once, with a status push.
  auto bas = ch::steady_clock::now();
  t.baglanti()->kapat(0, "vazgeçti");
  ASSERT_TRUE(bekle([&] { return !d.host->durum(false).onay.has_value(); }));
  EXPECT_LT(ch::steady_clock::now() - bas, ch::seconds(3)) << "the approval waited out its time";
  EXPECT_GT(d.bildirim->load(), bildirim);

  // The tablet slot is free for the owner's tablet, and approving the departed one adds nobody.
  auto s = bagla(sahip);
  EXPECT_TRUE(tanis(s).kabul);
  ASSERT_TRUE(bekle([&] { return bagli_mi(sahip); }));
  d.host->onay_yanit(true, kod);
  EXPECT_EQ(d.host->durum(false).cihazlar.size(), 1u);
  EXPECT_EQ(olusturma(), 1);
  kes(s, std::nullopt);
}

TEST_F(HostUcaUc, AyarVeAgProfiliSonrakiOturumdaGecerli) {
  auto kimlik = ekran::kimlik_uret();
  auto acik = ortak::onaltilik_yaz(kimlik.acik());
  tani(kimlik);
  d.adres_ayarla("192.168.1.5");
  d.ag_bekleyici->tur();
  ASSERT_EQ(d.host->durum(false).ag, (AgBilgisi{"192.168.1", ""}));
  ASSERT_TRUE(d.host->profil(acik, true));
  ekran::CihazAyari evde;
  evde.kalite = ekran::Kalite::Dengeli;
  ASSERT_TRUE(d.host->ayar_yaz(acik, evde));

  {
    auto t = bagla(kimlik);
    ASSERT_TRUE(tanis(t).kabul);
    EXPECT_EQ(son_cihaz_ayari()->kalite, ekran::Kalite::Dengeli);
    // A change while the session runs is for the next session.
    evde.kalite = ekran::Kalite::PilTasarrufu;
    ASSERT_TRUE(d.host->ayar_yaz(acik, evde));
    EXPECT_EQ(olusturma(), 1);
    ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
    kes(t, std::nullopt);
  }
  {
    auto t = bagla(kimlik);
    ASSERT_TRUE(tanis(t).kabul);
    EXPECT_EQ(son_cihaz_ayari()->kalite, ekran::Kalite::PilTasarrufu);
    ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
    kes(t, acik);
  }

  // Another network: the watch switches, and the device's base settings apply there.
  auto bildirim = d.bildirim->load();
  d.adres_ayarla("10.0.0.5");
  d.ag_bekleyici->tur();
  EXPECT_GT(d.bildirim->load(), bildirim);
  EXPECT_EQ(d.host->durum(false).ag, (AgBilgisi{"10.0.0", ""}));
  EXPECT_FALSE(d.host->durum(false).cihazlar.at(0).profil);
  {
    auto t = bagla(kimlik);
    ASSERT_TRUE(tanis(t).kabul);
    EXPECT_EQ(son_cihaz_ayari()->kalite, ekran::Kalite::EnIyi);
    ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
    kes(t, acik);
  }
}

TEST_F(HostUcaUc, KullanimGeceYarisiBolunurUnutmakOturumuBitirir) {
  bolge("UTC0");
  auto kimlik = ekran::kimlik_uret();
  auto acik = ortak::onaltilik_yaz(kimlik.acik());
  tani(kimlik);
  d.saat.duvar_ayarla(ortak::DuvarZamani{ch::seconds{1'700'006'370}});  // 2023-11-14 23:59:30
  auto t = bagla(kimlik);
  ASSERT_TRUE(tanis(t).kabul);
  ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
  d.saat.ilerlet(ch::seconds(90));

  d.host->unut(buyuk_harf(acik));
  auto kapanis = calistir(t.baglanti()->kapanis());
  EXPECT_EQ(kapanis.neden, "Mac'te bağlantı kesildi");
  ASSERT_TRUE(bekle([&] { return d.host->baglilar.ile([](auto& b) { return b.empty(); }); }));
  EXPECT_TRUE(d.host->durum(false).cihazlar.empty());

  ASSERT_TRUE(bekle([&] { return kayit_oku(d.dosya("kullanim.json")).has_value(); }));
  auto kayit = *kayit_oku(d.dosya("kullanim.json"));
  EXPECT_EQ(kayit.gunler, (std::map<std::string, std::uint64_t>{{"2023-11-14", 30}, {"2023-11-15", 60}}));
  EXPECT_EQ(kayit.cihazlar.at(acik), (CihazKullanimi{1'700'006'370'000, 90, 90}));
  auto ozet = d.host->durum(false).kullanim;
  EXPECT_EQ(ozet, (KullanimOzeti{60, 90, 90}));
}

TEST_F(XPanoUcaUc, MetinXclipIleTabletArasindaGidipGelir) {
  auto kimlik = ekran::kimlik_uret();
  tani(kimlik);
  auto t = bagla(kimlik);
  ASSERT_TRUE(tanis(t).kabul);
  ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));

  EXPECT_LT(pano_iki_yonde(t), ch::seconds(2));
  kes(t, std::nullopt);
}

// The X server of the display restarts under the running host, which may then be its only client
// (the clipboard's connection went with the old server). Every session is accepted as before, and
// the clipboard works both ways again. The host's X connections may be writing as the server goes:
// this test program ignores SIGPIPE as the program does (ortak/test/test_girisi.cpp), so such a
// write fails and the connection is made again, as it would in the program.
TEST_F(XPanoEkranUcaUc, EkranYenidenBaslayincaOturumlarKabulEdilir) {
  auto kimlik = ekran::kimlik_uret();
  tani(kimlik);
  ASSERT_EQ(oturum(kimlik), std::nullopt);

  // A session on the display while it goes ends.
  auto t = bagla(kimlik);
  ASSERT_TRUE(tanis(t).kabul);
  ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
  ASSERT_TRUE(x_->yeniden_baslat());
  (void)calistir(t.baglanti()->kapanis());
  ASSERT_TRUE(bekle([&] { return d.host->baglilar.ile([](auto& b) { return b.empty(); }); }));
  auto gunluk = d.gunluk_satirlari();
  EXPECT_TRUE(std::any_of(gunluk.begin(), gunluk.end(), [](auto& s) {
    return s.find(" Koptu {") != std::string::npos &&
           s.find("neden: \"ekran karesi alınamadı: X bağlantısı koptu\"") != std::string::npos;
  }));

  std::vector<std::string> redler;
  for (int i = 0; i < 12; ++i)
    if (auto neden = oturum(kimlik)) redler.push_back(*neden);
  EXPECT_EQ(redler, std::vector<std::string>{}) << redler.size() << " of 12 refused";

  // The clipboard is back on the new server both ways.
  auto son = bagla(kimlik);
  ASSERT_TRUE(tanis(son).kabul);
  ASSERT_TRUE(bekle([&] { return bagli_mi(kimlik); }));
  pano_iki_yonde(son);
  kes(son, std::nullopt);
}
