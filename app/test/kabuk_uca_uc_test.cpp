// The whole program run by `calistir` over the real web bridge, with a temporary data folder, the
// test tablet over QUIC on loopback and the test acting as the windows' pages.
#include "app/kabuk/calistir.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <atomic>
#include <future>
#include <thread>

#include "app/host/test/host_duzeni.hpp"
#include "app/kabuk/monitorler.hpp"
#include "app/kabuk/tepsi.hpp"
#include "app/kabuk/tepsi_simgesi.hpp"
#include "app/kabuk/test/kabuk_duzeni.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/test/tablet.hpp"
#include "masaustu/kopru.hpp"
#include "masaustu/sni/ileti.hpp"
#include "masaustu/sni/tepsi_platformu.hpp"
#include "masaustu/test/kopru_duzeni.hpp"
#include "masaustu/test/ozel_veri_yolu.hpp"
#include "masaustu/test/sahte_uygulama.hpp"
#include "masaustu/test/test_masasi.hpp"
#include "ortak/json_yaz.hpp"
#include "ortak/onaltilik.hpp"

using namespace app;
using app::test::bekle;
using nlohmann::json;
namespace ch = std::chrono;
namespace mesaj = ekran::mesaj;

namespace {

constexpr auto SURE = ch::seconds(20);

// What a page's call came back with, and whether a "durum" arrived on the page's stream first.
struct Sonuc {
  bool tamam = false;
  json deger;
  std::string hata;
  bool durum_once = false;
};

class KabukUcaUc : public ::testing::Test {
 protected:
  void SetUp() override {
    // What a program that starts a bridge does at its start.
    masaustu::kopru_surecini_hazirla();
    auto host = d.ayar();
    host.fabrika = [f = fabrika] { return f; };
    host.oturum_sureleri = ekran::OturumSureleri{.kontrol_akisi = ch::seconds{5},
                                                 .onay = ch::seconds{20},
                                                 .reddet_kapanis = ch::milliseconds{100},
                                                 .olcum = ch::milliseconds{20},
                                                 .yeniden_baglanti_adimi = ch::milliseconds{50}};
    CalistirAyari a;
    a.argumanlar = {"dovuv-avuzora-vuve"};
    a.host = std::move(host);
    a.uygulama_kur = [this](masaustu::UygulamaKurulumu k, const masaustu::UygulamaBaglami& b) {
      return uygulama_kur(std::move(k), b);
    };
    a.acici = acici;
    a.gorevler = std::make_shared<test::SahteGorevler>();
    a.uyu = [](ch::nanoseconds) {};  // the fallback show at once
    a.saat = &d.saat;
    if (kaynak_beklemesi) a.kaynak_beklemesi = *kaynak_beklemesi;
    a.kaynaklar_surerken = [this] { kaynaklar_surdu = true; };
    auto hazir = std::make_shared<std::promise<std::shared_ptr<Kabuk>>>();
    auto kabuk_gelecek = hazir->get_future();
    a.kuruldu = [hazir](const std::shared_ptr<Kabuk>& k) { hazir->set_value(k); };
    ana = std::thread([this, a = std::move(a)]() mutable { kod.set_value(calistir(std::move(a))); });
    ASSERT_EQ(kabuk_gelecek.wait_for(SURE), std::future_status::ready);
    kabuk = kabuk_gelecek.get();
    uygulama = kabuk->uygulama.lock();
    ASSERT_TRUE(bekle([&] { return kabuk->host->sunucu.ile([](auto& s) { return s != nullptr; }); }));
    quic_portu = kabuk->host->kesif.ile([](KesifYuvasi& k) { return k.quic_portu; });
    auto tasima = ekran::tasima::tasima_ayari();
    tasima->tek_yonlu_akis = 1'000'000;
    auto e = ekran::tasima::test::TestEsi::kur(d.havuz.get_executor(), {.tasima = tasima});
    ASSERT_TRUE(e);
    esi = std::move(*e);
  }

