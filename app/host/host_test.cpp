#include "app/host/host.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

#include "app/host/olay_dongusu.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "ekran-win/sanal.hpp"
#include "ekran-win/test/sanal_makine.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran/ayar_json.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/geri_donus.hpp"
#include "ortak/test/ortam_degiskeni.hpp"
#include "sistem/calistirici.hpp"

using namespace app;
using app::test::anahtar;
using app::test::anahtar_metni;
using app::test::HostDuzeni;
namespace fs = std::filesystem;

namespace {

// Whether a UDP port on 127.0.0.1 can be bound, that is nobody holds it.
bool bos_mu(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  auto a = ortak::test::geri_donus_adresi(port);
  bool bos = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return bos;
}

// The discovery responder's port, 0 while discovery is off.
std::uint16_t kesif_portu(Host& h) {
  return h.kesif.ile([](KesifYuvasi& k) -> std::uint16_t { return k.gorev ? k.gorev->port() : 0; });
}

}  // namespace

TEST(HostYeni, IlkAcilistaHerSeyVarsayilanVeHicbirSeyYazilmaz) {
  HostDuzeni d;
  auto& h = d.kur();
  EXPECT_EQ(h->klasor, d.veri());
  EXPECT_EQ(h->uygulama_ayari(), UygulamaAyari{});
  EXPECT_EQ(h->sistem_adi, "MASAUSTU-1");
  EXPECT_EQ(h->gorunen_ad(), "MASAUSTU-1");
  EXPECT_TRUE(h->taninanlar->ile([](auto& t) { return t.cihazlar().empty(); }));
  EXPECT_TRUE(h->kullanim.ile([](auto& k) { return k.kayit() == Kayit{}; }));
  EXPECT_FALSE(h->eslesme_acik->load());
  EXPECT_EQ(h->en_cok_tablet->load(), 1u);
  // The folder is taken (and so made, owner-only) to be locked; no file is written into it.
  EXPECT_EQ(fs::status(d.veri()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(d.veri())) << "creating the host writes no file";
}

TEST(HostYeni, DosyalariOkurTabletSiniriHepBir) {
  HostDuzeni d;
  d.dosya_koy("uygulama.json", R"({"vurgu": "#00FF00", "en_cok_tablet": 3, "fazla": 1, "ad": " Ofis "})");
  d.dosya_koy("kullanim.json", R"({"gunler": {"2023-11-14": 60}, "cihazlar": {}})");
  auto& h = d.kur();
  auto a = h->uygulama_ayari();
  EXPECT_EQ(a.vurgu, "#00FF00");
  EXPECT_EQ(a.en_cok_tablet, 3);
  EXPECT_TRUE(a.ag_gorunur);
  EXPECT_EQ(h->en_cok_tablet->load(), 1u);
  EXPECT_EQ(h->gorunen_ad(), "Ofis");
  EXPECT_EQ(h->kullanim.ile([](auto& k) { return k.kayit().gunler.at("2023-11-14"); }), 60u);
}

TEST(HostYeni, OkunamayanDosyalarKenaraAlinipBildirilir) {
  HostDuzeni d;
  d.dosya_koy("uygulama.json", R"({"ag_gorunur": "evet"})");
  auto liste = ekran::taninanlar_metni({ekran::Taninan{.ad = "iPad", .acik = test::anahtar_metni(1)}});
  liste.pop_back();  // "]"
  d.dosya_koy("taninanlar.json", liste + ",\n  {\"ad\": 5, \"acik\": 7}\n]");
  d.dosya_koy("kullanim.json", "{");
  auto& h = d.kur();
  EXPECT_EQ(h->taninanlar->ile([](auto& t) { return t.cihazlar().size(); }), 1u);
  const std::vector<std::string> satirlar{
      "uygulama.json okunamadı; varsayılan ayarlar kullanılıyor; dosya uygulama.json.bozuk olarak saklandı",
      "taninanlar.json okunamadı; 1 cihaz okundu, 1 kayıt atlandı; dosya taninanlar.json.bozuk olarak saklandı",
      "kullanim.json okunamadı; kullanım kayıtları boş başladı; dosya kullanim.json.bozuk olarak saklandı"};
  EXPECT_EQ(d.gunluk_satirlari(), satirlar);
  auto durum = h->durum(false);
  EXPECT_EQ(durum.kayit_uyarisi, satirlar[0] + "\n" + satirlar[1] + "\n" + satirlar[2]);
  EXPECT_EQ(durum.hata, std::nullopt) << "the host runs on";
  for (auto ad : {"uygulama.json.bozuk", "taninanlar.json.bozuk", "kullanim.json.bozuk"})
    EXPECT_TRUE(fs::exists(d.veri() / ad)) << ad;

  // Files that read whole say nothing.
  HostDuzeni temiz;
  temiz.dosya_koy("uygulama.json", "{}");
  EXPECT_EQ(temiz.kur()->durum(false).kayit_uyarisi, std::nullopt);
  EXPECT_TRUE(temiz.gunluk_satirlari().empty());
}

TEST(HostYeni, BilgisayarAdi) {
  struct Durum { std::optional<std::string> deger; std::string ad; };
  for (auto& c : std::vector<Durum>{{"PC", "PC"}, {"", ""}, {std::nullopt, "Windows"}}) {
    HostDuzeni d;
    if (c.deger) d.ortam.degiskenler["COMPUTERNAME"] = *c.deger;
    else d.ortam.degiskenler.erase("COMPUTERNAME");
    EXPECT_EQ(d.kur()->sistem_adi, c.ad) << c.deger.value_or("yok");
  }
}

TEST(HostIslemleri, UygulamaYazAdiTemizlerVeTekTabletSaklar) {
  struct Durum { std::string ad; std::string saklanan; std::string gorunen; };
  for (auto& c : std::vector<Durum>{
           {" Ofis;PC ", "OfisPC", "OfisPC"},
           {"   ", "", "MASAUSTU-1"},
           {std::string(70, 'x'), std::string(64, 'x'), std::string(64, 'x')},
           {"\u00a0Çalışma;Odası\u3000", "ÇalışmaOdası", "ÇalışmaOdası"},
       }) {
    HostDuzeni d;
    auto& h = d.kur();
    UygulamaAyari a;
    a.ad = c.ad;
    a.en_cok_tablet = 3;
    ASSERT_TRUE(h->uygulama_yaz(a));
    EXPECT_EQ(h->uygulama_ayari().ad, c.saklanan);
    EXPECT_EQ(h->uygulama_ayari().en_cok_tablet, 1);
    EXPECT_EQ(h->gorunen_ad(), c.gorunen);
    auto dosyada = uygulama_ayari_oku(d.dosya("uygulama.json"));
    ASSERT_TRUE(dosyada);
    EXPECT_EQ(*dosyada, h->uygulama_ayari());
  }
}

TEST(HostIslemleri, UygulamaYazVeriKlasorunuYalnizSahibineAcar) {
  HostDuzeni d;
  ASSERT_TRUE(d.kur()->uygulama_yaz({}));
  EXPECT_EQ(fs::status(d.veri()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(HostIslemleri, YazilamayanAyarBellektekiniDegistirmez) {
  HostDuzeni d;
  auto& h = d.kur();
  // A folder where the settings file should be.
  fs::create_directory(d.veri() / "uygulama.json");
  UygulamaAyari a;
  a.vurgu = "#123456";
  auto r = h->uygulama_yaz(a);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().mesaj.empty());
  EXPECT_EQ(h->uygulama_ayari(), UygulamaAyari{});
}

TEST(HostIslemleri, KesifAgGorunurlugunuVeAdiIzler) {
  HostDuzeni d;
  auto& h = d.kur();
  h->kesif.ile([&](KesifYuvasi& k) {
    k.yurutucu = d.havuz.get_executor();
    k.quic_portu = 7180;
  });
  h->kesif_ayarla();
  auto port = kesif_portu(*h);
  ASSERT_NE(port, 0);
  EXPECT_EQ(test::kesif_yokla(port), "OMBD!7180;MASAUSTU-1;windows");
  h->kesif_ayarla();
  EXPECT_EQ(kesif_portu(*h), port) << "a second call changes nothing";

  // Only the accent colour: the responder keeps running.
  auto a = h->uygulama_ayari();
  a.vurgu = "#000000";
  ASSERT_TRUE(h->uygulama_yaz(a));
  EXPECT_EQ(kesif_portu(*h), port);

  // A new name restarts it with that name.
  a.ad = "Salon;PC";
  ASSERT_TRUE(h->uygulama_yaz(a));
  port = kesif_portu(*h);
  ASSERT_NE(port, 0);
  EXPECT_EQ(test::kesif_yokla(port), "OMBD!7180;SalonPC;windows");

  a.ag_gorunur = false;
  ASSERT_TRUE(h->uygulama_yaz(a));
  EXPECT_EQ(kesif_portu(*h), 0);
  EXPECT_TRUE(bos_mu(port)) << "the responder's socket is closed";

  a.ag_gorunur = true;
  ASSERT_TRUE(h->uygulama_yaz(a));
  port = kesif_portu(*h);
  ASSERT_NE(port, 0);
  EXPECT_EQ(test::kesif_yokla(port), "OMBD!7180;SalonPC;windows");
}

TEST(HostIslemleri, AgAdi) {
  HostDuzeni d;
  auto& h = d.kur();
  EXPECT_EQ(h->ag_adi("Ev").error().mesaj, "bilgisayar bir ağa bağlı değil");
  EXPECT_FALSE(fs::exists(d.veri() / "uygulama.json"));

  d.adres_ayarla("192.168.1.23");
  ASSERT_TRUE(h->ag_yenile());
  ASSERT_TRUE(h->ag_adi("  Ev  "));
  EXPECT_EQ(h->uygulama_ayari().ag_adlari, (std::map<std::string, std::string>{{"192.168.1", "Ev"}}));
  ASSERT_TRUE(h->ag_adi(std::string(50, 'a') + ";"));
  EXPECT_EQ(h->uygulama_ayari().ag_adlari.at("192.168.1"), std::string(40, 'a'));
  ASSERT_TRUE(h->ag_adi(""));
  EXPECT_TRUE(h->uygulama_ayari().ag_adlari.empty());
  EXPECT_TRUE(uygulama_ayari_oku(d.dosya("uygulama.json"))->ag_adlari.empty());
}

// Naming the network while a page writes the settings: the page's write is never undone by the
// name's. An earlier write held up in its discovery switch keeps the writers' lock while the page's
// write queues for it, then the name is given.
TEST(HostIslemleri, AgAdiEsZamanliAyarYaziminiGeriAlmaz) {
  using namespace std::chrono_literals;
  HostDuzeni d;
  auto& h = d.kur();
  d.adres_ayarla("192.168.1.23");
  ASSERT_TRUE(h->ag_yenile());
  for (int tur = 1; tur <= 5; ++tur) {
    std::promise<void> birak;
    auto birakildi = birak.get_future();
    std::latch tutuluyor(1);
    std::thread tutan([&] {
      h->kesif.ile([&](KesifYuvasi&) {
        tutuluyor.count_down();
        birakildi.wait();
      });
    });
    tutuluyor.wait();
    auto ilk = h->uygulama_ayari();
    ilk.vurgu = fmt::format("#1000{:02X}", tur);
    std::thread ilk_yazan([&] { EXPECT_TRUE(h->uygulama_yaz(ilk)); });
    ASSERT_TRUE(test::bekle([&] { return h->uygulama_ayari().vurgu == ilk.vurgu; }));

    auto sayfa = ilk;
    sayfa.vurgu = fmt::format("#2000{:02X}", tur);
    std::thread sayfa_yazan([&] { EXPECT_TRUE(h->uygulama_yaz(sayfa)); });
    std::this_thread::sleep_for(20ms);
    std::thread ad_veren([&] { EXPECT_TRUE(h->ag_adi(fmt::format("Ev {}", tur))); });
    std::this_thread::sleep_for(20ms);
    birak.set_value();
    for (auto* t : {&tutan, &ilk_yazan, &sayfa_yazan, &ad_veren}) t->join();

    ASSERT_EQ(h->uygulama_ayari().vurgu, sayfa.vurgu) << "tur " << tur;
    ASSERT_EQ(uygulama_ayari_oku(d.dosya("uygulama.json"))->vurgu, sayfa.vurgu) << "tur " << tur;
  }
}

TEST(HostIslemleri, CihazAnahtariDenetimi) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(7);
  auto buyuk = test::buyuk_harf(anahtar_metni(7));
  for (auto kotu : {anahtar_metni(7).substr(1), std::string("zz") + anahtar_metni(7).substr(2), std::string(),
                    anahtar_metni(7) + "00"}) {
    EXPECT_EQ(h->ayar_yaz(kotu, {}).error().mesaj, "geçersiz cihaz anahtarı") << kotu;
    EXPECT_EQ(h->profil(kotu, true).error().mesaj, "geçersiz cihaz anahtarı");
    EXPECT_EQ(h->unut(kotu).error().mesaj, "geçersiz cihaz anahtarı");
    EXPECT_EQ(h->dosya_gonder(kotu, "/tmp/a").error().mesaj, "geçersiz cihaz anahtarı");
  }
  ekran::CihazAyari ayar;
  ayar.ayna = true;
  ASSERT_TRUE(h->ayar_yaz(buyuk, ayar)) << "either case passes the check";
  EXPECT_TRUE(h->taninanlar->ile([](auto& t) { return t.ayar_al(anahtar(7)).ayna; }));
  EXPECT_EQ(h->ayar_yaz(anahtar_metni(8), ayar).error().mesaj, "cihaz tanınmıyor");
  EXPECT_EQ(h->profil(anahtar_metni(7), true).error().mesaj, "bilgisayar bir ağa bağlı değil");
  d.adres_ayarla("10.0.0.5");
  h->ag_yenile();
  ASSERT_TRUE(h->profil(buyuk, true));
  EXPECT_TRUE(h->taninanlar->ile([](auto& t) { return t.cihazlar()[0].yerler.contains("10.0.0"); }));
}

TEST(HostIslemleri, BaglantiyiKesVeUnut) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1);
  d.tani(2);
  auto b1 = std::make_shared<test::KaydedenBaglanti>();
  auto b2 = std::make_shared<test::KaydedenBaglanti>();
  h->baglantilar->ile([&](auto& l) {
    l.push_back({anahtar(1), b1});
    l.push_back({anahtar(2), b2});
  });
  using Kapanis = std::vector<std::pair<std::uint64_t, std::string>>;
  const Kapanis kesildi{{0, "Mac'te bağlantı kesildi"}};

  h->baglantiyi_kes(anahtar_metni(3));
  h->baglantiyi_kes("kotu");
  EXPECT_TRUE(b1->kapanislar().empty());
  EXPECT_TRUE(b2->kapanislar().empty());

  h->baglantiyi_kes(anahtar_metni(1));
  EXPECT_EQ(b1->kapanislar(), kesildi);
  EXPECT_TRUE(b2->kapanislar().empty());
  EXPECT_EQ(h->baglantilar->ile([](auto& l) { return l.size(); }), 2u) << "each session removes its own entry";

  // An upper-case key ends the device's session too, then the record goes.
  ASSERT_TRUE(h->unut(test::buyuk_harf(anahtar_metni(2))));
  EXPECT_EQ(b2->kapanislar(), kesildi);
  EXPECT_EQ(h->taninanlar->ile([](auto& t) { return t.cihazlar().size(); }), 1u);

  h->baglantiyi_kes(std::nullopt);
  EXPECT_EQ(b1->kapanislar().size(), 2u);
  EXPECT_EQ(b2->kapanislar().size(), 2u);
}

TEST(HostIslemleri, DosyaGonder) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1);
  EXPECT_EQ(h->dosya_gonder(anahtar_metni(1), "/ev/belge.pdf").error().mesaj, "cihaz bağlı değil");
  EXPECT_FALSE(h->dosya.ile([](auto& k) { return k.has_value(); }));

  h->baglilar.ile([](auto& b) { b.push_back(BagliCihaz{.acik = anahtar_metni(1), .ad = "iPad"}); });
  // No session listens: the status stays at 0.
  EXPECT_EQ(h->dosya_gonder(anahtar_metni(1), "/ev/belge.pdf").error().mesaj, "oturum yok");
  DosyaDurumu beklenen{.ad = "belge.pdf", .cihaz = "iPad", .an = 1'700'000'000'000};
  EXPECT_EQ(h->durum(false).dosya, beklenen);

  auto alici = h->yayin.abone_ol();
  d.saat.ilerlet(std::chrono::milliseconds(5));
  ASSERT_TRUE(h->dosya_gonder(anahtar_metni(1), "/ev/r\xff.png"));
  EXPECT_EQ(h->durum(false).dosya->ad, "r\uFFFD.png");
  auto m = alici.al_dene();
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<ekran::host_mesaji::DosyaGonder>(*m),
            (ekran::host_mesaji::DosyaGonder{"/ev/r\xff.png", anahtar(1)}));
}

