/*
 * Checks the command dispatcher from the page's side: a KabukDuzeni fixture runs each command by
 * name with JSON arguments and reports the answer along with how many status pushes came before
 * it. The main test walks one table of rows in order against a single fixture, so each row sees
 * the state that earlier rows left behind. A row's optional check runs after its own assertions.
 * Further tests cover the file dialog path, many dialogs waiting at once, matching the approval
 * code, update checks, opener failures and the login task case.
 */
#include "app/kabuk/komutlar.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <functional>
#include <future>
#include <set>
#include <vector>

#include "app/host/onay.hpp"
#include "app/kabuk/test/kabuk_duzeni.hpp"
#include "ortak/dosya.hpp"
#include "ortak/json_yaz.hpp"

using namespace app;
using app::test::anahtar_metni;
using app::test::KabukDuzeni;
using masaustu::JsonDeger;
namespace fs = std::filesystem;

namespace {

// The answer of commands that succeed with nothing to return; rows compare against it as a JSON
// null.
const JsonDeger BOS = JsonDeger(nullptr);

// One call of the table: the answer (a JSON value, or the text the page's call is rejected with)
// and whether the status was pushed before it.
struct Beklenen {
  // Implicit, so a row can give a JSON value directly as its expected answer.
  Beklenen(JsonDeger d) : deger(std::move(d)) {}
  // Implicit, so a string literal in a row means an expected error text; deger stays empty, which
  // dene reads as a refusal.
  Beklenen(const char* h) : hata(h) {}
  std::optional<JsonDeger> deger;  // none: refused
  std::string hata;                // the error text, or its start when it ends in "…"
};

// One table row. yayildi asks for exactly one status push before the answer, or none when false.
struct Satir {
  std::string komut;
  std::string args;
  Beklenen cevap;
  bool yayildi;
  // Runs against the same fixture after the row's checks, so it can inspect side effects or
  // prepare state for later rows, as the ag_adi row does by giving the host an address.
  std::function<void(KabukDuzeni&)> sonra = {};
};

// Labels failures with the command and its raw argument text.
std::string aciklama(const Satir& s) { return s.komut + " " + s.args; }

// Checks the answer first, then the push count, then the row's own check, all on the shared
// fixture.
void dene(KabukDuzeni& d, const Satir& s) {
  SCOPED_TRACE(aciklama(s));
  auto c = d.komut(s.komut, s.args);
  if (s.cevap.deger) {
    // ASSERT ends the row on the wrong kind of answer, so the value or the error below is read
    // only when it exists.
    ASSERT_TRUE(c.sonuc) << c.sonuc.error().mesaj;
    EXPECT_EQ(*c.sonuc, *s.cevap.deger);
  } else {
    auto& beklenen = s.cevap.hata;
    ASSERT_FALSE(c.sonuc) << ortak::json::sikisik_metin(*c.sonuc);
    // A trailing ellipsis fixes only the start of the message, since the rest comes from the JSON
    // reader; the ellipsis is three bytes in UTF-8, hence size() - 3. Example: "unknown variant…"
    // only requires the message to start with "unknown variant".
    if (beklenen.ends_with("…"))
      EXPECT_TRUE(c.sonuc.error().mesaj.starts_with(beklenen.substr(0, beklenen.size() - 3))) << c.sonuc.error().mesaj;
    else
      EXPECT_EQ(c.sonuc.error().mesaj, beklenen);
  }
  // Pushes counted before the answer arrived: 1 when yayildi, 0 otherwise, never more.
  EXPECT_EQ(c.onceki_durumlar, s.yayildi ? 1u : 0u);
  if (s.sonra) s.sonra(d);
}

// Quotes a path as a JSON string, so folder and file paths can be spliced into the argument text.
std::string metin(const std::string& s) { return ortak::json::sikisik_metin(ortak::json::metin_degeri(s)); }

}  // namespace

