/*
 * Tests the update check and installation as the shell's commands drive them. The per-mille
 * progress counter is tested on its own. The shell fixture drives `GuncellemeDenetimi` through a
 * scripted source and a fake waiter to check the host's update record, the order of status pushes,
 * refusals, failures and the periodic loop. The end-to-end fixtures drive the framework's updater
 * against a loopback HTTPS server with a real signing key. Finally the whole program runs on its
 * own thread, and the test quits it in the middle of a slow download.
 */
#include "app/kabuk/guncelleme.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "app/host/test/sahte_bekleyici.hpp"
#include "app/kabuk/calistir.hpp"
#include "app/kabuk/test/kabuk_duzeni.hpp"
#include "app/kabuk/test/sahte_kaynak.hpp"
#include "masaustu/test/https_sunucusu.hpp"
#include "masaustu/test/imzalayici.hpp"
#include "masaustu/test/sahte_uygulama.hpp"
#include "ortak/dosya.hpp"
#include "ortak/json_oku.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using masaustu::JsonDeger;
using test::SahteKaynak;

// Each case feeds chunk sizes and totals in order and compares every call's answer. An answer is
// the per-mille of the running sum, and it is given only when the whole percent changes. For
// example, 7/1000 and 9/1000 are both 0 % and give nothing, while 10/1000 reaches 1 % and gives
// 10. A sum past the total is clamped to 1000. The 2^33 of 2^34 case expects 500, so no
// intermediate product may overflow.
TEST(GuncellemeIlerleme, HerYuzdeDegisimindeBildirilir) {
  using P = std::optional<std::uint16_t>;
  // One case: its name, the (chunk size, total) pairs fed in, and the answer expected for each
  // chunk.
  struct Durum {
    const char* ad;
    std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> parcalar;
    std::vector<P> beklenen;
  } durumlar[] = {
      {"7 and 9 are 0 %, 10 is 1 %", {{7, 1000}, {2, 1000}, {1, 1000}}, {std::nullopt, std::nullopt, 10}},
      {"unknown total", {{500, std::nullopt}, {500, std::nullopt}}, {std::nullopt, std::nullopt}},
      {"total 0 counts as 1", {{1, 0}, {1, 0}}, {1000, std::nullopt}},
      {"more than the total", {{600, 1000}, {600, 1000}}, {600, 1000}},
      {"within one percent", {{15, 1000}, {4, 1000}, {1, 1000}}, {15, std::nullopt, 20}},
      {"large package", {{std::size_t{1} << 33, std::uint64_t{1} << 34}}, {500}},
  };
  // Each case uses a fresh counter, because the counter keeps its last reported percent between
  // calls.
  for (auto& d : durumlar) {
    Ilerleme i;
    std::vector<P> gelen;
    for (auto& [n, t] : d.parcalar) gelen.push_back(i.parca(n, t));
    EXPECT_EQ(gelen, d.beklenen) << d.ad;
  }
}

// The shell over the fake framework with the update check over a scripted updater.
struct GuncellemeDuzeni {
  // The shell over the fake framework, with its host, clock and recorded platform events.
  test::KabukDuzeni d;
  // Scripted source: the tests queue check outcomes, chunks and installation results on it.
  std::shared_ptr<SahteKaynak> kaynak = std::make_shared<SahteKaynak>();
  // Observes the waiter owned by `denetim`, so tests can step the periodic loop's rounds.
  test::SahteBekleyici* bekleyici = nullptr;
  std::shared_ptr<GuncellemeDenetimi> denetim;