TEST(HostIslemleri, BagliCihazAdi) {
  HostDuzeni d;
  auto& h = d.kur();
  h->baglilar.ile([](auto& b) {
    b.push_back(BagliCihaz{.acik = anahtar_metni(1), .ad = "iPad"});
    b.push_back(BagliCihaz{.acik = anahtar_metni(1), .ad = "ikinci"});
  });
  EXPECT_EQ(h->bagli_cihaz_adi(anahtar(1)), "iPad");
  EXPECT_EQ(h->bagli_cihaz_adi(anahtar(2)), "");
}

TEST(HostAg, AnahtarDegisinceBildirir) {
  HostDuzeni d;
  auto& h = d.kur();
  struct Adim { std::optional<std::string> adres; bool degisti; std::optional<std::string> anahtar; };
  for (auto& a : std::vector<Adim>{{std::nullopt, false, std::nullopt},
                                   {"192.168.1.23", true, "192.168.1"},
                                   {"192.168.1.99", false, "192.168.1"},
                                   {"10.0.0.5", true, "10.0.0"},
                                   {"127.0.0.1", true, std::nullopt},
                                   {"0.0.0.0", false, std::nullopt}}) {
    d.adres_ayarla(a.adres);
    EXPECT_EQ(h->ag_yenile(), a.degisti) << a.adres.value_or("yok");
    EXPECT_EQ(h->taninanlar->ile([](auto& t) { return t.gecerli_ag(); }), a.anahtar);
  }
}