// The front and back names are pinned, and a set of the nineteen entries still has nineteen
// members, so no name repeats.
TEST(Komutlar, AdlarKayitSirasinda) {
  EXPECT_EQ(KOMUT_ADLARI.front(), "durum");
  EXPECT_EQ(KOMUT_ADLARI.back(), "yenilikler_goruldu");
  std::set<std::string_view> farkli(KOMUT_ADLARI.begin(), KOMUT_ADLARI.end());
  EXPECT_EQ(farkli.size(), 19u);
}

// Accepted: lowercase ASCII letters, digits and hyphen, from 1 up to exactly 32 characters.
// Rejected: empty, uppercase, underscore, space, newline, non-ASCII, path parts, and 33
// characters.
TEST(Komutlar, PencereEtiketleri) {
  for (auto e : {"ayarlar", "cihaz-ekle", "menu", "yenilikler", "a", "0-9", "abcdefghijklmnopqrstuvwxyz012345"})
    EXPECT_TRUE(pencere_etiketi_gecerli_mi(e)) << e;
  for (auto e : {"", "Ayarlar", "cihaz_ekle", "cihaz ekle", "ayarlar\n", "ağ", "../x", "abcdefghijklmnopqrstuvwxyz0123456"})
    EXPECT_FALSE(pencere_etiketi_gecerli_mi(e)) << e;
}

