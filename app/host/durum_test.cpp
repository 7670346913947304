/*
 * Tests for the host's status: the object `durum` returns, and the JSON text `durum_metni` makes
 * of it, for a fresh host and for one with live sessions and a pending approval. Also covered are
 * the network part when the address changes, the daily, weekly and total usage sums of
 * `kullanim_ozeti`, and the device list built without usage records. The `YerelSaat` fixture sets
 * the time zone and converts local times; `HostDuzeni` supplies the injected clock, data folder,
 * known devices and local address, and `kur` builds the host from them.
 */
#include "app/host/durum.hpp"

#include <gtest/gtest.h>

#include "app/host/host.hpp"
#include "app/host/olay_dongusu.hpp"
#include "app/host/onay.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "app/host/test/yerel_saat.hpp"

using namespace app;
using app::test::anahtar;
using app::test::anahtar_metni;
using app::test::HostDuzeni;
namespace ch = std::chrono;

namespace {

// A wall-clock instant from milliseconds since the Unix epoch, used as the "now" passed to
// `kullanim_ozeti`.
ortak::DuvarZamani an(std::uint64_t ms) { return ortak::DuvarZamani{ch::milliseconds{ms}}; }

// One device's settings as `durum_metni` prints them when nothing was changed. The second device
// shows this text as it is; the first shows it with `"ayna"` switched to true.
const std::string VARSAYILAN_AYAR =
    R"({"ust_ornekle":false,"kenar_cikis":true,"yerlesim":"Sol","girdi":true,"itme":"Orta","ctrl_komut":true,)"
    R"("serit":true,"cozunurluk":null,"hz":null,"kayma":null,"kalite":"EnIyi","pil_tasarrufu":true,"ayna":false,)"
    R"("pano":true})";

}  // namespace

using DurumOzeti = test::YerelSaat;

// With no devices, no network and no session, every optional part is null and the usage sums are
// zero. `"giriste_baslat"` echoes the false argument.
TEST_F(DurumOzeti, YeniHostunDurumu) {
  HostDuzeni d;
  auto& h = d.kur();
  EXPECT_EQ(durum_metni(h->durum(false)),
            R"({"ad":"MASAUSTU-1","sistem_adi":"MASAUSTU-1","cihazlar":[],"bagli":null,"baglilar":[],)"
            R"("eslesme":false,"onay":null,"son_ret":null,"hata":null,)"
            R"("izinler":{"ekran":true,"erisilebilirlik":true},)"
            R"("uygulama":{"vurgu":"#FF8A3D","ag_gorunur":true,"acilis":true,"ad":"","en_cok_tablet":1,)"
            R"("ag_adlari":{},"son_surum":"","otomatik_guncelle":true},)"
            R"("giriste_baslat":false,"surum":"0.1.0","mac_ekrani":[1920.0,1080.0],"isletim":"windows",)"
            R"("sanal_ekran":{"kurulu":true,"yonetici":false},"ipad_kablo":{"takili":false,"apple":true},)"
            R"("kullanim":{"bugun":0,"hafta":0,"toplam":0},"ag":null,"dosya":null,)"
            R"("guncelleme":{"surum":null,"notlar":null,"iniyor":null,"hata":null,"denetlendi":null},)"
            R"("en_cok_tablet_siniri":1,"kayit_uyarisi":null})");
}