TEST(HostAg, IzleyiciProfiliDegistirirVeDurumuBildirir) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1);
  d.adres_ayarla("192.168.1.23");
  h->ag_yenile();
  ekran::CihazAyari evde;
  evde.kalite = ekran::Kalite::Dengeli;
  ASSERT_TRUE(h->profil(anahtar_metni(1), true));
  ASSERT_TRUE(h->ayar_yaz(anahtar_metni(1), evde));
  d.adres_ayarla("10.0.0.5");

  d.baslat();
  d.ag_bekleyici->bekleyene_kadar(1);
  EXPECT_EQ(*d.bildirim, 1);
  EXPECT_EQ(h->durum(false).ag, (AgBilgisi{"10.0.0", ""}));
  EXPECT_EQ(h->taninanlar->ile([](auto& t) { return t.ayar_al(anahtar(1)).kalite; }), ekran::Kalite::EnIyi);

  d.adres_ayarla("192.168.1.40");
  d.ag_bekleyici->tur();
  EXPECT_EQ(*d.bildirim, 2);
  EXPECT_EQ(h->taninanlar->ile([](auto& t) { return t.ayar_al(anahtar(1)).kalite; }), ekran::Kalite::Dengeli);
  d.ag_bekleyici->tur();
  EXPECT_EQ(*d.bildirim, 2) << "the same network pushes nothing";
  EXPECT_EQ(d.ag_bekleyici->sureler().front(), std::chrono::seconds(5));
}