  void TearDown() override {
    sayfalar.clear();
    if (ana.joinable()) {
      if (uygulama) uygulama->cik(0);
      ana.join();
    }
    if (esi.uc_nokta) esi.uc_nokta->kapat(0, "bitti");
    esi.uc_nokta.reset();
  }

  ortak::Sonuc<masaustu::UygulamaTutamaci> uygulama_kur(masaustu::UygulamaKurulumu k, const masaustu::UygulamaBaglami& b) {
    masaustu::KopruAyari ka;
    ka.sayfalar = b.sayfalar;
    ka.politika = b.kayit.politika;
    ka.izinler = &b.izinler;
    auto a = std::make_unique<masaustu::test::KayitliAcici>();
    pencere_acici = a.get();
    ka.acici = std::move(a);
    ka.monitorler = varsayilan_monitorler;
    auto kopru = masaustu::WebKoprusu::baslat(std::move(ka));
    if (!kopru) return ortak::hata(kopru.error());
    kopru_portu = (*kopru)->port();
    masaustu::UygulamaAltyapisi alt;
    alt.platform = std::move(*kopru);
    if (tepsi_veri_yolu)
      alt.platform = std::make_unique<masaustu::sni::TepsiPlatformu>(
          std::move(alt.platform), masaustu::sni::Ayar{.adres = *tepsi_veri_yolu}, nullptr);
    alt.dosya_secici = std::make_unique<masaustu::test::SahteDosyaSecici>();
    alt.oturum_acilisi = std::make_unique<masaustu::test::SahteOturumAcilisi>();
    alt.yeniden_baslatici = [] { return ortak::Sonuc<>{}; };
    return masaustu::Uygulama::yeni(std::move(k), std::move(alt));
  }

  // The browser window opened for the label: its page's address, once it is there.
  std::optional<std::string> adres(const std::string& etiket) {
    std::optional<std::string> r;
    bekle([&] {
      for (auto& a : pencere_acici->acilislar())
        if (a.etiket == etiket) r = a.adres;
      return r.has_value();
    });
    return r;
  }

  // Plays the page of the window: opens its stream and listens to "durum".
  masaustu::test::DenemeSayfasi& sayfa_ac(const std::string& etiket) {
    auto a = adres(etiket);
    EXPECT_TRUE(a) << etiket;
    auto w = a->find("?w="), diyez = a->find('#');
    auto kimlik = std::stoull(a->substr(w + 3, diyez - w - 3));
    auto s = std::make_unique<masaustu::test::DenemeSayfasi>(kopru_portu, kimlik, a->substr(diyez + 1),
                                                             "sayfa" + std::to_string(1000 + sayfalar.size()));
    s->akis_ac();
    auto& r = *s;
    sayfalar.push_back(std::move(s));
    auto id = sonraki_id++;
    EXPECT_EQ(r.islem(id, "event|listen", R"({"olay": "durum"})"), 202);
    EXPECT_TRUE(r.bekle([&](const json& j) { return j["tur"] == "yanit" && j["id"] == id; }, SURE));
    return r;
  }

  Sonuc cagir(masaustu::test::DenemeSayfasi& s, const std::string& komut, const std::string& args = "{}") {
    // What arrived before the call does not count.
    while (s.satir(ch::milliseconds(0))) {
    }
    auto id = sonraki_id++;
    EXPECT_EQ(s.komut(id, komut, args), 202) << komut;
    Sonuc r;
    auto y = s.bekle(
        [&](const json& j) {
          if (j["tur"] == "olay" && j["ad"] == "durum") r.durum_once = true;
          return j["tur"] == "yanit" && j["id"] == id;
        },
        SURE);
    if (!y) {
      r.hata = "yanıt gelmedi";
      return r;
    }
    r.tamam = (*y)["tamam"];
    if (r.tamam)
      r.deger = (*y)["deger"];
    else
      r.hata = (*y)["hata"];
    return r;
  }