  GuncellemeDuzeni() {
    // The waiter runs on the fixture's fake clock.
    auto b = std::make_unique<test::SahteBekleyici>(&d.h.saat);
    // The raw pointer is taken before the unique_ptr is moved into the settings.
    bekleyici = b.get();
    // Each call of the source lambda hands out the same scripted source.
    denetim = std::make_shared<GuncellemeDenetimi>(GuncellemeAyari{
        d.h.host, [k = kaynak]() -> ortak::Sonuc<std::shared_ptr<masaustu::Guncelleyici>> { return k; }, std::move(b)});
    // Replaces the shell's default updater, so the shell's commands now reach this update check.
    d.kabuk->guncelleyici = denetim;
  }
  // A copy of the host's update record at this moment.
  GuncellemeDurumu kayit() { return d.h.host->guncelleme.kopya(); }
  // The `guncelleme` of every "durum" event from the `ilk`th on.
  std::vector<JsonDeger> yayinlar(std::size_t ilk = 0) {
    // Gathers only "durum" events. `i` counts them, so `ilk` is an index among status pushes, not
    // among all events.
    std::vector<JsonDeger> r;
    std::size_t i = 0;
    for (auto& [ad, veri] : d.sahte->platform->olaylar())
      if (ad == "durum" && i++ >= ilk) r.push_back(veri.at("guncelleme"));
    return r;
  }
  // The download progress of each status pushed from the `ilk`th on: a per-mille number, or null
  // once the bar is cleared.
  std::vector<JsonDeger> iniyorlar(std::size_t ilk) {
    std::vector<JsonDeger> r;
    for (auto& g : yayinlar(ilk)) r.push_back(g.at("iniyor"));
    return r;
  }
};

// The record through a run of checks: an error first, an update, an error that keeps the version,
// nothing found (the version goes, the pending update stays and is what gets installed).
TEST(GuncellemeDenetimi, DenetimDurumTablosu) {
  // The four outcomes below are consumed one per `guncelleme_denetle`, in the order they are
  // queued.
  GuncellemeDuzeni g;
  auto& k = *g.kaynak;
  k.denetim(ortak::hata("sunucuya ulaşılamadı: bağlantı reddedildi"));
  k.denetim(std::optional(test::surum("0.2.0", "Daha hızlı")));
  k.denetim(ortak::hata("güncelleme yanıtı okunamadı: url yok"));
  k.denetim(std::nullopt);
  struct Adim {
    // The record the host should hold after the step. Its check time is filled in from the clock
    // during the loop.
    std::string cevap;  // the command's answer as JSON text, or its error
    bool hata;
    GuncellemeDurumu kayit;
  } adimlar[] = {
      {"sunucuya ulaşılamadı: bağlantı reddedildi", true,
       {std::nullopt, std::nullopt, std::nullopt, "sunucuya ulaşılamadı: bağlantı reddedildi", 0}},
      {"\"0.2.0\"", false, {"0.2.0", "Daha hızlı", std::nullopt, std::nullopt, 0}},
      {"güncelleme yanıtı okunamadı: url yok", true,
       {"0.2.0", "Daha hızlı", std::nullopt, "güncelleme yanıtı okunamadı: url yok", 0}},
      {"null", false, {}},
  };
  for (auto& a : adimlar) {
    // Advancing the clock by one second gives each check a distinct time, so a stale time in the
    // record would show.
    g.d.h.saat.ilerlet(std::chrono::seconds(1));
    // The status count before the command, so only this step's pushes are read.
    auto once = g.d.durum_sayisi();
    auto c = g.d.komut("guncelleme_denetle");
    auto simdi = g.d.h.host->simdi_ms();
    // The record's check time is the host's clock reading, taken here after the command.
    a.kayit.denetlendi = simdi;
    // A found version is answered as a JSON string, and "nothing found" as `null`. A failure is
    // compared by its message.
    EXPECT_EQ(c.sonuc ? c.sonuc->dump() : c.sonuc.error().mesaj, a.cevap);
    EXPECT_EQ(!c.sonuc, a.hata) << a.cevap;
    EXPECT_EQ(g.kayit(), a.kayit) << a.cevap;
    // Exactly one status is pushed before the answer arrives, on errors too.
    EXPECT_EQ(c.onceki_durumlar, 1u) << "pushed before the answer, failure or not: " << a.cevap;
    // The last pushed status carries the record's version, or JSON null when the record has none.
    EXPECT_EQ(g.yayinlar(once).back().at("surum"), g.kayit().surum ? JsonDeger(*g.kayit().surum) : JsonDeger())
        << a.cevap;
  }
  // The last check found nothing, yet the version found earlier stays pending for installation.
  ASSERT_TRUE(g.denetim->bekleyen());
  EXPECT_EQ(g.denetim->bekleyen()->surum, "0.2.0");
  // Installing uses that pending version: one install of 0.2.0 and one restart.
  auto c = g.d.komut("guncelle_kur");
  EXPECT_TRUE(c.sonuc) << c.sonuc.error().mesaj;
  EXPECT_EQ(k.kurulan_surumler(), std::vector<std::string>{"0.2.0"});
  EXPECT_EQ(g.d.sahte->yeniden_baslatmalar(), 1);
}