TEST(HostPano, PaylasanBirCihazYeter) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1);
  d.tani(2);
  ekran::CihazAyari kapali;
  kapali.pano = false;
  ASSERT_TRUE(h->ayar_yaz(anahtar_metni(1), kapali));
  EXPECT_FALSE(h->pano_acik_mi()) << "nothing connected";
  h->baglilar.ile([](auto& b) { b.push_back(BagliCihaz{.acik = anahtar_metni(1)}); });
  EXPECT_FALSE(h->pano_acik_mi());
  h->baglilar.ile([](auto& b) { b.push_back(BagliCihaz{.acik = anahtar_metni(2)}); });
  EXPECT_TRUE(h->pano_acik_mi());
}

// A clipboard whose item never finishes arriving: a read waits until the clipboard is let go.
class BitmeyenPano final : public sistem::Pano {
 public:
  std::uint32_t sira() const override { return ++sira_; }  // a new item at every look
  std::optional<std::string> metin_oku() const override {
    std::unique_lock k(kilit_);
    okuyor_ = true;
    cv_.notify_all();
    cv_.wait_for(k, std::chrono::seconds(30), [&] { return birakildi_; });
    return std::nullopt;
  }
  std::optional<sistem::RgbaGorsel> gorsel_oku() const override { return std::nullopt; }
  bool metin_yaz(std::string_view) override { return false; }
  bool gorsel_yaz(const sistem::RgbaGorsel&) override { return false; }
  void birak() override {
    std::lock_guard k(kilit_);
    birakildi_ = true;
    cv_.notify_all();
  }
  bool okumaya_basladi() {
    std::unique_lock k(kilit_);
    return cv_.wait_for(k, std::chrono::seconds(10), [&] { return okuyor_; });
  }

 private:
  mutable std::atomic<std::uint32_t> sira_{0};
  mutable std::mutex kilit_;
  mutable std::condition_variable cv_;
  mutable bool okuyor_ = false;
  bool birakildi_ = false;
};

TEST(HostPano, DurmaSurenOkumayiBeklemez) {
  HostDuzeni d;
  auto pano = std::make_shared<BitmeyenPano>();
  auto a = d.ayar();
  a.pano = pano;
  d.host = Host::yeni(std::move(a));
  d.tani(1);
  d.host->baglilar.ile([](auto& b) { b.push_back(BagliCihaz{.acik = anahtar_metni(1)}); });
  d.baslat();
  d.pano_bekleyici->bekleyene_kadar(1);
  std::thread tur([&] { d.pano_bekleyici->tur(); });
  ASSERT_TRUE(pano->okumaya_basladi());
  const auto bas = std::chrono::steady_clock::now();
  d.host->durdur();
  EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(5));
  tur.join();
}

TEST(HostPano, YerelDegisiklikYayinlanirGelenOgeGeriGonderilmez) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1);
  h->baglilar.ile([](auto& b) { b.push_back(BagliCihaz{.acik = anahtar_metni(1)}); });
  auto alici = h->yayin.abone_ol();
  d.baslat();
  d.pano_bekleyici->bekleyene_kadar(1);

  d.pano->kopyala("yerel", std::nullopt);
  d.pano_bekleyici->tur();
  auto m = alici.al_dene();
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<ekran::host_mesaji::Pano>(*m).oge, ekran::PanoOgesi(ekran::pano::Metin{"yerel"}));

  // An item from a device goes on the clipboard and not back out.
  EXPECT_FALSE(olayi_isle(*h, ekran::olay::Pano{ekran::pano::Metin{"uzaktan"}})) << "no push";
  ASSERT_TRUE(test::bekle([&] { return d.pano->metin_oku() == "uzaktan"; }));
  d.pano_bekleyici->tur();
  EXPECT_FALSE(alici.al_dene());
}