  // The next "durum" on the page's stream that satisfies `kosul`.
  std::optional<json> durum_bekle(masaustu::test::DenemeSayfasi& s, const std::function<bool(const json&)>& kosul) {
    auto j = s.bekle([&](const json& j) { return j["tur"] == "olay" && j["ad"] == "durum" && kosul(j["veri"]); }, SURE);
    if (!j) return std::nullopt;
    return (*j)["veri"];
  }

  template <class T>
  T calistir_ko(ekran::tasima::awaitable<T> is) {
    auto f = asio::co_spawn(d.havuz, std::move(is), asio::use_future);
    if (f.wait_for(SURE) != std::future_status::ready) throw std::runtime_error("zaman aşımı");
    return f.get();
  }

  ekran::test::TestTableti tablet_bagla(const ekran::Kimlik& kimlik) {
    auto b = calistir_ko(esi.baglan({asio::ip::make_address("127.0.0.1"), quic_portu}));
    if (!b) throw std::runtime_error(b.error().mesaj);
    return ekran::test::TestTableti(*b, kimlik, "Test iPad");
  }

  // The tray on the desktop's panel too, on the bus at this address.
  std::optional<std::string> tepsi_veri_yolu;
  // The program's wait at quit for released frame sources, when not its own.
  std::optional<ch::nanoseconds> kaynak_beklemesi;
  std::atomic<bool> kaynaklar_surdu{false};  // the quit's wait ended with a release still running
  test::HostDuzeni d;
  std::shared_ptr<ekran::test::SahteFabrika> fabrika = std::make_shared<ekran::test::SahteFabrika>();
  std::shared_ptr<test::KayitliAcici> acici = std::make_shared<test::KayitliAcici>();
  masaustu::test::KayitliAcici* pencere_acici = nullptr;
  std::uint16_t kopru_portu = 0;
  std::promise<int> kod;
  std::thread ana;
  std::shared_ptr<Kabuk> kabuk;
  masaustu::UygulamaTutamaci uygulama;
  std::uint16_t quic_portu = 0;
  ekran::tasima::test::TestEsi esi;
  std::vector<std::unique_ptr<masaustu::test::DenemeSayfasi>> sayfalar;
  std::uint64_t sonraki_id = 1;
};

}  // namespace