// Checks which progress values an installation pushes. A leading 0 marks the start, and after that
// a value is pushed only on a new whole percent. With chunks 250, 5 and 745 of 1000, the pushes
// are 250 and then 1000, because 255 is still 25 %. An unknown total yields only the 0. A zero
// total jumps to 1000 once.
TEST(GuncellemeDenetimi, IlerlemeYayinSiralari) {
  struct Durum {
    const char* ad;
    std::vector<SahteKaynak::Parca> parcalar;
    std::vector<JsonDeger> iniyor;
  } durumlar[] = {
      {"total 1000, chunks 7 2 1", {{7, 1000}, {2, 1000}, {1, 1000}}, {0, 10}},
      {"unknown total", {{400, std::nullopt}, {600, std::nullopt}}, {0}},
      {"total 0", {{5, 0}, {5, 0}}, {0, 1000}},
      {"every percent once", {{250, 1000}, {5, 1000}, {745, 1000}}, {0, 250, 1000}},
  };
  for (auto& c : durumlar) {
    GuncellemeDuzeni g;
    // A check must first find a version, or the installation is refused.
    g.kaynak->denetim(std::optional(test::surum("0.3.0")));
    ASSERT_TRUE(g.d.komut("guncelleme_denetle").sonuc);
    g.kaynak->parcalar = c.parcalar;
    // Pushes made by the check are excluded by starting after them.
    auto once = g.d.durum_sayisi();
    auto cevap = g.d.komut("guncelle_kur");
    EXPECT_TRUE(cevap.sonuc) << c.ad;
    EXPECT_EQ(g.iniyorlar(once), c.iniyor) << c.ad;
    // Every case ends in exactly one restart.
    EXPECT_EQ(g.d.sahte->yeniden_baslatmalar(), 1) << c.ad;
  }
}

TEST(GuncellemeDenetimi, KurulumHatalari) {
  GuncellemeDuzeni g;
  // Nothing found yet: refused, nothing changes, nothing is pushed.
  auto c = g.d.komut("guncelle_kur");
  EXPECT_EQ(c.sonuc.error().mesaj, "yeni sürüm yok");
  EXPECT_EQ(c.onceki_durumlar, 0u);
  EXPECT_EQ(g.kayit(), GuncellemeDurumu{});

  // Finds 0.2.0, so the next installations have something to attempt.
  g.kaynak->denetim(std::optional(test::surum("0.2.0")));
  ASSERT_TRUE(g.d.komut("guncelleme_denetle").sonuc);
  // A failed download: the progress bar goes, the error shows, the update stays pending.
  g.kaynak->parcalar = {{300, 1000}};
  g.kaynak->kurulum = ortak::hata("paket doğrulanamadı: imza geçersiz");
  auto once = g.d.durum_sayisi();
  c = g.d.komut("guncelle_kur");
  EXPECT_EQ(c.sonuc.error().mesaj, "paket doğrulanamadı: imza geçersiz");
  // The pushes are the start (0), 300, and then null, which clears the bar when the installation
  // fails.
  EXPECT_EQ(g.iniyorlar(once), (std::vector<JsonDeger>{0, 300, nullptr}));
  EXPECT_EQ(g.kayit().hata, "paket doğrulanamadı: imza geçersiz");
  EXPECT_EQ(g.kayit().surum, "0.2.0");
  // The failure does not drop the pending version, so a retry reinstalls it.
  EXPECT_TRUE(g.denetim->bekleyen());
  EXPECT_EQ(g.d.sahte->yeniden_baslatmalar(), 0);

  // Installed, but the restart fails: its text is shown and the program goes on.
  g.kaynak->kurulum = {};
  g.d.sahte->yeniden_baslatma_hatasi("program yeniden başlatılamadı: Exec format error");
  once = g.d.durum_sayisi();
  c = g.d.komut("guncelle_kur");
  EXPECT_EQ(c.sonuc.error().mesaj, "program yeniden başlatılamadı: Exec format error");
  // The download runs again from the start, and its bar is cleared the same way.
  EXPECT_EQ(g.iniyorlar(once), (std::vector<JsonDeger>{0, 300, nullptr}));
  EXPECT_EQ(g.kayit().hata, "program yeniden başlatılamadı: Exec format error");
  // The application loop keeps running after the failed restart.
  EXPECT_FALSE(g.d.sahte->uygulama->dongu().bitti_mi());
}