TEST(HostCikis, CanliOturumlarKullanimaYazilir) {
  HostDuzeni d;
  auto& h = d.kur();
  auto simdi = h->simdi_ms();
  h->baglilar.ile([&](auto& b) {
    b.push_back(BagliCihaz{.acik = anahtar_metni(1), .baslangic = simdi - 90'500});
    b.push_back(BagliCihaz{.acik = anahtar_metni(2), .baslangic = simdi + 1000});
  });
  h->cikista_kaydet();
  EXPECT_TRUE(h->baglilar.ile([](auto& b) { return b.empty(); }));
  auto kayit = kayit_oku(d.dosya("kullanim.json"));
  ASSERT_TRUE(kayit);
  EXPECT_EQ(kayit->cihazlar.at(anahtar_metni(1)), (CihazKullanimi{simdi - 90'500, 90, 90}));
  EXPECT_EQ(kayit->cihazlar.at(anahtar_metni(2)), (CihazKullanimi{simdi + 1000, 0, 0}));
}

// --- the platform hooks a caller leaves empty are this machine's ---

namespace {

// The fixture's host with the display platform left to it, on the simulated machine in `makine`
// when given.
void platformsuz_kur(HostDuzeni& d, std::optional<fs::path> makine = std::nullopt) {
  if (makine) d.ortam.degiskenler["RAVEZ_SANAL_MAKINE"] = makine->string();
  auto a = d.ayar();
  a.ekran_boyutu = nullptr;
  a.surucu_kurulu_mu = nullptr;
  a.fabrika = nullptr;
  d.host = Host::yeni(std::move(a));
}

}  // namespace

TEST(HostPlatform, EkranVeSurucuSimuleMakinedenOkunur) {
  ortak::test::OrtamDegiskeni gorunum("DISPLAY");
  gorunum.kaldir();
  ekranwin::test::SanalMakine m;
  {
    HostDuzeni d;
    platformsuz_kur(d, m.makine.klasor());
    auto durum = d.host->durum(false);
    EXPECT_EQ(durum.mac_ekrani, (std::pair{1920.0, 1080.0}));
    EXPECT_FALSE(durum.sanal_ekran.kurulu);
  }
  ASSERT_TRUE(ekranwin::surucu_kur(m.h, m.vdd));
  m.degistir([](sistem::MakineDurumu& d) { d.ekranlar[0].masaustu = {0, 0, 2560, 1440}; });
  HostDuzeni d;
  platformsuz_kur(d, m.makine.klasor());
  auto durum = d.host->durum(false);
  EXPECT_EQ(durum.mac_ekrani, (std::pair{2560.0, 1440.0}));
  EXPECT_TRUE(durum.sanal_ekran.kurulu);
  EXPECT_NE(durum_metni(durum).find("\"mac_ekrani\":[2560.0,1440.0]"), std::string::npos);

  // The session server's factory brings the virtual display up in extend mode, and down again.
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return d.host->sunucu.kopya() != nullptr; }));
  auto fabrika = d.host->sunucu.kopya()->fabrika.kopya();
  ekran::EkranAyari ayar;
  ayar.genislik = 1280;
  ayar.yukseklik = 800;
  ayar.hz = 60;
  ayar.kip = ekran::EkranKipi::Genislet;
  auto cift = fabrika->olustur(ayar, {}, 4000);
  ASSERT_TRUE(cift) << cift.error().mesaj;
  auto aygit = m.sanal_aygit();
  ASSERT_TRUE(aygit);
  EXPECT_FALSE(aygit->devre_disi);
  // The machine as the host sees it, on the host's clock.
  auto cikislar = m.durum().cikislar(sistem::SimuleMakine(m.makine.klasor(), d.saat).simdi_ms());
  ASSERT_EQ(cikislar.size(), 2u);
  EXPECT_EQ(cikislar[1].ad, aygit->cikis_adi);
  EXPECT_EQ(cikislar[1].masaustu, (sistem::Dikdortgen{-1280, 0, 0, 800})) << "left of the main screen";
  cift->kaynak.reset();
  EXPECT_TRUE(m.sanal_aygit()->devre_disi);
}

TEST(HostPlatform, XEkraniVarkenAnaEkranOnunBoyutu) {
  auto x = ekranwin::test::Xvfb::baslat(1280, 720);
  ASSERT_TRUE(x) << x.error().mesaj;
  ortak::test::OrtamDegiskeni gorunum("DISPLAY", (*x)->gorunum());
  HostDuzeni d;
  platformsuz_kur(d);
  auto durum = d.host->durum(false);
  EXPECT_EQ(durum.mac_ekrani, (std::pair{1280.0, 720.0}));
  EXPECT_FALSE(durum.sanal_ekran.kurulu) << "the simulated machine in the data folder has no driver";
}

// --- the data folder: the user's own, and one host at a time ---

TEST(HostVeri, AppdataYokkenXdgKlasoruKullanilir) {
  HostDuzeni d;
  d.ortam.degiskenler.erase("APPDATA");
  d.ortam.degiskenler["XDG_CONFIG_HOME"] = (d.klasor.yol() / "cfg").string();
  d.ortam.degiskenler["HOME"] = (d.klasor.yol() / "ev").string();
  d.kur();
  EXPECT_EQ(d.host->klasor, d.klasor.yol() / "cfg" / "Dovuv Avuzora Vuve");
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return d.host->sunucu.kopya() != nullptr; }));
  EXPECT_TRUE(fs::exists(d.klasor.yol() / "cfg" / "Dovuv Avuzora Vuve" / "kimlik.hex"));

  HostDuzeni e;
  e.ortam.degiskenler.erase("APPDATA");
  e.ortam.degiskenler["HOME"] = e.klasor.yol().string();
  EXPECT_EQ(e.kur()->klasor, e.klasor.yol() / ".config" / "Dovuv Avuzora Vuve");
}