// Device 7, named iPad, is recognised and a file exists to send; durum reads the host's status
// afresh on each call, so every check sees the current state.
TEST(Komutlar, OnDokuzKomutIyiVeKotuArgumanlarla) {
  KabukDuzeni d;
  d.h.tani(7, "iPad");
  const auto acik = anahtar_metni(7);
  // Key 8 is never recognised, which the `cihaz tanınmıyor` row relies on.
  const auto baska = anahtar_metni(8);
  d.h.dosya_koy("gonderilecek.txt", "merhaba");
  const auto dosya = (d.h.veri() / "gonderilecek.txt").string();
  const auto klasor = d.h.klasor.yol().string();
  auto durum = [&] { return d.h.host->durum(false); };

  // Row order matters: eslesme is switched on before the onay_yanit rows, the ag_adi row's check
  // gives the host an address before profil can succeed, unut of the real device comes near the
  // end because earlier rows need it, and cik is last because it stops the loop.
  const std::vector<Satir> tablo = {
      {"durum", R"({"fazla": true})", ortak::json::yaz(durum()), false},
      {"Durum", "{}", "bilinmeyen komut: Durum", false},
      {"durum ", "{}", "bilinmeyen komut: durum ", false},
      {"unut", "{}", "unut komutunun acik argümanı geçersiz: eksik", false},
      {"unut", R"({"acik": 5})", "unut komutunun acik argümanı geçersiz: invalid type: integer `5`, expected a string",
       false},
      {"unut", R"({"acik": ")" + acik.substr(1) + R"("})", "geçersiz cihaz anahtarı", false,
       [&](KabukDuzeni&) { EXPECT_EQ(durum().cihazlar.size(), 1u); }},
      {"baglantiyi_kes", R"({"acik": true})",
       "baglantiyi_kes komutunun acik argümanı geçersiz: invalid type: boolean `true`, expected a string", false},
      {"baglantiyi_kes", R"({"acik": null})", BOS, false},
      {"baglantiyi_kes", "{}", BOS, false},
      {"baglantiyi_kes", R"({"acik": ")" + acik + R"("})", BOS, false},
      {"eslesme", R"({"acik": "evet"})", "eslesme komutunun acik argümanı geçersiz: …", false,
       [&](KabukDuzeni&) { EXPECT_FALSE(durum().eslesme); }},
      {"eslesme", R"({"acik": true})", BOS, true, [&](KabukDuzeni&) { EXPECT_TRUE(durum().eslesme); }},
      {"eslesme", R"({"acik": true})", BOS, true},
      {"onay_yanit", "{}", "onay_yanit komutunun kabul argümanı geçersiz: eksik", false},
      {"onay_yanit", R"({"kabul": true, "kod": 123456})", "onay_yanit komutunun kod argümanı geçersiz: …", false},
      {"onay_yanit", R"({"kabul": false})", BOS, true},
      {"onay_yanit", R"({"kabul": true, "kod": "123 456"})", BOS, true},
      {"uygulama_yaz", "{}", "uygulama_yaz komutunun ayar argümanı geçersiz: eksik", false},
      {"uygulama_yaz", R"({"ayar": {"ag_gorunur": "evet"}})", "uygulama_yaz komutunun ayar argümanı geçersiz: …", false,
       [&](KabukDuzeni& d) { EXPECT_EQ(d.dosya("uygulama.json"), ""); }},
      {"uygulama_yaz", R"({"ayar": {"ad": "  Masa;üstü  ", "en_cok_tablet": 3}})", BOS, true,
       [&](KabukDuzeni& d) {
         // The name is trimmed and its semicolon dropped: "  Masa;üstü  " becomes "Masaüstü".
         EXPECT_EQ(durum().ad, "Masaüstü");
         // 3 is asked for, yet the saved file holds 1.
         EXPECT_NE(d.dosya("uygulama.json").find("\"en_cok_tablet\": 1"), std::string::npos);
       }},
      {"giriste_baslat", R"({"acik": 1})", "giriste_baslat komutunun acik argümanı geçersiz: …", false},
      {"giriste_baslat", R"({"acik": true})", BOS, true,
       [&](KabukDuzeni& d) { EXPECT_TRUE(*d.sahte->oturum_acilisi->etkin_mi()); }},
      {"ac", R"({"hedef": "Ekranlar"})", "bilinmeyen hedef: Ekranlar", false},
      {"ac", R"({"hedef": "ekranlar "})", "bilinmeyen hedef: ekranlar ", false},
      {"ac", R"({})", "ac komutunun hedef argümanı geçersiz: eksik", false,
       [&](KabukDuzeni& d) { EXPECT_TRUE(d.acici->kayitlar().empty()); }},
      {"ac", R"({"hedef": "ekranlar"})", BOS, true},
      {"ac", R"({"hedef": "apple-devices"})", BOS, true,
       [&](KabukDuzeni& d) {
         // The opener's records accumulate: the ekranlar row and this row each opened one address,
         // in that order.
         EXPECT_EQ(d.acici->kayitlar(), (std::vector<std::string>{"hedef ms-settings:display",
                                                                  "hedef ms-windows-store://pdp/?ProductId=9NP83LWLPZ9K"}));
       }},
      {"pencere", R"({"ad": "Ayarlar"})", "pencere komutunun ad argümanı geçersiz: geçersiz pencere etiketi", false},
      {"pencere", R"({"ad": ""})", "pencere komutunun ad argümanı geçersiz: geçersiz pencere etiketi", false},
      {"pencere", R"({"ad": ")" + std::string(33, 'a') + R"("})",
       "pencere komutunun ad argümanı geçersiz: geçersiz pencere etiketi", false,
       [&](KabukDuzeni& d) { EXPECT_TRUE(d.pencere_etiketleri().empty()); }},
      {"pencere", R"({"ad": "cihaz-ekle"})", BOS, false,
       [&](KabukDuzeni& d) { EXPECT_EQ(d.pencere_etiketleri(), (std::vector<std::string>{"cihaz-ekle"})); }},
      {"menu_kapat", "{}", BOS, false},
      {"ayar_yaz", R"({"acik": ")" + acik + R"("})", "ayar_yaz komutunun ayar argümanı geçersiz: eksik", false},
      {"ayar_yaz", R"({"acik": ")" + acik + R"(", "ayar": {"kalite": "Yok"}})",
       "ayar_yaz komutunun ayar argümanı geçersiz: unknown variant…", false},
      {"ayar_yaz", R"({"acik": ")" + baska + R"(", "ayar": {}})", "cihaz tanınmıyor", false},
      {"ayar_yaz", R"({"acik": ")" + acik + R"(", "ayar": {"kalite": "Dengeli"}})", BOS, true,
       [&](KabukDuzeni&) { EXPECT_EQ(durum().cihazlar.at(0).ayar.kalite, ekran::Kalite::Dengeli); }},
      {"profil", R"({"acik": ")" + acik + R"("})", "profil komutunun acikMi argümanı geçersiz: eksik", false},
      {"profil", R"({"acik": ")" + acik + R"(", "acikMi": true})", "bilgisayar bir ağa bağlı değil", false},
      {"ag_adi", R"({"ad": "Ev"})", "bilgisayar bir ağa bağlı değil", false,
       [&](KabukDuzeni& d) {
         // Until the host has an address, profil and ag_adi fail as not connected to a network;
         // after this refresh the network's prefix is 192.168.1, as the later ag_adi row checks.
         d.h.adres_ayarla("192.168.1.5");
         d.h.host->ag_yenile();
       }},
      {"profil", R"({"acik": ")" + acik + R"(", "acikMi": true})", BOS, true,
       [&](KabukDuzeni&) { EXPECT_TRUE(durum().cihazlar.at(0).profil); }},
      {"ag_adi", R"({"ad": 5})", "ag_adi komutunun ad argümanı geçersiz: …", false},
      {"ag_adi", R"({"ad": "  Ev  "})", BOS, true,
       [&](KabukDuzeni&) { EXPECT_EQ(durum().ag, (AgBilgisi{"192.168.1", "Ev"})); }},
      {"dosya_gonder", R"({"acik": ")" + acik + R"(", "yollar": "x"})", "dosya_gonder komutunun yollar argümanı geçersiz: …",
       false},
      {"dosya_gonder", R"({"yollar": []})", "dosya_gonder komutunun acik argümanı geçersiz: eksik", false},
      {"dosya_gonder", R"({"acik": ")" + acik + R"(", "yollar": []})", BOS, true},
      {"dosya_gonder", R"({"acik": ")" + acik + R"(", "yollar": [)" + metin(klasor) + ", " + metin(klasor + "/yok") + "]}",
       BOS, true},
      {"dosya_gonder", R"({"acik": ")" + acik + R"(", "yollar": [)" + metin(dosya) + ", " + metin(dosya) + "]}",
       "cihaz bağlı değil", false, [&](KabukDuzeni&) { EXPECT_FALSE(durum().dosya); }},
      {"dosya_gonder", R"({"acik": "xyz", "yollar": [)" + metin(dosya) + "]}", "geçersiz cihaz anahtarı", false},
      {"dosya_goster", R"({"yol": null})", "dosya_goster komutunun yol argümanı geçersiz: …", false},
      {"dosya_goster", R"({"yol": "/yok/bir dosya.txt"})", BOS, false,
       [&](KabukDuzeni& d) { EXPECT_EQ(d.acici->kayitlar().back(), "goster /yok/bir dosya.txt"); }},
      {"guncelleme_denetle", "{}", BOS, true},
      {"guncelle_kur", "{}", "yeni sürüm yok", false},
      {"yenilikler_goruldu", R"({"fazla": 1})", BOS, true,
       [&](KabukDuzeni& d) {
         // Marking the news as seen records the version both in the status and in uygulama.json;
         // the second call with empty arguments pushes again.
         EXPECT_EQ(durum().uygulama.son_surum, "0.1.0");
         EXPECT_NE(d.dosya("uygulama.json").find("\"son_surum\": \"0.1.0\""), std::string::npos);
       }},
      {"yenilikler_goruldu", "{}", BOS, true},
      {"unut", R"({"acik": ")" + acik + R"("})", BOS, true,
       [&](KabukDuzeni& d) {
         EXPECT_TRUE(durum().cihazlar.empty());
         // Forgetting drops the device from the status and its key from the saved
         // recognised-devices file.
         EXPECT_EQ(d.dosya("taninanlar.json").find(acik), std::string::npos);
       }},
      {"cik", "{}", BOS, false,
       [&](KabukDuzeni& d) {
         // cik answers first; the loop reports finished only after the fixture processes pending
         // work.
         d.isle();
         EXPECT_TRUE(d.sahte->uygulama->dongu().bitti_mi());
       }},
  };
  for (auto& s : tablo) dene(d, s);
}