TEST_F(KabukUcaUc, EslesmeOnDokuzKomutTepsidenKesVeCik) {
  // First start: the settings window opens (the tray panel exists, hidden).
  ASSERT_TRUE(adres("ayarlar"));
  EXPECT_TRUE(uygulama->pencere("menu"));
  EXPECT_FALSE(*uygulama->pencere("menu")->gorunur_mu());
  auto& ayarlar = sayfa_ac("ayarlar");

  // The settings page opens the add-device window, whose page opens pairing.
  auto r = cagir(ayarlar, "pencere", R"({"ad": "cihaz-ekle"})");
  ASSERT_TRUE(r.tamam) << r.hata;
  auto& ekle = sayfa_ac("cihaz-ekle");
  r = cagir(ekle, "eslesme", R"({"acik": true})");
  ASSERT_TRUE(r.tamam) << r.hata;
  EXPECT_TRUE(r.durum_once);

  // A new tablet: the code it shows is the code the page is shown.
  auto kimlik = ekran::kimlik_uret();
  const auto acik = ortak::onaltilik_yaz(kimlik.acik());
  auto tablet = tablet_bagla(kimlik);
  ASSERT_TRUE(calistir_ko(tablet.tanis()));
  auto eslesme_kodu = calistir_ko(tablet.oku_tur<mesaj::EslesmeKodu>());
  ASSERT_TRUE(eslesme_kodu);
  auto onayli = durum_bekle(ekle, [](const json& v) { return !v["onay"].is_null(); });
  ASSERT_TRUE(onayli);
  EXPECT_EQ((*onayli)["onay"]["kod"], eslesme_kodu->kod);
  EXPECT_EQ((*onayli)["onay"]["ad"], "Test iPad");
  r = cagir(ekle, "onay_yanit", json{{"kabul", true}, {"kod", eslesme_kodu->kod}}.dump());
  ASSERT_TRUE(r.tamam) << r.hata;
  EXPECT_TRUE(r.durum_once);
  auto karar = calistir_ko(tablet.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar);
  EXPECT_TRUE(karar->kabul);
  ASSERT_TRUE(durum_bekle(ayarlar, [](const json& v) { return !v["bagli"].is_null(); }));

  // A file from the settings page reaches the tablet.
  d.dosya_koy("not.txt", "merhaba");
  const auto dosya = (d.veri() / "not.txt").string();
  r = cagir(ayarlar, "dosya_gonder", json{{"acik", acik}, {"yollar", json::array({dosya})}}.dump());
  ASSERT_TRUE(r.tamam) << r.hata;
  EXPECT_TRUE(r.durum_once);
  auto gelen = calistir_ko(tablet.dosya_al());
  ASSERT_TRUE(gelen);
  EXPECT_EQ(std::string(gelen->icerik.begin(), gelen->icerik.end()), "merhaba");
  // The host has the tablet's answer before the sessions end: a transfer cut by the end would tell
  // the page its failure later, among the commands below.
  auto aktarim = durum_bekle(ayarlar, [](const json& v) { return v["dosya"].is_object() && v["dosya"]["bitti"] == true; });
  ASSERT_TRUE(aktarim);
  EXPECT_TRUE((*aktarim)["dosya"]["hata"].is_null()) << (*aktarim)["dosya"].dump();

  // "Bağlantıyı Kes" in the tray menu ends every session.
  uygulama->menu_olayi("kes");
  auto kapanis = calistir_ko(tablet.baglanti()->kapanis());
  EXPECT_EQ(kapanis.neden, "Mac'te bağlantı kesildi");
  ASSERT_TRUE(durum_bekle(ayarlar, [](const json& v) { return v["bagli"].is_null(); }));
  ASSERT_TRUE(bekle([&] { return kabuk->host->baglilar.ile([](auto& b) { return b.empty(); }); }));

  // The nineteen commands with good and bad arguments: answer, error text, and whether the status
  // came first.
  const auto baska = std::string(64, 'b');
  const json BOS = nullptr;
  struct Satir {
    std::string komut;
    json args;
    std::optional<json> deger;  // none: refused
    std::string hata;           // the error text, or its start when it ends in "…"
    bool durum_once;
  };
  const std::vector<Satir> tablo = {
      {"durum", json::object(), json(), "", false},
      {"bilinmeyen", json::object(), {}, "bilinmeyen komut: bilinmeyen", false},
      {"unut", json::object(), {}, "unut komutunun acik argümanı geçersiz: eksik", false},
      {"unut", {{"acik", acik.substr(1)}}, {}, "geçersiz cihaz anahtarı", false},
      {"baglantiyi_kes", {{"acik", 1}}, {}, "baglantiyi_kes komutunun acik argümanı geçersiz: …", false},
      {"baglantiyi_kes", {{"acik", nullptr}}, BOS, "", false},
      {"eslesme", {{"acik", "evet"}}, {}, "eslesme komutunun acik argümanı geçersiz: …", false},
      {"eslesme", {{"acik", false}}, BOS, "", true},
      {"onay_yanit", {{"kod", "123 456"}}, {}, "onay_yanit komutunun kabul argümanı geçersiz: eksik", false},
      {"onay_yanit", {{"kabul", false}, {"kod", "123 456"}}, BOS, "", true},
      {"uygulama_yaz", {{"ayar", {{"ad", 5}}}}, {}, "uygulama_yaz komutunun ayar argümanı geçersiz: …", false},
      {"uygulama_yaz", {{"ayar", {{"ad", "Masa"}, {"ag_gorunur", false}}}}, BOS, "", true},
      {"giriste_baslat", json::object(), {}, "giriste_baslat komutunun acik argümanı geçersiz: eksik", false},
      {"giriste_baslat", {{"acik", true}}, BOS, "", true},
      {"ac", {{"hedef", "EKRANLAR"}}, {}, "bilinmeyen hedef: EKRANLAR", false},
      {"ac", {{"hedef", "ekranlar"}}, BOS, "", true},
      {"pencere", {{"ad", "../ayarlar"}}, {}, "pencere komutunun ad argümanı geçersiz: geçersiz pencere etiketi", false},
      {"pencere", {{"ad", "yenilikler"}}, BOS, "", false},
      {"menu_kapat", json::object(), BOS, "", false},
      {"ayar_yaz", {{"acik", acik}, {"ayar", {{"hz", "altmış"}}}}, {}, "ayar_yaz komutunun ayar argümanı geçersiz: …", false},
      {"ayar_yaz", {{"acik", baska}, {"ayar", json::object()}}, {}, "cihaz tanınmıyor", false},
      {"ayar_yaz", {{"acik", acik}, {"ayar", {{"kalite", "Dengeli"}}}}, BOS, "", true},
      {"profil", {{"acik", acik}}, {}, "profil komutunun acikMi argümanı geçersiz: eksik", false},
      {"profil", {{"acik", acik}, {"acikMi", true}}, {}, "bilgisayar bir ağa bağlı değil", false},
      {"ag_adi", {{"ad", nullptr}}, {}, "ag_adi komutunun ad argümanı geçersiz: …", false},
      {"ag_adi", {{"ad", "Ev"}}, {}, "bilgisayar bir ağa bağlı değil", false},
      {"dosya_gonder", {{"acik", acik}, {"yollar", {1, 2}}}, {}, "dosya_gonder komutunun yollar argümanı geçersiz: …", false},
      {"dosya_gonder", {{"acik", acik}, {"yollar", json::array({dosya})}}, {}, "cihaz bağlı değil", false},
      {"dosya_gonder", {{"acik", acik}, {"yollar", json::array()}}, BOS, "", true},
      {"dosya_goster", json::object(), {}, "dosya_goster komutunun yol argümanı geçersiz: eksik", false},
      {"dosya_goster", {{"yol", dosya}}, BOS, "", false},
      {"guncelleme_denetle", json::object(), BOS, "", true},
      {"guncelle_kur", json::object(), {}, "yeni sürüm yok", false},
      {"yenilikler_goruldu", json::object(), BOS, "", true},
  };
  for (auto& s : tablo) {
    SCOPED_TRACE(s.komut + " " + s.args.dump());
    auto c = cagir(ayarlar, s.komut, s.args.dump());
    if (s.deger) {
      ASSERT_TRUE(c.tamam) << c.hata;
      if (s.komut == "durum")
        EXPECT_EQ(c.deger["cihazlar"][0]["acik"], acik);
      else
        EXPECT_EQ(c.deger, *s.deger);
    } else {
      ASSERT_FALSE(c.tamam) << c.deger.dump();
      if (s.hata.ends_with("…"))
        EXPECT_TRUE(c.hata.starts_with(s.hata.substr(0, s.hata.size() - 3))) << c.hata;
      else
        EXPECT_EQ(c.hata, s.hata);
    }
    EXPECT_EQ(c.durum_once, s.durum_once);
  }
  EXPECT_TRUE(adres("yenilikler"));
  EXPECT_EQ(acici->kayitlar(), (std::vector<std::string>{"hedef ms-settings:display", "goster " + dosya}));
  EXPECT_EQ(kabuk->host->uygulama_ayari().ad, "Masa");

  // The tablet comes back (known now, no approval) and is live when the program is told to quit.
  auto tekrar = tablet_bagla(kimlik);
  ASSERT_TRUE(calistir_ko(tekrar.tanis()));
  karar = calistir_ko(tekrar.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar && karar->kabul);
  ASSERT_TRUE(bekle([&] { return kabuk->host->baglilar.ile([](auto& b) { return !b.empty(); }); }));
  const auto kullanim_once = d.dosya("kullanim.json");
  d.saat.ilerlet(ch::seconds(75));
  // The answer may not outlive the program: only the exit is waited for.
  EXPECT_EQ(ayarlar.komut(sonraki_id++, "cik"), 202);
  auto bitis = kod.get_future();
  ASSERT_EQ(bitis.wait_for(SURE), std::future_status::ready);
  EXPECT_EQ(bitis.get(), 0);
  ana.join();
  auto kullanim = d.dosya("kullanim.json");
  EXPECT_NE(kullanim, kullanim_once);
  auto kayit = kayit_oku(kullanim);
  ASSERT_TRUE(kayit) << kullanim;
  EXPECT_EQ(kayit->cihazlar.at(acik).son_sure, 75u) << kullanim;
}