// A data folder that others may write to, or that is someone else's, is neither read nor written:
// what was planted there is ignored, no identity is written into it, and the start fails visibly.
TEST(HostVeri, GuvenilmeyenKlasorKullanilmaz) {
  struct Durum {
    std::string ad;
    fs::perms izin;
    bool baskasinin;
    std::string neden;
  };
  for (auto& c : std::vector<Durum>{
           {"herkes yazar", fs::perms::all, false, "grubu ya da başkaları yazabiliyor"},
           {"yapışkan", fs::perms::all | fs::perms::sticky_bit, false, "grubu ya da başkaları yazabiliyor"},
           {"grup yazar", fs::perms::owner_all | fs::perms::group_all, false, "grubu ya da başkaları yazabiliyor"},
           {"başkasının", fs::perms::owner_all, true, "başka bir kullanıcıya ait"},
       }) {
    if (c.baskasinin && ::geteuid() != 0) continue;  // only root can give a folder away
    HostDuzeni d;
    d.dosya_koy("uygulama.json", R"({"ad": "Saldırgan"})");
    fs::permissions(d.veri(), c.izin);
    if (c.baskasinin) {
      ASSERT_EQ(::chown(d.veri().c_str(), 65534, 65534), 0);
    }
    d.kur();
    auto beklenen = fmt::format("veri klasörü kullanılamıyor ({}): {}", d.veri().string(), c.neden);
    EXPECT_EQ(d.host->gorunen_ad(), "MASAUSTU-1") << c.ad << ": nothing is read from it";
    auto yaz = d.host->uygulama_yaz({});
    ASSERT_FALSE(yaz) << c.ad;
    EXPECT_EQ(yaz.error().mesaj, beklenen);
    d.tani(3);
    auto ayar = d.host->ayar_yaz(anahtar_metni(3), {});
    ASSERT_FALSE(ayar) << c.ad;
    EXPECT_EQ(ayar.error().mesaj, beklenen);
    d.baslat();
    ASSERT_TRUE(test::bekle([&] { return *d.bildirim == 1; })) << c.ad;
    EXPECT_EQ(d.host->hata.kopya(), beklenen);
    EXPECT_EQ(d.host->sunucu.kopya(), nullptr);
    d.host->cikista_kaydet();
    std::vector<std::string> dosyalar;
    for (auto& e : fs::directory_iterator(d.veri())) dosyalar.push_back(e.path().filename().string());
    EXPECT_EQ(dosyalar, std::vector<std::string>{"uygulama.json"}) << c.ad << ": nothing written into it";
    EXPECT_EQ(d.dosya("uygulama.json"), R"({"ad": "Saldırgan"})");
  }
}

// A link to a folder counts as that folder: to the user's own it is used, to a shared one refused.
TEST(HostVeri, BaglantiHedefiDenetlenir) {
  HostDuzeni d;
  auto hedef = d.klasor.yol() / "hedef";
  ASSERT_TRUE(veri_klasorunu_olustur(hedef));
  fs::create_directory_symlink(hedef, d.veri());
  ASSERT_TRUE(d.kur()->uygulama_yaz({}));
  EXPECT_TRUE(fs::exists(hedef / "uygulama.json"));
  d.host.reset();

  fs::permissions(hedef, fs::perms::all);
  auto yaz = d.kur()->uygulama_yaz({});
  ASSERT_FALSE(yaz);
  EXPECT_NE(yaz.error().mesaj.find("grubu ya da başkaları yazabiliyor"), std::string::npos) << yaz.error().mesaj;
}