TEST_F(DurumOzeti, CanliOturumVeBekleyenOnayIleDurum) {
  // The day and week boundaries for the usage sums are taken in this zone.
  bolge("UTC0");
  HostDuzeni d;
  // 2023-11-14 (a Tuesday) 22:13:20 UTC is the clock's start; Monday 2023-11-13 begins the week.
  d.dosya_koy("kullanim.json",
              R"({"gunler": {"2023-11-12": 7, "2023-11-13": 100, "2023-11-14": 50, "2023-02-30": 99, "2023-12-01": 5},)"
              R"("cihazlar": {")" + anahtar_metni(1) + R"(": {"son": 1699990000000, "son_sure": 120, "toplam": 300}}})");
  // The usage file has to be in place before `kur`, because the host reads it only at creation.
  auto& h = d.kur();
  d.tani(1);
  d.tani(2, "Eski Telefon", ekran::CihazTuru::Android);
  // The network key is the first three octets of this address, "192.168.1". That key is what
  // `ag_adi` names "Ev" and what device 1's profile and settings are stored under.
  d.adres_ayarla("192.168.1.23");
  h->ag_yenile();
  ASSERT_TRUE(h->ag_adi("Ev"));
  ASSERT_TRUE(h->profil(anahtar_metni(1), true));
  ekran::CihazAyari evde;
  evde.ayna = true;
  ASSERT_TRUE(h->ayar_yaz(anahtar_metni(1), evde));

  ekran::EkranAyari ekran_ayari{.genislik = 2732, .yukseklik = 2048, .hz = 120};
  EXPECT_TRUE(olayi_isle(*h, ekran::olay::Baglandi{"iPad Pro", anahtar(1), ekran_ayari}));
  // 90.5 s pass, but only whole seconds are counted. The live session therefore adds 90 s to
  // usage. Today becomes 50 + 90 = 140, the week 100 + 50 + 90 = 240, and the total 7 + 100 + 50 +
  // 5 + 90 = 252, with the invalid "2023-02-30" left out.
  d.saat.ilerlet(ch::milliseconds(90'500));
  olayi_isle(*h, ekran::olay::Pil{anahtar(1), 80, true, false});
  olayi_isle(*h, ekran::olay::Olcum{anahtar(1), 20000, 3, 12, 60});
  olayi_isle(*h, ekran::olay::DosyaGeldi{anahtar(1), "/home/u/İndirilenler/foto.png"});

  h->eslesme(true);
  // Only the sending half goes into the request; the receiving half is dropped.
  auto [cevap, _] = ortak::tek_seferlik<bool>();
  // The request is accepted only because pairing was opened just above.
  ASSERT_TRUE(onay_istegi_isle(*h, ekran::OnayIstegi{.ad = "Galaxy",
                                                     .kod = "123 456",
                                                     .tur = ekran::CihazTuru::Android,
                                                     .ekran = {2560, 1600, 0},
                                                     .adres = asio::ip::make_address("192.168.1.50"),
                                                     .cevap = std::move(cevap)}));
  // Set directly, as the listener would set it when its start fails; the status shows it
  // unchanged.
  h->hata.ile([](auto& x) { x = "UDP 7180 açılamadı: başka bir Ravez Oduvavi açık olabilir (Address already in use)"; });
  h->guncelleme.ile([](auto& g) {
    g.surum = "0.2.0";
    g.denetlendi = 1700000000000;
  });
  // Through `kayit_uyar`, so that the line also goes to the event log and lands in
  // `kayit_uyarisi`.
  h->kayit_uyar("kimlik.hex okunamadı; yeni kimlik oluşturuldu; dosya kimlik.hex.bozuk olarak saklandı");

  auto k1 = anahtar_metni(1);
  auto k2 = anahtar_metni(2);
  const std::string bagli =
      R"({"acik":")" + k1 + R"(","ad":"iPad Pro","genislik":2732,"yukseklik":2048,"hz":120,)"
      R"("baslangic":1700000000000,"rtt_ms":12,"kare_sn":60,"kbit":20000,"pil":[80,true],"tasarruf":false,)"
      R"("kip":"Genislet","tur":"Ios"})";
  auto evde_json = VARSAYILAN_AYAR;
  // 12 is the length of `"ayna":false` with its quotes, so exactly that pair is replaced.
  evde_json.replace(evde_json.find(R"("ayna":false)"), 12, R"("ayna":true)");
  // The approval's `bitis` is the current time 1700000090500 plus 60000. The file's `an` is the
  // moment the file event was handled, after the clock advance.
  EXPECT_EQ(durum_metni(h->durum(true)),
            R"({"ad":"MASAUSTU-1","sistem_adi":"MASAUSTU-1","cihazlar":[)"
            R"({"acik":")" + k1 + R"(","ad":"Tablet","tur":"Ios","son":[2048,1536,60],"panel":[2048,1536,120,264],)"
            R"("ayar":)" + evde_json + R"(,"profil":true,"son_baglanti":[1699990000000,120],"toplam_sure":300},)"
            R"({"acik":")" + k2 + R"(","ad":"Eski Telefon","tur":"Android","son":[2048,1536,60],)"
            R"("panel":[2048,1536,120,264],"ayar":)" + VARSAYILAN_AYAR +
            R"(,"profil":false,"son_baglanti":null,"toplam_sure":0}],)"
            R"("bagli":)" + bagli + R"(,"baglilar":[)" + bagli + R"(],"eslesme":true,)"
            R"("onay":{"ad":"Galaxy","kod":"123 456","tur":"Android","ekran":[2560,1600,0],)"
            R"("adres":"192.168.1.50","bitis":1700000150500},"son_ret":null,)"
            R"~("hata":"UDP 7180 açılamadı: başka bir Ravez Oduvavi açık olabilir (Address already in use)",)~"
            R"("izinler":{"ekran":true,"erisilebilirlik":true},)"
            R"("uygulama":{"vurgu":"#FF8A3D","ag_gorunur":true,"acilis":true,"ad":"","en_cok_tablet":1,)"
            R"("ag_adlari":{"192.168.1":"Ev"},"son_surum":"","otomatik_guncelle":true},)"
            R"("giriste_baslat":true,"surum":"0.1.0","mac_ekrani":[1920.0,1080.0],"isletim":"windows",)"
            R"("sanal_ekran":{"kurulu":true,"yonetici":false},"ipad_kablo":{"takili":false,"apple":true},)"
            R"("kullanim":{"bugun":140,"hafta":240,"toplam":252},"ag":{"anahtar":"192.168.1","ad":"Ev"},)"
            R"("dosya":{"ad":"foto.png","yol":"/home/u/İndirilenler/foto.png","gelen":true,"cihaz":"iPad Pro",)"
            R"("binde":1000,"bitti":true,"hata":null,"an":1700000090500},)"
            R"("guncelleme":{"surum":"0.2.0","notlar":null,"iniyor":null,"hata":null,"denetlendi":1700000000000},)"
            R"("en_cok_tablet_siniri":1,)"
            R"("kayit_uyarisi":"kimlik.hex okunamadı; yeni kimlik oluşturuldu; dosya kimlik.hex.bozuk olarak saklandı"})");
}

TEST_F(DurumOzeti, AgYokkenTemelAyarlarVeAdsizAg) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1);
  d.adres_ayarla("10.0.0.5");
  h->ag_yenile();
  ASSERT_TRUE(h->profil(anahtar_metni(1), true));
  ekran::CihazAyari ayar;
  ayar.ayna = true;
  ASSERT_TRUE(h->ayar_yaz(anahtar_metni(1), ayar));
  // The network is known by its key even without a name, so the name is empty.
  EXPECT_EQ(h->durum(false).ag, (AgBilgisi{"10.0.0", ""}));

  // Once there is no address, there is no network key. Device 1's profile belongs to the "10.0.0"
  // network, so its own settings stop applying.
  d.adres_ayarla(std::nullopt);
  h->ag_yenile();
  auto durum = h->durum(false);
  EXPECT_EQ(durum.ag, std::nullopt);
  EXPECT_FALSE(durum.cihazlar.at(0).profil);
  EXPECT_FALSE(durum.cihazlar.at(0).ayar.ayna) << "the base settings are in force";
}