// A second installation while one runs is refused at once; the first goes on.
TEST(GuncellemeDenetimi, IkinciKurulumReddedilir) {
  GuncellemeDuzeni g;
  g.kaynak->denetim(std::optional(test::surum("0.2.0")));
  ASSERT_TRUE(g.d.komut("guncelleme_denetle").sonuc);
  // Holds the installation inside the scripted source until `birak`.
  g.kaynak->tut = true;
  // Sends the command without waiting for its answer.
  auto ilk = g.d.komut_gonder("guncelle_kur");
  // Waits until the first installation is really under way, so the second one meets it.
  ASSERT_TRUE(g.kaynak->bekleyen_kurulum());
  // The second installation is refused at once, without a status push.
  auto ikinci = g.d.komut("guncelle_kur");
  EXPECT_EQ(ikinci.sonuc.error().mesaj, "güncelleme zaten kuruluyor");
  EXPECT_EQ(ikinci.onceki_durumlar, 0u);
  // Releases the first installation, which then completes normally.
  g.kaynak->birak();
  EXPECT_TRUE(g.d.bekle(ilk).sonuc);
  EXPECT_EQ(g.kaynak->kurulan_surumler(), std::vector<std::string>{"0.2.0"});
}

// The loop waits 20 s, then checks every 6 hours, only while the setting is on (read anew each time);
// before its first wait it sweeps what unfinished installations left.
TEST(GuncellemeDenetimi, DonguAyaraUyar) {
  GuncellemeDuzeni g;
  // The loop reads this setting on every round, so it is turned off before the loop starts.
  auto ayar = g.d.h.host->uygulama_ayari();
  ayar.otomatik_guncelle = false;
  ASSERT_TRUE(g.d.h.host->uygulama_yaz(ayar));
  g.kaynak->denetim(std::optional(test::surum("0.2.0")));
  auto once = g.d.durum_sayisi();
  // The loop pushes through the shell's status notifier after each check.
  g.denetim->dongu_baslat(durum_bildirici(g.d.kabuk));
  // The first round runs the sweep of leftover installation files, once.
  g.bekleyici->tur();
  EXPECT_EQ(g.kaynak->silmeler(), 1u);
  // While the setting is off, a round makes no check, pushes nothing and leaves the record empty.
  g.bekleyici->tur();
  EXPECT_EQ(g.kaynak->denetimler(), 0u);
  EXPECT_EQ(g.d.durum_sayisi(), once);
  EXPECT_EQ(g.kayit(), GuncellemeDurumu{});

  // Turning the setting on affects the very next round, with no restart of the loop.
  ayar.otomatik_guncelle = true;
  ASSERT_TRUE(g.d.h.host->uygulama_yaz(ayar));
  g.bekleyici->tur();
  EXPECT_EQ(g.kaynak->denetimler(), 1u);
  EXPECT_EQ(g.kayit().surum, "0.2.0");
  // Runs the shell's pending tasks, so the check's push reaches the platform.
  g.d.isle();
  EXPECT_EQ(g.d.durum_sayisi(), once + 1);
  using std::chrono::milliseconds;
  // Three rounds leave four waits recorded: `ILK_DENETIM`, then `DENETIM_ARASI` three times.
  EXPECT_EQ(g.bekleyici->sureler(),
            (std::vector<milliseconds>{ILK_DENETIM, DENETIM_ARASI, DENETIM_ARASI, DENETIM_ARASI}));
}