namespace {

struct CikisSatiri {
  const char* ad;
  bool ekran::test::SahteKayit::*tutulan;  // what of the session's source takes long: its release or a picture
  ch::milliseconds beklemesi;              // the program's wait for released frame sources at quit
  bool birakma_biter;                      // the release ends within that wait
};
void PrintTo(const CikisSatiri& s, std::ostream* os) { *os << s.ad; }

class KabukCikisi : public KabukUcaUc, public ::testing::WithParamInterface<CikisSatiri> {
 protected:
  void SetUp() override {
    kaynak_beklemesi = GetParam().beklemesi;
    KabukUcaUc::SetUp();
  }
};

}  // namespace

// Quitting while a session's frame source is still being released (an encoder closing its stream),
// or while its frame thread is still encoding a picture: the program ends once the thread has ended
// and the source is gone, or when its wait for them is over.
TEST_P(KabukCikisi, BirakilanKareKaynaginiBekler) {
  const auto& s = GetParam();
  auto kayit = fabrika->kayit();
  ekran::test::KayitKapisi kapi(kayit, s.tutulan);
  const bool resim = s.tutulan == &ekran::test::SahteKayit::resim_tutulsun;

  auto kimlik = ekran::kimlik_uret();
  ASSERT_TRUE(kabuk->host->taninanlar->ile([&](ekran::TaninanDeposu& t) { return t.ekle("Test iPad", kimlik.acik()); }));
  auto tablet = tablet_bagla(kimlik);
  ASSERT_TRUE(calistir_ko(tablet.tanis()));
  auto karar = calistir_ko(tablet.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar && karar->kabul);
  if (resim) {
    ASSERT_TRUE(kayit->bekle([](auto& r) { return r.resimdeki > 0; }, SURE));
  }

  uygulama->cik(0);
  // The session ends with the program, and its source starts going (or its frame thread stays in
  // its picture).
  if (!resim) {
    ASSERT_TRUE(kayit->bekle([](auto& r) { return r.birakiliyor; }, SURE));
  }
  auto bitis = kod.get_future();
  if (s.birakma_biter) {
    EXPECT_EQ(bitis.wait_for(ch::milliseconds(300)), std::future_status::timeout);
    kapi.birak();
  }
  ASSERT_EQ(bitis.wait_for(SURE), std::future_status::ready);
  EXPECT_EQ(kayit->oku([](auto& r) { return r.kaynak_birakildi; }), s.birakma_biter);
  EXPECT_EQ(bitis.get(), 0);
  ana.join();
  // A quit that did not wait for the release tells its caller, whose process must not outlive it.
  EXPECT_EQ(kaynaklar_surdu.load(), !s.birakma_biter);
  // Nothing of the session outlives the test: its thread would meet the test program's end.
  kapi.birak();
  EXPECT_TRUE(kabuk->host->kaynak_birakici->bekle(SURE));
}