// Each row gives the daily counts, the local start times of live sessions, the current local time,
// and the expected today, week and total figures in seconds.
TEST_F(DurumOzeti, KullanimToplamlari) {
  struct Durum {
    const char* ad;
    const char* bolge;
    std::map<std::string, std::uint64_t> gunler;
    std::vector<Yerel> canli;
    Yerel simdi;
    KullanimOzeti beklenen;
  };
  // 2023-11-13 is a Monday. In the last zone, midnight of Sunday 2026-10-18 is skipped.
  for (auto& c : std::vector<Durum>{
           {"yalnız günler", "UTC0",
            {{"2023-11-12", 7}, {"2023-11-13", 100}, {"2023-11-14", 50}, {"2023-11-15", 5}},
            {},
            {2023, 11, 14, 12, 0},
            {50, 150, 162}},
           {"tarih olmayan anahtarlar", "UTC0",
            {{"2023-02-30", 1}, {"yarin", 2}, {"2023-11-14x", 4}, {"2023-11-14", 8}},
            {},
            {2023, 11, 14, 12, 0},
            {8, 8, 8}},
           {"iki oturum bir kez sayılır", "UTC0", {}, {{2023, 11, 14, 10, 30}, {2023, 11, 14, 10, 0}},
            {2023, 11, 14, 11, 0}, {3600, 3600, 3600}},
           {"dünden süren oturum", "UTC0", {}, {{2023, 11, 13, 23, 0}}, {2023, 11, 14, 1, 0}, {3600, 7200, 7200}},
           {"pazartesiye geçen oturum", "UTC0", {}, {{2023, 11, 12, 23, 0}}, {2023, 11, 13, 1, 0},
            {3600, 3600, 7200}},
           {"başlangıç gelecekte", "UTC0", {}, {{2023, 11, 14, 12, 0, 5}}, {2023, 11, 14, 12, 0}, {0, 0, 0}},
           {"gece yarısı atlanan gün", "XST3XDT,M10.3.0/0,M2.3.0/1", {}, {{2026, 10, 17, 22, 0}},
            {2026, 10, 18, 2, 0}, {10800, 10800, 10800}},
       }) {
    // Reset for each row, since the last row uses a zone other than UTC.
    bolge(c.bolge);
    std::optional<std::uint64_t> en_erken;
    // Overlapping sessions count once, from the earliest start. For example, starts at 10:30 and
    // 10:00 with now at 11:00 give 3600 s. With no live session the optional stays empty.
    for (auto& y : c.canli) en_erken = std::min(en_erken.value_or(UINT64_MAX), yerel_ms(y));
    // Dates later than today still count toward the total; keys that are not real dates count
    // nowhere. In the DST row the session runs from 22:00 to 02:00 local time, which is three real
    // hours because the clock skips from 00:00 to 01:00. All 10800 s are expected in today.
    EXPECT_EQ(kullanim_ozeti(c.gunler, en_erken, an(yerel_ms(c.simdi))), c.beklenen) << c.ad;
  }
}

// A usage record kept under another key does not attach to this device. The device therefore has
// no last connection, a total of zero and no profile on the "10.0.0" network.
TEST(DurumCihazListesi, KullanimKaydiOlmayanCihaz) {
  ekran::Taninan t{.ad = "A", .acik = anahtar_metni(3)};
  auto liste = cihaz_listesi_olustur({t}, {{anahtar_metni(4), CihazKullanimi{1, 2, 3}}}, "10.0.0");
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].son_baglanti, std::nullopt);
  EXPECT_EQ(liste[0].toplam_sure, 0u);
  EXPECT_FALSE(liste[0].profil);
}