// durum answers the same JSON the host's status writes out, devices included by name.
TEST(Komutlar, DurumAnlikGoruntuyuDondurur) {
  KabukDuzeni d;
  d.h.tani(3, "Tab");
  auto c = d.komut("durum");
  ASSERT_TRUE(c.sonuc);
  EXPECT_EQ(*c.sonuc, ortak::json::yaz(d.h.host->durum(false)));
  EXPECT_EQ((*c.sonuc)["cihazlar"][0]["ad"], "Tab");
}

// With yollar null, dosya_gonder opens a file dialog titled DOSYA_SECME_BASLIGI and waits for the
// choice, which the test gives by hand.
TEST(Komutlar, DosyaGonderPencereIleSecilir) {
  KabukDuzeni d;
  d.h.tani(7, "iPad");
  const auto acik = anahtar_metni(7);
  // A live session of the device that listens to the host's messages.
  BagliCihaz satir;
  satir.acik = acik;
  satir.ad = "iPad";
  // A connected session of the device is put in place so the send is not refused as not connected;
  // the subscriber sees what the host broadcasts.
  d.h.host->baglilar.ile([&](auto& b) { b.push_back(satir); });
  auto alici = d.h.host->yayin.abone_ol();
  d.h.dosya_koy("a.txt", "a");
  const auto istek = R"({"acik": ")" + acik + R"(", "yollar": null})";

  // Cancelled: nothing sent, nothing pushed.
  auto c = d.komut_gonder("dosya_gonder", istek);
  // Processing while waiting lets the command's task reach the dialog; the count of titles shows
  // it opened.
  ASSERT_TRUE(d.isleyerek_bekle([&] { return d.sahte->dosya_secici->basliklar().size() == 1; }));
  EXPECT_EQ(d.sahte->dosya_secici->basliklar()[0], "Tablete gönderilecek dosyalar");
  ASSERT_TRUE(d.sahte->dosya_secici->yanitla(std::nullopt));
  auto cevap = d.bekle(c);
  EXPECT_EQ(cevap.sonuc, JsonDeger(nullptr));
  EXPECT_EQ(cevap.onceki_durumlar, 0u);
  EXPECT_FALSE(alici.al_dene());

  // A folder and a file chosen: the folder is skipped without a word, the file goes.
  c = d.komut_gonder("dosya_gonder", istek);
  ASSERT_TRUE(d.isleyerek_bekle([&] { return d.sahte->dosya_secici->basliklar().size() == 2; }));
  // The data folder itself and a file inside it: only the regular file is sent.
  ASSERT_TRUE(d.sahte->dosya_secici->yanitla(std::vector<fs::path>{d.h.veri(), d.h.veri() / "a.txt"}));
  cevap = d.bekle(c);
  EXPECT_EQ(cevap.sonuc, JsonDeger(nullptr));
  EXPECT_EQ(cevap.onceki_durumlar, 1u);
  auto m = alici.al_dene();
  ASSERT_TRUE(m);
  // Exactly one message, carrying the file's path and the device key.
  EXPECT_EQ(*m, ekran::HostMesaji(ekran::host_mesaji::DosyaGonder{d.h.veri() / "a.txt", test::anahtar(7)}));
  EXPECT_FALSE(alici.al_dene());
  // The status now names the transfer by its file name, which is why one push came.
  EXPECT_EQ(d.h.host->durum(false).dosya->ad, "a.txt");
}