INSTANTIATE_TEST_SUITE_P(, KabukCikisi,
                         ::testing::Values(CikisSatiri{"BirakmaBiter", &ekran::test::SahteKayit::birakma_tutulsun,
                                                       ch::seconds(20), true},
                                           CikisSatiri{"BeklemeSinirli", &ekran::test::SahteKayit::birakma_tutulsun,
                                                       ch::milliseconds(200), false},
                                           CikisSatiri{"ResimBiter", &ekran::test::SahteKayit::resim_tutulsun,
                                                       ch::seconds(20), true},
                                           CikisSatiri{"ResimdeBeklemeSinirli",
                                                       &ekran::test::SahteKayit::resim_tutulsun,
                                                       ch::milliseconds(200), false}),
                         [](const auto& bilgi) { return std::string(bilgi.param.ad); });

namespace {

// The shell's tray on the desktop's panel: a private session bus (Debian's dbus-daemon) with a
// watcher and a menu client written with Python's D-Bus bindings (masaustu/test/test_masasi.py).
class KabukTepsisi : public KabukUcaUc {
 protected:
  void SetUp() override {
    tepsi_veri_yolu = yol.adres();
    KabukUcaUc::SetUp();
    ASSERT_FALSE(masa->kayit().is_null()) << "simge izleyiciye kaydolmadı";
  }