// A folder above the data folder that others may write to lets them put a folder of their choosing
// in its place: refused like the data folder itself, unless the sticky bit keeps them from renaming
// what is not theirs (as in the temporary folder, which root owns). A folder above that belongs to
// another ordinary user is refused however it is set: its owner may change its mode, and rename
// anything in it even with the sticky bit. A link is judged on both paths: where it stands and where
// it leads. A link on the way that belongs to another ordinary user is refused wherever it stands:
// in the temporary folder, too, its owner may point it elsewhere at any moment.
TEST(HostVeri, UstKlasorlerDenetlenir) {
  // Where another user's link stands, in a sticky folder of root's as the temporary folder is: it
  // is the data folder, or the folder above it (APPDATA), or the target of the user's own link.
  enum class Yabanci { Yok, VeriKlasoru, Ust, Zincir };
  // The sticky bit counts on a folder root owns: the user's own is one only when the user is root.
  const std::string kendi_yapiskan =
      ::geteuid() == 0 ? "" : "üst klasörüne ({ust}) grubu ya da başkaları yazabiliyor";
  struct Durum {
    const char* ad;
    fs::perms ust_izin;          // of the folder that holds the data folder (or the link's target)
    bool baglanti;               // the data folder is a link to a folder in that folder
    std::optional<uid_t> sahip;  // the folder's owner when not the user (only root can give it away)
    std::string neden;           // empty when accepted
    Yabanci yabanci = Yabanci::Yok;  // only root can give a link away
    bool gecici = false;         // that folder is /tmp itself, root's and sticky, as it is found
  } durumlar[] = {
      {"everyone writes above", fs::perms::all, false, {}, "üst klasörüne ({ust}) grubu ya da başkaları yazabiliyor"},
      {"the group writes above", fs::perms::owner_all | fs::perms::group_all, false, {},
       "üst klasörüne ({ust}) grubu ya da başkaları yazabiliyor"},
      {"the temporary folder above", {}, false, {}, "", Yabanci::Yok, true},
      {"the user's own sticky folder above", fs::perms::all | fs::perms::sticky_bit, false, {}, kendi_yapiskan},
      {"owner only above", fs::perms::owner_all, false, {}, ""},
      {"a link into a folder everyone writes", fs::perms::all, true, {},
       "üst klasörüne ({ust}) grubu ya da başkaları yazabiliyor"},
      {"a link into the temporary folder", {}, true, {}, "", Yabanci::Yok, true},
      {"root's sticky folder above", fs::perms::all | fs::perms::sticky_bit, false, 0u, ""},
      {"another user's folder above", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec,
       false, 12345u, "üst klasörü ({ust}) başka bir kullanıcıya ait"},
      {"another user's sticky folder above", fs::perms::all | fs::perms::sticky_bit, false, 12345u,
       "üst klasörü ({ust}) başka bir kullanıcıya ait"},
      {"a link into another user's folder", fs::perms::owner_all, true, 12345u,
       "üst klasörü ({ust}) başka bir kullanıcıya ait"},
      {"another user's link as the data folder", fs::perms::owner_all, false, {},
       "yolundaki bağlantı ({baglanti}) başka bir kullanıcıya ait", Yabanci::VeriKlasoru},
      {"another user's link as the folder above", fs::perms::owner_all, false, {},
       "yolundaki bağlantı ({baglanti}) başka bir kullanıcıya ait", Yabanci::Ust},
      {"the user's link to another user's link", fs::perms::owner_all, false, {},
       "yolundaki bağlantı ({baglanti}) başka bir kullanıcıya ait", Yabanci::Zincir},
  };
  struct stat tmp {};
  ASSERT_EQ(::stat("/tmp", &tmp), 0);
  ASSERT_TRUE(tmp.st_uid == 0 && (tmp.st_mode & S_ISVTX) && (tmp.st_mode & S_IWOTH))
      << "/tmp is root's, everyone's to write and sticky, as the rows that use it say";
  for (auto& c : durumlar) {
    if (c.sahip && *c.sahip != ::geteuid() && ::geteuid() != 0) continue;
    if (c.yabanci != Yabanci::Yok && ::geteuid() != 0) continue;
    ortak::test::GeciciKlasor k;
    std::optional<ortak::test::GeciciKlasor> tmpde;  // a folder of the test's own right in /tmp
    if (c.gecici) {
      ortak::test::OrtamDegiskeni tmpdir("TMPDIR", "/tmp");
      tmpde.emplace();
    }
    auto ust = c.gecici ? tmpde->yol().parent_path() : k.yol() / "ust";
    auto hedef = c.gecici ? tmpde->yol() : ust / (c.baglanti ? "hedef" : "Dovuv Avuzora Vuve");
    // The user's own folder below it, as the other user would have pointed it out.
    fs::create_directories(ust);
    ASSERT_TRUE(veri_klasorunu_olustur(hedef));
    if (c.gecici) fs::permissions(hedef, fs::perms::owner_all);  // made with the umask's mode
    auto veri = hedef;
    if (c.baglanti) {
      veri = k.yol() / "baglanti";
      fs::create_directory_symlink(hedef, veri);
    }
    auto baglanti = k.yol() / "yapiskan" / "baglanti";
    if (c.yabanci != Yabanci::Yok) {
      fs::create_directory(baglanti.parent_path());
      fs::permissions(baglanti.parent_path(), fs::perms::all | fs::perms::sticky_bit);
      fs::create_directory_symlink(c.yabanci == Yabanci::Ust ? ust : veri, baglanti);
      ASSERT_EQ(::lchown(baglanti.c_str(), 12345, 12345), 0);
      veri = c.yabanci == Yabanci::Ust ? baglanti / "Dovuv Avuzora Vuve" : baglanti;
      if (c.yabanci == Yabanci::Zincir) {
        veri = k.yol() / "kendi";
        fs::create_directory_symlink(baglanti, veri);
      }
    }
    if (c.sahip) {
      ASSERT_EQ(::chown(ust.c_str(), *c.sahip, *c.sahip), 0);
    }
    if (!c.gecici) fs::permissions(ust, c.ust_izin);
    auto v = VeriKilidi::ac(veri);
    EXPECT_EQ(v.has_value(), c.neden.empty()) << c.ad << ": " << (v ? "" : v.error().mesaj);
    if (!c.neden.empty() && !v) {
      auto neden = c.neden;
      for (auto& [ad, yol] : {std::pair<std::string, fs::path>{"{ust}", ust}, {"{baglanti}", baglanti}})
        if (auto i = neden.find(ad); i != std::string::npos) neden.replace(i, ad.size(), yol.string());
      EXPECT_EQ(v.error().mesaj, fmt::format("veri klasörü kullanılamıyor ({}): {}", veri.string(), neden)) << c.ad;
    }
    if (!c.gecici) fs::permissions(ust, fs::perms::owner_all);
  }
}

// Every store and the identity stay in the folder that was judged: one put in its path's place
// afterwards (by whoever could) gets nothing written and gives nothing read, least of all an
// identity whose seed someone else knows.
TEST(HostVeri, YerineKonanKlasorKullanilmaz) {
  HostDuzeni d;
  d.kur();
  auto yerine = d.klasor.yol() / "yerine";
  ASSERT_TRUE(veri_klasorunu_olustur(yerine));
  const std::string bilinen(64, '7');
  ASSERT_TRUE(ortak::atomik_yaz(yerine / "kimlik.hex", bilinen));
  auto denetlenen = d.klasor.yol() / "denetlenen";
  fs::rename(d.veri(), denetlenen);
  fs::create_directory_symlink(yerine, d.veri());

  ASSERT_TRUE(d.host->uygulama_yaz({}));
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return d.host->sunucu.kopya() != nullptr; })) << d.host->hata.kopya().value_or("");
  EXPECT_TRUE(fs::exists(denetlenen / "uygulama.json"));
  EXPECT_FALSE(fs::exists(yerine / "uygulama.json"));
  EXPECT_EQ(ortak::dosya_oku(yerine / "kimlik.hex").value_or(""), bilinen);
  auto kimlik = ortak::dosya_oku(denetlenen / "kimlik.hex");
  ASSERT_TRUE(kimlik) << "the identity is made in the folder that was judged";
  EXPECT_NE(*kimlik, bilinen);
}