// Six dialogs wait at the same time and durum is still answered, so a waiting dialog must not hold
// on to a runtime thread.
TEST(Komutlar, AcikDosyaPenceresiIsParcacigiTutmaz) {
  KabukDuzeni d;
  // More dialogs open than the runtime has threads.
  std::vector<std::future<KabukDuzeni::Cevap>> acik;
  for (int i = 0; i < 6; ++i)
    acik.push_back(d.komut_gonder("dosya_gonder", R"({"acik": ")" + anahtar_metni(1) + R"(", "yollar": null})"));
  ASSERT_TRUE(d.isleyerek_bekle([&] { return d.sahte->dosya_secici->basliklar().size() == 6; }));
  auto c = d.komut("durum");
  EXPECT_TRUE(c.sonuc) << "pencereler açıkken komutlar yanıtlanır";
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(d.sahte->dosya_secici->yanitla(std::nullopt));
  // Each cancelled dialog answers null.
  for (auto& f : acik) EXPECT_EQ(d.bekle(f).sonuc, JsonDeger(nullptr));
}

// The request shows code 123 456. Another code leaves it pending yet still pushes; the matching
// code accepts it and clears it from the status.
TEST(Komutlar, OnayYanitiGosterilenKodaBaglidir) {
  KabukDuzeni d;
  d.h.host->eslesme(true);
  auto [g, a] = ortak::tek_seferlik<bool>();
  ASSERT_TRUE(onay_istegi_isle(*d.h.host, ekran::OnayIstegi{.ad = "Galaxy",
                                                            .kod = "123 456",
                                                            .adres = asio::ip::make_address("192.168.1.50"),
                                                            .cevap = std::move(g)}));
  // Polls the one-shot answer on a private io_context with a zero timeout, so it never blocks
  // while nothing has been answered.
  auto cevap = [&] {
    asio::io_context io;
    auto f = asio::co_spawn(io, a.al(std::chrono::nanoseconds::zero()), asio::use_future);
    io.run();
    return f.get();
  };
  // Another request's code: nothing changes, the status is pushed all the same.
  auto c = d.komut("onay_yanit", R"({"kabul": true, "kod": "654 321"})");
  EXPECT_EQ(c.sonuc, JsonDeger(nullptr));
  EXPECT_EQ(c.onceki_durumlar, 1u);
  EXPECT_TRUE(d.h.host->durum(false).onay);
  EXPECT_FALSE(cevap());
  c = d.komut("onay_yanit", R"({"kabul": true, "kod": "123 456"})");
  EXPECT_EQ(c.onceki_durumlar, 1u);
  EXPECT_FALSE(d.h.host->durum(false).onay);
  EXPECT_EQ(cevap(), true);
}