  json cevap(json k) {
    auto c = masa->komut(std::move(k));
    EXPECT_TRUE(c.contains("cevap")) << c.dump();
    return c.value("cevap", json());
  }
  // (label, enabled) of the menu's entries, in order; the separators as ("-", false).
  std::vector<std::pair<std::string, bool>> menu() {
    std::vector<std::pair<std::string, bool>> r;
    // Held by name: a range-for keeps no temporary alive below the one it iterates (g++ 12).
    auto duzen = cevap({{"komut", "menu"}});
    for (auto& o : duzen["duzen"][2]) {
      if (o[1].value("type", "") == "separator")
        r.emplace_back("-", false);
      else
        r.emplace_back(o[1]["label"], o[1]["enabled"]);
    }
    return r;
  }
  static json pikseller(bool bagli) {
    auto s = tepsi_simgesi(bagli);
    EXPECT_TRUE(s);
    return json::array({json::array({s->genislik, s->yukseklik, ortak::onaltilik_yaz(masaustu::sni::argb32(*s))})});
  }

  masaustu::test::OzelVeriYolu yol;
  std::unique_ptr<masaustu::test::TestMasasi> masa = std::make_unique<masaustu::test::TestMasasi>(yol.adres());
};

}  // namespace

TEST_F(KabukTepsisi, SimgeIpucuVeMenuOturumuIzlerKesVeCikMenudenCalisir) {
  auto o = cevap({{"komut", "ozellikler"}});
  EXPECT_EQ(o["IconPixmap"], pikseller(false));
  EXPECT_EQ(o["IconPixmap"][0][0], 68);
  EXPECT_EQ(o["IconPixmap"][0][1], 36);
  EXPECT_EQ(o["ToolTip"][2], "Ravez Oduvavi");
  EXPECT_EQ(o["Status"], "Active");
  EXPECT_EQ(o["ItemIsMenu"], false);
  using M = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(menu(), (M{{"Bağlı cihaz yok", false},
                       {"Bağlantıyı Kes", false},
                       {"-", false},
                       {"Cihaz Ekle…", true},
                       {"Ayarlar…", true},
                       {"-", false},
                       {"Ravez Oduvavi’den Çık", true}}));

  // A known tablet connects: the filled icon, its name in the tooltip and the status line, and the
  // disconnect entry enabled.
  auto kimlik = ekran::kimlik_uret();
  ASSERT_TRUE(kabuk->host->taninanlar->ile([&](ekran::TaninanDeposu& d) { return d.ekle("Test iPad", kimlik.acik()); }));
  masa->unut();
  auto tablet = tablet_bagla(kimlik);
  ASSERT_TRUE(calistir_ko(tablet.tanis()));
  auto karar = calistir_ko(tablet.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar && karar->kabul);
  ASSERT_FALSE(masa->sinyal("NewIcon").is_null());
  ASSERT_TRUE(bekle([&] { return cevap({{"komut", "ozellikler"}})["ToolTip"][2] == "Ravez Oduvavi: Test iPad bağlı"; }));
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["IconPixmap"], pikseller(true));
  auto d = durum_al(*kabuk);
  ASSERT_TRUE(d.bagli);
  const auto satir = durum_satiri(d.baglilar, d.bagli, d.hata);
  EXPECT_TRUE(satir.starts_with("Test iPad bağlı · ")) << satir;
  ASSERT_TRUE(bekle([&] { return menu()[0] == std::pair<std::string, bool>{satir, false}; }));
  EXPECT_EQ(menu()[1], (std::pair<std::string, bool>{"Bağlantıyı Kes", true}));

  // "Bağlantıyı Kes" clicked in the panel's menu ends the session; the tray goes back.
  EXPECT_TRUE(masa->komut({{"komut", "olay"}, {"id", 2}}).contains("cevap"));
  auto kapanis = calistir_ko(tablet.baglanti()->kapanis());
  EXPECT_EQ(kapanis.neden, "Mac'te bağlantı kesildi");
  ASSERT_TRUE(bekle([&] { return menu()[1] == std::pair<std::string, bool>{"Bağlantıyı Kes", false}; }));
  EXPECT_EQ(menu()[0], (std::pair<std::string, bool>{"Bağlı cihaz yok", false}));
  ASSERT_TRUE(bekle([&] { return cevap({{"komut", "ozellikler"}})["IconPixmap"] == pikseller(false); }));
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["ToolTip"][2], "Ravez Oduvavi");

  // The quit entry ends the program with code 0 (the item leaves the bus with the application).
  EXPECT_TRUE(masa->komut({{"komut", "olay"}, {"id", 7}}).contains("cevap"));
  auto bitis = kod.get_future();
  ASSERT_EQ(bitis.wait_for(SURE), std::future_status::ready);
  EXPECT_EQ(bitis.get(), 0);
  ana.join();
}