// The simulated machine in the data folder is reached by the path the folder was judged on: a link
// on the way there that is pointed elsewhere afterwards takes the host to nobody else's machine.
TEST(HostVeri, MakineDenetlenenKlasordeKalir) {
  ortak::test::OrtamDegiskeni gorunum("DISPLAY");
  gorunum.kaldir();
  HostDuzeni d;
  auto denetlenen = d.klasor.yol() / "denetlenen", yerine = d.klasor.yol() / "yerine";
  ASSERT_TRUE(veri_klasorunu_olustur(denetlenen / "Dovuv Avuzora Vuve"));
  ASSERT_TRUE(sistem::SimuleMakine(yerine / "Dovuv Avuzora Vuve" / "makine").degistir([](sistem::MakineDurumu& m) {
    m.ekranlar[0].masaustu = {0, 0, 2560, 1440};
    return ortak::Sonuc<>{};
  }));
  auto appdata = d.klasor.yol() / "appdata";
  fs::create_directory_symlink(denetlenen, appdata);
  d.ortam.degiskenler["APPDATA"] = appdata.string();

  auto veri = veri_klasorunu_belirle(d.ortam);
  EXPECT_EQ(veri.yol, appdata / "Dovuv Avuzora Vuve") << "named as found";
  EXPECT_EQ(veri.kabul_edilen(), denetlenen / "Dovuv Avuzora Vuve") << "used as judged";

  platformsuz_kur(d);
  fs::remove(appdata);
  fs::create_directory_symlink(yerine, appdata);
  EXPECT_EQ(veri.kabul_edilen(), denetlenen / "Dovuv Avuzora Vuve");
  EXPECT_EQ(d.host->durum(false).mac_ekrani, (std::pair{1920.0, 1080.0})) << "the judged folder's fresh machine";
}

// The host on such a folder reads nothing planted there and writes nothing into it.
TEST(HostVeri, AcikUstKlasordekiVeriKullanilmaz) {
  HostDuzeni d;
  d.dosya_koy("uygulama.json", R"({"ad": "Saldırgan"})");
  fs::permissions(d.klasor.yol(), fs::perms::owner_all | fs::perms::group_all);
  d.kur();
  EXPECT_EQ(d.host->gorunen_ad(), "MASAUSTU-1");
  auto yaz = d.host->uygulama_yaz({});
  ASSERT_FALSE(yaz);
  EXPECT_NE(yaz.error().mesaj.find("üst klasörüne"), std::string::npos) << yaz.error().mesaj;
  d.host.reset();
  fs::permissions(d.klasor.yol(), fs::perms::owner_all);
  EXPECT_EQ(d.dosya("uygulama.json"), R"({"ad": "Saldırgan"})");
}

TEST(HostVeri, AyniKlasordeIkinciHostYazamaz) {
  HostDuzeni d;
  d.kur();
  auto ikinci = Host::yeni(d.ayar());
  auto beklenen = fmt::format("veri klasörü kullanılamıyor ({}): başka bir Ravez Oduvavi kullanıyor", d.veri().string());
  auto yaz = ikinci->uygulama_yaz({});
  ASSERT_FALSE(yaz);
  EXPECT_EQ(yaz.error().mesaj, beklenen);
  ikinci.reset();
  d.host.reset();
  EXPECT_TRUE(d.kur()->uygulama_yaz({})) << "the lock goes with its host";
}

namespace {
constexpr const char* IKINCI_SUREC_KLASORU = "RAVEZ_TEST_VERI_KLASORU";
}  // namespace

// Run only by HostVeri.IkinciSurecHostBaslatamaz, in a process of its own on that test's folder.
TEST(HostVeri, IkinciSurec) {
  const char* klasor = std::getenv(IKINCI_SUREC_KLASORU);
  if (!klasor) GTEST_SKIP() << "HostVeri.IkinciSurecHostBaslatamaz çalıştırır";
  HostDuzeni d;
  d.ortam.degiskenler["APPDATA"] = klasor;
  d.kur();
  auto beklenen = fmt::format("veri klasörü kullanılamıyor ({}): başka bir Ravez Oduvavi kullanıyor",
                              (fs::path(klasor) / "Dovuv Avuzora Vuve").string());
  UygulamaAyari a;
  a.vurgu = "#222222";
  auto yaz = d.host->uygulama_yaz(a);
  ASSERT_FALSE(yaz);
  EXPECT_EQ(yaz.error().mesaj, beklenen);
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return *d.bildirim == 1; }));
  EXPECT_EQ(d.host->hata.kopya(), beklenen);
}

TEST(HostVeri, IkinciSurecHostBaslatamaz) {
  HostDuzeni d;
  d.kur();
  UygulamaAyari a;
  a.vurgu = "#111111";
  ASSERT_TRUE(d.host->uygulama_yaz(a));
  auto once = d.dosya("uygulama.json");

  sistem::SurecCalistirici c;
  sistem::Program ben{fs::read_symlink("/proc/self/exe"), {{IKINCI_SUREC_KLASORU, d.klasor.yol().string()}}};
  auto r = c.calistir(ben, std::vector<std::string>{"--gtest_filter=HostVeri.IkinciSurec"}, false);
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->cikis_kodu, 0) << r->cikti;
  EXPECT_NE(r->cikti.find("[  PASSED  ] 1 test"), std::string::npos) << r->cikti;
  EXPECT_EQ(d.dosya("uygulama.json"), once) << "the second process wrote nothing";
  a.vurgu = "#333333";
  EXPECT_TRUE(d.host->uygulama_yaz(a)) << "the first one goes on writing";
}