// guncelleme_denetle pushes the status whether the check fails or finds a version: a failure's
// text becomes the command's error, a found version its answer.
TEST(Komutlar, GuncellemeDenetimiHerDurumdaYayar) {
  KabukDuzeni d;
  d.guncelleyici->denetim = ortak::hata("güncelleme sunucusuna ulaşılamadı");
  auto c = d.komut("guncelleme_denetle");
  ASSERT_FALSE(c.sonuc);
  EXPECT_EQ(c.sonuc.error().mesaj, "güncelleme sunucusuna ulaşılamadı");
  EXPECT_EQ(c.onceki_durumlar, 1u);
  d.guncelleyici->denetim = std::optional<std::string>("0.2.0");
  c = d.komut("guncelleme_denetle");
  EXPECT_EQ(c.sonuc, JsonDeger("0.2.0"));
  EXPECT_EQ(c.onceki_durumlar, 1u);
}

// When the opener fails, both ac and dosya_goster pass its message through unchanged and push
// nothing.
TEST(Komutlar, AcilamayanHedefHataVerirYaymaz) {
  KabukDuzeni d;
  d.acici->hata_ver("No such file or directory");
  for (auto [komut, args] : {std::pair{"ac", R"({"hedef": "ekranlar"})"}, {"dosya_goster", R"({"yol": "/a"})"}}) {
    auto c = d.komut(komut, args);
    ASSERT_FALSE(c.sonuc) << komut;
    EXPECT_EQ(c.sonuc.error().mesaj, "No such file or directory");
    EXPECT_EQ(c.onceki_durumlar, 0u);
  }
}

// With a login task present, giriste_baslat switches that task and leaves the desktop autostart
// entry alone; the status still reports it as on, read through the shell's giris.
TEST(Komutlar, GiristeBaslatGorevVarkenGirisGoreviniDegistirir) {
  KabukDuzeni d;
  d.gorevler->var = true;
  auto c = d.komut("giriste_baslat", R"({"acik": true})");
  EXPECT_EQ(c.sonuc, JsonDeger(nullptr));
  EXPECT_TRUE(d.gorevler->etkin);
  EXPECT_FALSE(*d.sahte->oturum_acilisi->etkin_mi()) << "görev varken masaüstü girdisine dokunulmaz";
  EXPECT_EQ(d.h.host->durum(d.kabuk->giris->acik_mi()).giriste_baslat, true);
}