TEST_F(KabukTepsisi, EtkinlestirmePaneliNoktaninYanindaAcipKapatirAyarlarMenudenAcilir) {
  // A left click on the icon at the top right: the panel opens just below the point.
  auto panel = uygulama->pencere("menu");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(masa->komut({{"komut", "etkinlestir"}, {"x", 1900}, {"y", 10}}).contains("cevap"));
  ASSERT_TRUE(bekle([&] { return panel->gorunur_mu().value_or(false); }));
  auto konum = panel->durum()->konum;
  ASSERT_TRUE(konum);
  auto boyut = panel->dis_boyut().value_or(masaustu::FizikselBoyut{});
  EXPECT_EQ(konum->y, 10 + 12 + 6);  // below the 24-pixel square around the point, 6 pixels away
  EXPECT_LE(konum->x, 1900);
  EXPECT_GE(konum->x + static_cast<std::int32_t>(boyut.genislik), 1900 - 6 - 12);
  EXPECT_EQ(konum->x + static_cast<std::int32_t>(boyut.genislik), 1920 - 6);  // kept inside the screen

  // The second click closes it.
  EXPECT_TRUE(masa->komut({{"komut", "etkinlestir"}, {"x", 1900}, {"y", 10}}).contains("cevap"));
  ASSERT_TRUE(bekle([&] { return !panel->gorunur_mu().value_or(true); }));

  // "Ayarlar…" opens the settings window again once it was closed.
  auto acilislar = [&] {
    std::size_t n = 0;
    for (auto& a : pencere_acici->acilislar()) n += a.etiket == "ayarlar";
    return n;
  };
  ASSERT_TRUE(adres("ayarlar"));
  ASSERT_TRUE(uygulama->pencere("ayarlar")->kapat());
  ASSERT_TRUE(bekle([&] { return !uygulama->pencere("ayarlar"); }));
  const auto once = acilislar();
  EXPECT_TRUE(masa->komut({{"komut", "olay"}, {"id", 5}}).contains("cevap"));
  ASSERT_TRUE(bekle([&] { return uygulama->pencere("ayarlar") && acilislar() > once; }));

  // The panel restarts: the new watcher gets the item again.
  masa.reset();
  masa = std::make_unique<masaustu::test::TestMasasi>(yol.adres());
  ASSERT_FALSE(masa->kayit().is_null());
  EXPECT_EQ(cevap({{"komut", "ozellikler"}})["ToolTip"][2], "Ravez Oduvavi");
}