// --- end to end: the framework's updater against a loopback HTTPS feed ---

struct UcaUcDuzeni {
  // Loopback HTTPS server. It records each request's path and serves the responses set with
  // `yanit`.
  masaustu::test::HttpsSunucusu sunucu;
  // Key pair: its public half goes into the updater's settings and its private half signs the
  // package.
  masaustu::test::Imzalayici imzalayici;
  ortak::test::GeciciKlasor klasor;
  // The executable that an installation replaces. It lives in a temporary folder, so leftovers can
  // be listed.
  fs::path program = klasor.yol() / "dovuv-avuzora-vuve";
  // 150,010 bytes: the 10-byte header literal (the length keeps its leading byte) plus 150,000
  // filler bytes.
  std::string paket = std::string("\x7f" "ELF 0.2.0", 10) + std::string(150'000, 'p');
  test::KabukDuzeni d;

  UcaUcDuzeni() {
    // The old program is written with mode 0755, so the test can check that installation keeps the
    // mode.
    EXPECT_TRUE(ortak::atomik_yaz(program, "eski program", fs::perms(0755)));
    auto baglam = std::make_shared<masaustu::UygulamaBaglami>(masaustu::baglam_olustur({}).value());
    // The updater's plugin settings: the feed URL template and the base64 public key.
    auto& u = baglam->eklenti_ayarlari["updater"];
    u["endpoints"] = {sunucu.adres("/dizoved/guncelleme/{{target}}-{{arch}}/{{current_version}}")};
    u["pubkey"] = imzalayici.acik_anahtar_base64();
    // The transfer trusts only the loopback server's certificate file.
    auto aktarici = std::make_shared<masaustu::CurlAktarici>(
        masaustu::CurlAktarici::Ayar{.ca_dosyasi = sunucu.sertifika_dosyasi()});
    // Builds a new framework updater on each call over the same context, transfer and program
    // path.
    GuncellemeKaynagi kaynak = [=, this]() -> ortak::Sonuc<std::shared_ptr<masaustu::Guncelleyici>> {
      auto g = masaustu::guncelleyici_kur(*baglam, {aktarici, program});
      if (!g) return ortak::hata(g.error());
      return std::shared_ptr<masaustu::Guncelleyici>(std::move(*g));
    };
    // No waiter is given; these tests only issue commands.
    d.kabuk->guncelleyici = std::make_shared<GuncellemeDenetimi>(GuncellemeAyari{d.h.host, kaynak, nullptr});
    sunucu.yanit("/paket", {200, paket, {}, false});
  }
  void besle(const std::string& imza) {
    nlohmann::json j{{"version", "0.2.0"}, {"notes", "Yeni sürüm"}, {"url", sunucu.adres("/paket")}, {"signature", imza}};
    // The path the URL template expands to for this platform and the current version 0.1.0.
    sunucu.yanit("/dizoved/guncelleme/linux-x86_64/0.1.0", {200, j.dump(), {}, false});
  }
  // The version from the last status pushed, or none when that status had none.
  std::optional<std::string> son_surum() {
    std::optional<std::string> r;
    for (auto& [ad, veri] : d.sahte->platform->olaylar())
      if (ad == "durum") {
        auto& s = veri.at("guncelleme").at("surum");
        r = s.is_null() ? std::nullopt : std::optional<std::string>(s.get<std::string>());
      }
    return r;
  }
};

TEST(GuncellemeUcaUc, ImzaliPaketKurulurVeYenidenBaslatilir) {
  UcaUcDuzeni u;
  // The feed is signed over the exact package bytes that the server sends.
  u.besle(u.imzalayici.imzala(u.paket));
  auto c = u.d.komut("guncelleme_denetle");
  ASSERT_TRUE(c.sonuc) << c.sonuc.error().mesaj;
  // The check answers with the version as a JSON string.
  EXPECT_EQ(*c.sonuc, "0.2.0");
  EXPECT_EQ(u.son_surum(), "0.2.0");
  auto once = u.d.durum_sayisi();
  c = u.d.komut("guncelle_kur");
  ASSERT_TRUE(c.sonuc) << c.sonuc.error().mesaj;
  std::vector<JsonDeger> iniyor;
  std::size_t i = 0;
  for (auto& [ad, veri] : u.d.sahte->platform->olaylar())
    if (ad == "durum" && i++ >= once) iniyor.push_back(veri.at("guncelleme").at("iniyor"));
  ASSERT_FALSE(iniyor.empty());
  EXPECT_EQ(iniyor.front(), 0);
  EXPECT_EQ(iniyor.back(), 1000);
  // The program's bytes are now exactly the package bytes.
  EXPECT_EQ(ortak::dosya_oku(u.program).value(), u.paket);
  // The program's mode stays 0755 after replacement.
  EXPECT_EQ(fs::status(u.program).permissions(), fs::perms(0755));
  EXPECT_EQ(u.d.sahte->yeniden_baslatmalar(), 1);
  // Exactly two requests: the feed, then the package. No retries or extra fetches.
  EXPECT_EQ(u.sunucu.istekler(), (std::vector<std::string>{"/dizoved/guncelleme/linux-x86_64/0.1.0", "/paket"}));
}

TEST(GuncellemeUcaUc, BozukPaketEskiProgramiBirakir) {
  // A second key, whose signatures the updater's public key does not match.
  masaustu::test::Imzalayici baska;
  struct Durum {
    const char* ad;
    std::function<std::string(UcaUcDuzeni&)> imza;
    // True when the served package is altered after signing; the signature itself is then left
    // untouched.
    bool bayt_degisir;
  } durumlar[] = {
      {"flipped package byte", [](UcaUcDuzeni& u) { return u.imzalayici.imzala(u.paket); }, true},
      {"wrong key id", [&](UcaUcDuzeni& u) { return baska.imzala(u.paket); }, false},
      {"edited trusted comment",
       [](UcaUcDuzeni& u) {
         auto s = u.imzalayici.imzala(u.paket);
         // Rewrites the 10-character "timestamp:" as "timestamp:1", so the trusted comment no
         // longer matches its signature.
         return s.replace(s.find("timestamp:"), 10, "timestamp:1");
       },
       false},
      {"truncated signature",
       [](UcaUcDuzeni& u) {
         auto s = u.imzalayici.imzala(u.paket);
         // Drops the last 30 characters of the signature.
         return s.substr(0, s.size() - 30);
       },
       false},
  };
  for (auto& c : durumlar) {
    // A fresh server, folder and shell for each case.
    UcaUcDuzeni u;
    u.besle(c.imza(u));
    if (c.bayt_degisir) {
      auto p = u.paket;
      // Flips one bit at byte 70,000 of the copy that is served; the signature still covers the
      // original.
      p[70'000] ^= 0x01;
      u.sunucu.yanit("/paket", {200, p, {}, false});
    }
    // The check still succeeds, because only the installation verifies the package.
    ASSERT_TRUE(u.d.komut("guncelleme_denetle").sonuc) << c.ad;
    auto cevap = u.d.komut("guncelle_kur");
    ASSERT_FALSE(cevap.sonuc) << c.ad;
    // Every case fails with the verification error prefix, whatever the exact cause.
    EXPECT_TRUE(cevap.sonuc.error().mesaj.starts_with("paket doğrulanamadı: ")) << c.ad << ": " << cevap.sonuc.error().mesaj;
    EXPECT_EQ(ortak::dosya_oku(u.program).value(), "eski program") << c.ad;
    EXPECT_EQ(u.d.h.host->guncelleme.kopya().hata, cevap.sonuc.error().mesaj) << c.ad;
    // The progress bar is cleared after the failure.
    EXPECT_EQ(u.d.h.host->guncelleme.kopya().iniyor, std::nullopt) << c.ad;
    EXPECT_EQ(u.d.sahte->yeniden_baslatmalar(), 0) << c.ad;
  }
}

// --- the whole run: update transfers beside the runtime, and quitting during one ---

// `calistir` over the framework's fake with one runtime thread (a transfer held there would stop
// every other command and session), the updater over a loopback HTTPS feed.
struct CalisanProgram {
  // The same loopback feed setup as the end-to-end fixture, here for a full `calistir` run.
  masaustu::test::HttpsSunucusu sunucu;
  masaustu::test::Imzalayici imzalayici;
  ortak::test::GeciciKlasor klasor;
  fs::path program = klasor.yol() / "dovuv-avuzora-vuve";
  test::HostDuzeni h;
  // Receives `calistir`'s exit code from the `ana` thread.
  std::promise<int> kod;
  std::future<int> kod_gelecek = kod.get_future();
  std::thread ana;
  std::shared_ptr<Kabuk> kabuk;
  // Holds the application alive for the test's calls; it is released in the destructor before
  // joining.
  masaustu::UygulamaTutamaci uygulama;
  // Observes the fake platform owned by the application, for reading pushed events.
  masaustu::test::SahtePlatform* platform = nullptr;

  CalisanProgram() {
    EXPECT_TRUE(ortak::atomik_yaz(program, "eski program", fs::perms(0755)));
    CalistirAyari a;
    a.argumanlar = {"dovuv-avuzora-vuve"};
    a.host = h.ayar();
    // A single runtime thread: a transfer held on it would block every other command.
    a.is_parcaciklari = 1;
    // Window fallback waits return at once.
    a.uyu = [](std::chrono::nanoseconds) {};
    a.saat = &h.saat;
    // Builds the framework application over a fake platform. A pointer to that platform is kept
    // for reading events.
    a.uygulama_kur = [this](masaustu::UygulamaKurulumu k,
                            const masaustu::UygulamaBaglami&) -> ortak::Sonuc<masaustu::UygulamaTutamaci> {
      masaustu::UygulamaAltyapisi alt;
      auto p = std::make_unique<masaustu::test::SahtePlatform>();
      platform = p.get();
      alt.platform = std::move(p);
      alt.dosya_secici = std::make_unique<masaustu::test::SahteDosyaSecici>();
      alt.oturum_acilisi = std::make_unique<masaustu::test::SahteOturumAcilisi>();
      // The restart reports success without doing anything, so the run continues until the test
      // quits it.
      alt.yeniden_baslatici = [] { return ortak::Sonuc<>{}; };
      return masaustu::Uygulama::yeni(std::move(k), std::move(alt));
    };
    auto aktarici = std::make_shared<masaustu::CurlAktarici>(
        masaustu::CurlAktarici::Ayar{.ca_dosyasi = sunucu.sertifika_dosyasi()});
    a.guncelleme_kaynagi = [this, aktarici](const masaustu::UygulamaBaglami& b)
        -> ortak::Sonuc<std::shared_ptr<masaustu::Guncelleyici>> {
      // The updater settings are set on a copy of the context the program passes in.
      auto baglam = b;
      auto& u = baglam.eklenti_ayarlari["updater"];
      u["endpoints"] = {sunucu.adres("/dizoved/guncelleme/{{target}}-{{arch}}/{{current_version}}")};
      u["pubkey"] = imzalayici.acik_anahtar_base64();
      auto g = masaustu::guncelleyici_kur(baglam, {aktarici, program});
      if (!g) return ortak::hata(g.error());
      return std::shared_ptr<masaustu::Guncelleyici>(std::move(*g));
    };
    // Fulfilled by `calistir` once the shell is set up, so the constructor can wait for it.
    auto hazir = std::make_shared<std::promise<std::shared_ptr<Kabuk>>>();
    auto kabuk_gelecek = hazir->get_future();
    a.kuruldu = [hazir](const std::shared_ptr<Kabuk>& k) { hazir->set_value(k); };
    // `calistir` runs on its own thread; its return value becomes the exit code.
    ana = std::thread([this, a = std::move(a)]() mutable { kod.set_value(calistir(std::move(a))); });
    // After 20 s without set-up, the shell and application stay empty, and the test's first
    // assertion fails.
    if (kabuk_gelecek.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return;
    kabuk = kabuk_gelecek.get();
    uygulama = kabuk->uygulama.lock();
  }
  ~CalisanProgram() {
    // Quits a program that is still running, so the join below can return.
    if (uygulama) uygulama->cik(0);
    uygulama.reset();
    kabuk.reset();
    if (ana.joinable()) ana.join();
  }

  // A page of the settings window invokes the command; the answer comes in the future.
  std::future<ortak::Sonuc<JsonDeger>> komut(std::string ad) {
    // Shared ownership lets the copied answer callback fulfil the same promise.
    auto vaat = std::make_shared<std::promise<ortak::Sonuc<JsonDeger>>>();
    auto f = vaat->get_future();
    // The call carries no arguments and comes from the "ayarlar" window.
    uygulama->komut_al(masaustu::Cagri{std::move(ad), ortak::json::ayristir("{}").value(), "ayarlar",
                                       masaustu::Yanit([vaat](ortak::Sonuc<JsonDeger> s) { vaat->set_value(std::move(s)); })});
    return f;
  }
  // The last download progress pushed, if any.
  std::optional<int> son_iniyor() {
    // Ignores statuses whose progress is null, such as those before or after a download.
    std::optional<int> r;
    for (auto& [ad, veri] : platform->olaylar())
      if (ad == "durum" && veri.at("guncelleme").at("iniyor").is_number())
        r = veri.at("guncelleme").at("iniyor").get<int>();
    return r;
  }
};

// A package that trickles in for a minute: while it comes, the runtime's only thread still answers
// other commands; quitting ends the download at once, the command answers its end, the program
// exits and leaves nothing beside the executable.
TEST(GuncellemeCalisan, AktarimCalisaniTutmazCikisHemenBitirir) {
  CalisanProgram p;
  ASSERT_TRUE(p.uygulama);
  // 60,000 bytes served in 100-byte pieces, one every 100 ms: 600 pieces, about one minute.
  std::string paket(60'000, 'p');
  nlohmann::json j{{"version", "0.2.0"}, {"url", p.sunucu.adres("/paket")}, {"signature", p.imzalayici.imzala(paket)}};
  p.sunucu.yanit("/dizoved/guncelleme/linux-x86_64/0.1.0", {200, j.dump(), {}, false});
  p.sunucu.yanit("/paket", {200, paket, {}, false, 100, std::chrono::milliseconds(100)});
  auto denetim = p.komut("guncelleme_denetle");
  ASSERT_EQ(denetim.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_TRUE(denetim.get());

  auto kurulum = p.komut("guncelle_kur");
  // Waits until some progress above 0 has been pushed, which proves the transfer is running.
  ASSERT_TRUE(ortak::test::bekle([&] { return p.son_iniyor().value_or(0) > 0; })) << "the download is under way";
  // Another command is answered while the download holds the blocking pool and not the only
  // runtime thread.
  auto durum = p.komut("durum");
  ASSERT_EQ(durum.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the runtime's thread is free";
  EXPECT_TRUE(durum.get());
  // The installation is still unanswered at this point.
  EXPECT_EQ(kurulum.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // Quitting must stop the transfer. Otherwise the exit would wait for the remaining minute of the
  // download.
  p.uygulama->cik(0);
  ASSERT_EQ(p.kod_gelecek.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the download would go on for a minute";
  EXPECT_EQ(p.kod_gelecek.get(), 0);
  // The installation is already answered by the time the program has exited.
  ASSERT_EQ(kurulum.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto cevap = kurulum.get();
  ASSERT_FALSE(cevap);
  EXPECT_EQ(cevap.error().mesaj, "paket indirilemedi: aktarım durduruldu");
  // The server sees the package response cut short.
  EXPECT_TRUE(p.sunucu.yarim_kalan_bekle());
  EXPECT_EQ(ortak::dosya_oku(p.program).value(), "eski program");
  std::vector<std::string> klasordekiler;
  // The folder holds only the executable: the stopped download left no partial file behind.
  for (auto& e : fs::directory_iterator(p.klasor.yol())) klasordekiler.push_back(e.path().filename().string());
  EXPECT_EQ(klasordekiler, std::vector<std::string>{"dovuv-avuzora-vuve"});
}

}  // namespace
}  // namespace app
