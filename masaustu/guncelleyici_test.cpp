/*
 * Tests the updater end to end. The feed table and the settings are checked as plain function
 * calls. Installations run against a loopback HTTPS server through BeslemeDuzeni, which holds a
 * signer, a temporary folder whose file "eski program" is the executable, and an updater that kur
 * rebuilds. besle serves the feed at the path the endpoint template expands to, and the package is
 * served at /paket. Each installation test then checks the target's content and mode, and that the
 * folder holds nothing else.
 */
#include "masaustu/guncelleyici.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stop_token>
#include <thread>

#include "ekran/tasima/test/yigin.hpp"
#include "masaustu/test/https_sunucusu.hpp"
#include "masaustu/test/imzalayici.hpp"
#include "ortak/dosya.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu {
namespace {

namespace fs = std::filesystem;

// The running version, 0.1.0, that every table row is compared with.
const AnlamsalSurum MEVCUT{0, 1, 0};

TEST(GuncellemeBeslemesi, YanitTablosu) {
  // A complete feed answer that differs between rows only in its version.
  auto tam = [](std::string surum) {
    return R"({"version":")" + surum +
           R"(","notes":"Yenilikler","pub_date":"2026-01-02T03:04:05Z","url":"https://x/p","signature":"imza"})";
  };
  struct Durum {
    const char* ad;
    HttpYaniti yanit;
    std::optional<std::string> surum;  // the update found
    std::string hata;                  // or this error
  } durumlar[] = {
      {"204", {204, ""}, std::nullopt, ""},
      {"newer", {200, tam("0.2.0")}, "0.2.0", ""},
      {"pre-release of a newer", {200, tam("0.1.1-rc.1")}, "0.1.1-rc.1", ""},
      {"same", {200, tam("0.1.0")}, std::nullopt, ""},
      {"same with build part", {200, tam("0.1.0+yeni")}, std::nullopt, ""},
      {"older", {200, tam("0.0.9")}, std::nullopt, ""},
      {"pre-release of this", {200, tam("0.1.0-rc.1")}, std::nullopt, ""},
      {"bad version", {200, tam("v0.2.0")}, std::nullopt, "güncelleme yanıtı okunamadı: geçersiz sürüm: v0.2.0"},
      {"no url", {200, R"({"version":"0.2.0","signature":"s"})"}, std::nullopt, "güncelleme yanıtı okunamadı: url yok"},
      {"number notes", {200, R"({"version":"0.2.0","notes":1,"url":"u","signature":"s"})"}, std::nullopt,
       "güncelleme yanıtı okunamadı: notes metin değil"},
      {"not JSON", {200, "<html>"}, std::nullopt, "güncelleme yanıtı okunamadı: JSON nesnesi değil"},
      {"array", {200, "[]"}, std::nullopt, "güncelleme yanıtı okunamadı: JSON nesnesi değil"},
      {"other status", {203, tam("0.2.0")}, std::nullopt, "güncelleme sunucusu beklenmeyen bir yanıt verdi (203)"},
  };
  // Rows with an error expect exactly that message; the others expect the version found, or none.
  // The table shows how pre-releases and build parts compare: 0.1.1-rc.1 is above 0.1.0,
  // 0.1.0-rc.1 is not, and 0.1.0+yeni counts as equal.
  for (auto& d : durumlar) {
    auto r = besleme_yanitini_oku(d.yanit, MEVCUT);
    if (!d.hata.empty()) {
      ASSERT_FALSE(r) << d.ad;
      EXPECT_EQ(r.error().mesaj, d.hata) << d.ad;
      continue;
    }
    ASSERT_TRUE(r) << d.ad << ": " << r.error().mesaj;
    EXPECT_EQ(*r ? std::optional((*r)->surum) : std::nullopt, d.surum) << d.ad;
  }
  // A null notes and a missing pub_date both come out as nullopt.
  auto r = besleme_yanitini_oku({200, R"({"version":"1.0.0","notes":null,"url":"https://x/p","signature":"s"})"}, MEVCUT);
  EXPECT_EQ(r.value(), (Guncelleme{"1.0.0", std::nullopt, std::nullopt, "https://x/p", "s"}));
}

// The default context with its updater endpoints and public key replaced.
UygulamaBaglami baglam(JsonDeger uclar, std::string anahtar) {
  auto b = baglam_olustur({}).value();
  b.eklenti_ayarlari["updater"]["endpoints"] = std::move(uclar);
  b.eklenti_ayarlari["updater"]["pubkey"] = std::move(anahtar);
  return b;
}

TEST(GuncellemeBeslemesi, AyarlarOkunur) {
  test::Imzalayici i;
  GuncelleyiciAyari a;
  // An empty endpoint list gives the feedless updater, whose check succeeds with no release.
  auto beslemesiz = guncelleyici_kur(baglam(JsonDeger::array(), i.acik_anahtar_base64()), a);
  ASSERT_TRUE(beslemesiz);
  EXPECT_EQ((*beslemesiz)->denetle().value(), std::nullopt) << "a build without a feed finds nothing";
  struct Durum {
    const char* ad;
    JsonDeger uclar;
    std::string anahtar, hata;
  } durumlar[] = {
      {"plain http", {"http://x/{{target}}"}, i.acik_anahtar_base64(), "güncelleme ayarları okunamadı: adres HTTPS değil"},
      {"bad key", {"https://x/"}, "abc", "güncelleme ayarları okunamadı: güncelleme anahtarı okunamadı"},
      {"endpoint not text", {1}, i.acik_anahtar_base64(), "güncelleme ayarları okunamadı: endpoints bozuk"},
  };
  // Each bad setting fails with its own reason; the bad-key reason is the key reader's own text.
  for (auto& d : durumlar) {
    auto r = guncelleyici_kur(baglam(d.uclar, d.anahtar), a);
    ASSERT_FALSE(r) << d.ad;
    EXPECT_EQ(r.error().mesaj, d.hata) << d.ad;
  }
  // The configuration built into the program reads.
  EXPECT_TRUE(guncelleyici_kur(baglam_olustur({}).value(), a));
}

// The feed and the package on a loopback HTTPS server; the installation target is a file standing in
// for the running executable.
struct BeslemeDuzeni {
  test::HttpsSunucusu sunucu;
  test::Imzalayici imzalayici;
  ortak::test::GeciciKlasor klasor;
  // The file that installations replace.
  fs::path hedef = klasor.yol() / "dovuv-avuzora-vuve";
  // The literal is split after \x7f because a hex escape runs on through hex digits and would
  // swallow the E; 200,000 'y' bytes follow.
  std::string paket = std::string("\x7f" "ELF yeni", 8) + std::string(200'000, 'y');
  std::unique_ptr<Guncelleyici> guncelleyici;

  BeslemeDuzeni() {
    EXPECT_TRUE(ortak::atomik_yaz(hedef, "eski program", fs::perms(0755)));
    kur({});
    sunucu.yanit("/paket", {200, paket, {}, false});
  }
  // The updater anew, with a package limit of its own when given.
  void kur(std::optional<std::size_t> paket_siniri) {
    GuncelleyiciAyari a;
    // The server's certificate is given as the CA file, so the loopback TLS connection is
    // accepted.
    a.aktarici = std::make_shared<CurlAktarici>(CurlAktarici::Ayar{.ca_dosyasi = sunucu.sertifika_dosyasi()});
    a.hedef = hedef;
    if (paket_siniri) a.paket_siniri = *paket_siniri;
    // The template expands to /dizoved/guncelleme/linux-x86_64/0.1.0, the path that besle serves.
    auto b = baglam({sunucu.adres("/dizoved/guncelleme/{{target}}-{{arch}}/{{current_version}}")},
                    imzalayici.acik_anahtar_base64());
    guncelleyici = std::move(guncelleyici_kur(b, a).value());
  }
  // Offers version 0.2.0 with the given signature and the URL of /paket.
  void besle(const std::string& imza) {
    nlohmann::json j{{"version", "0.2.0"}, {"notes", "Yeni"}, {"pub_date", "2026-01-02T03:04:05Z"},
                     {"url", sunucu.adres("/paket")}, {"signature", imza}};
    sunucu.yanit("/dizoved/guncelleme/linux-x86_64/0.1.0", {200, j.dump(), {}, false});
  }
  // The sorted names of everything in the folder, the target included.
  std::vector<std::string> klasordekiler() {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(klasor.yol())) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  // The files beside the executable.
  std::vector<fs::path> yeni_dosyalar() {
    // Every path in the folder except the target, that is, the temporary files.
    std::vector<fs::path> r;
    for (auto& e : fs::directory_iterator(klasor.yol()))
      if (e.path() != hedef) r.push_back(e.path());
    return r;
  }
};

TEST(GuncellemeKurulumu, ImzaliPaketCalistirilabilirinYerineGecer) {
  BeslemeDuzeni d;
  // The fixture's own signer signs the served package, so the check finds 0.2.0 and the
  // installation must succeed.
  d.besle(d.imzalayici.imzala(d.paket));
  auto g = d.guncelleyici->denetle();
  ASSERT_TRUE(g) << g.error().mesaj;
  ASSERT_TRUE(*g);
  EXPECT_EQ((*g)->surum, "0.2.0");
  EXPECT_EQ((*g)->notlar, "Yeni");
  std::uint64_t inen = 0;
  // Every chunk reports the same total, the package size, and the chunks add up to it.
  auto r = d.guncelleyici->indir_ve_kur(**g, [&](std::size_t n, std::optional<std::uint64_t> t) {
    inen += n;
    EXPECT_EQ(t, d.paket.size());
  });
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(inen, d.paket.size());
  EXPECT_EQ(ortak::dosya_oku(d.hedef).value(), d.paket);
  EXPECT_EQ(fs::status(d.hedef).permissions(), fs::perms(0755));
  // Only the target remains: the temporary file became the target by rename.
  EXPECT_EQ(d.klasordekiler(), std::vector<std::string>{"dovuv-avuzora-vuve"});
}

// A package or signature changed on the way is never written: the old executable stays as it was.
TEST(GuncellemeKurulumu, BozukImzaEskiProgramaDokunmaz) {
  BeslemeDuzeni d;
  test::Imzalayici baska;
  auto imza = d.imzalayici.imzala(d.paket);
  auto yorum = imza;
  // Inserts an 8 after "timestamp:", which edits the trusted comment while leaving the package
  // part of the signature unchanged.
  yorum.replace(yorum.find("timestamp:"), 10, "timestamp:8");
  auto degisik = d.paket;
  // Flips one bit of byte 5000, so the served package no longer matches the signature.
  degisik[5000] ^= 0x40;
  struct Durum {
    const char* ad;
    std::string imza;
    std::optional<std::string> sunulan;
    std::string hata;
  } durumlar[] = {
      {"flipped package byte", imza, degisik, "paket doğrulanamadı: imza geçersiz"},
      {"wrong key id", baska.imzala(d.paket), std::nullopt, "paket doğrulanamadı: imza başka bir anahtarın"},
      {"edited trusted comment", yorum, std::nullopt, "paket doğrulanamadı: güvenilir yorumun imzası geçersiz"},
      {"truncated signature", imza.substr(0, imza.size() / 2), std::nullopt,
       "paket doğrulanamadı: imza okunamadı: satır sayısı yanlış"},
  };
  for (auto& c : durumlar) {
    d.besle(c.imza);
    // Each case serves either the changed package or the signed one.
    d.sunucu.yanit("/paket", {200, c.sunulan.value_or(d.paket), {}, false});
    auto g = d.guncelleyici->denetle();
    ASSERT_TRUE(g && *g) << c.ad;
    auto r = d.guncelleyici->indir_ve_kur(**g, {});
    ASSERT_FALSE(r) << c.ad;
    EXPECT_EQ(r.error().mesaj, c.hata) << c.ad;
    // Whichever check fails, the target keeps its old text and no temporary file remains.
    EXPECT_EQ(ortak::dosya_oku(d.hedef).value(), "eski program") << c.ad;
    EXPECT_EQ(d.klasordekiler(), std::vector<std::string>{"dovuv-avuzora-vuve"}) << c.ad;
  }
}


// The package goes to disk as it arrives, into one new owner-only file beside the executable, and
// the heap never holds it: neither while it downloads nor while its signature is checked from the
// file (a package held whole took twice its size near the limit).
TEST(GuncellemeKurulumu, PaketDiskeAkarBellekteTutulmaz) {
  BeslemeDuzeni d;
  // A 24 MiB package, with an allowance of 8 MiB of heap growth, a third of its size.
  constexpr std::size_t BOY = 24 << 20;
  constexpr std::size_t PAY = 8 << 20;
  std::string paket(BOY, '\0');
  // Each byte depends on its index.
  for (std::size_t i = 0; i < paket.size(); ++i) paket[i] = static_cast<char>((i * 2654435761u) >> 13);
  d.sunucu.yanit("/paket", {200, paket, {}, false});
  auto onek = paket_oneki(d.hedef);
  EXPECT_EQ(onek, ".dovuv-avuzora-vuve.guncelleme.");
  // Both forms of imzala's signature, chosen by its second argument.
  for (bool on_ozetli : {true, false}) {
    d.besle(d.imzalayici.imzala(paket, on_ozetli));
    auto g = d.guncelleyici->denetle();
    ASSERT_TRUE(g && *g);
    // The heap from the first chunk on (the server's copies of the package are made by then).
    std::atomic<std::size_t> taban{0}, en_cok{0};
    std::atomic<bool> bitti{false};
    // Samples the heap every millisecond once taban is set, keeping the highest value in en_cok.
    std::thread olcer([&] {
      while (!bitti) {
        if (taban) en_cok = std::max(en_cok.load(), ekran::tasima::test::yigin_bayt());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    std::uint64_t inen = 0;
    std::optional<std::string> ilk_sorun;
    auto r = d.guncelleyici->indir_ve_kur(**g, [&](std::size_t n, std::optional<std::uint64_t>) {
      inen += n;
      // The first chunk sets taban, which starts the sampling.
      if (!taban) taban = en_cok = ekran::tasima::test::yigin_bayt();
      auto yeni = d.yeni_dosyalar();
      struct stat st {};
      std::string sorun;
      // At every chunk there must be exactly one new file, named with the prefix plus 16 hex
      // digits, with mode 0700, and as long as the bytes received so far: the package is written
      // as it arrives.
      if (yeni.size() != 1)
        sorun = fmt::format("{} files beside the executable", yeni.size());
      else if (!yeni[0].filename().string().starts_with(onek) || yeni[0].filename().string().size() != onek.size() + 16)
        sorun = "named " + yeni[0].filename().string();
      else if (::stat(yeni[0].c_str(), &st) != 0 || (st.st_mode & 07777) != 0700)
        sorun = fmt::format("mode {:o}", st.st_mode & 07777);
      else if (static_cast<std::uint64_t>(st.st_size) != inen)
        sorun = fmt::format("{} bytes on disk after {}", st.st_size, inen);
      // Only the first problem is kept, so the callback keeps running without asserting.
      if (!sorun.empty() && !ilk_sorun) ilk_sorun = sorun;
    });
    bitti = true;
    olcer.join();
    ASSERT_TRUE(r) << on_ozetli << ": " << r.error().mesaj;
    EXPECT_EQ(inen, BOY);
    EXPECT_EQ(ilk_sorun, std::nullopt) << on_ozetli;
    // The growth from the first chunk to the peak, across both download and verification, stays
    // under PAY.
    EXPECT_LT(en_cok - taban, PAY) << on_ozetli << ": the heap grew by " << (en_cok - taban) / 1024 << " KiB";
    EXPECT_EQ(ortak::dosya_oku(d.hedef).value(), paket);
    EXPECT_EQ(fs::status(d.hedef).permissions(), fs::perms(0755));
    EXPECT_EQ(d.klasordekiler(), std::vector<std::string>{"dovuv-avuzora-vuve"});
    // The old program is restored for the second round.
    ASSERT_TRUE(ortak::atomik_yaz(d.hedef, "eski program", fs::perms(0755)));
  }
}

// Whatever ends an installation early, its file goes and the executable stays; the limit holds
// while the package streams.
TEST(GuncellemeKurulumu, YarimKalanKurulumDosyasiniSiler) {
  BeslemeDuzeni d;
  // 300,000 bytes: over the 100,000 limit of the first two cases, and short of the 400,000 that
  // the cut-short case announces.
  std::string buyuk(300'000, 'b');
  struct Durum {
    const char* ad;
    test::HttpsSunucusu::Yanit paket;
    std::optional<std::size_t> sinir;
    bool ilk_parcada_durdur;
    std::string hata;  // the start of the error
  } durumlar[] = {
      {"over the limit, length told", {200, buyuk}, 100'000, false, "paket indirilemedi: yanıt çok büyük"},
      {"over the limit, no length", {200, buyuk, {}, true}, 100'000, false, "paket indirilemedi: yanıt çok büyük"},
      {"cut short", {200, buyuk, {{"Content-Length", "400000"}}, true}, {}, false,
       "paket indirilemedi: sunucuya ulaşılamadı: "},
      {"not found", {404, "yok"}, {}, false, "paket indirilemedi: sunucuya ulaşılamadı: "},
      {"other status", {203, buyuk}, {}, false, "paket indirilemedi: sunucu beklenmeyen bir yanıt verdi (203)"},
      {"stopped", {200, buyuk, {}, false, 1000, std::chrono::hours(1)}, {}, true,
       "paket indirilemedi: aktarım durduruldu"},
      {"bad signature", {200, buyuk}, {}, false, "paket doğrulanamadı: imza geçersiz"},
  };
  d.besle(d.imzalayici.imzala(d.paket));
  for (auto& c : durumlar) {
    // A fresh updater for each case, with that case's package limit or the default.
    d.kur(c.sinir);
    d.sunucu.yanit("/paket", c.paket);
    auto g = d.guncelleyici->denetle();
    ASSERT_TRUE(g && *g) << c.ad;
    std::stop_source dur;
    std::uintmax_t en_buyuk = 0;
    auto r = d.guncelleyici->indir_ve_kur(
        **g,
        [&](std::size_t, std::optional<std::uint64_t>) {
          // The largest temporary file seen while chunks arrive; it must never exceed the limit in
          // force.
          for (auto& y : d.yeni_dosyalar()) en_buyuk = std::max(en_buyuk, fs::file_size(y));
          // The stopped case asks to stop at its first chunk, through the token passed below.
          if (c.ilk_parcada_durdur) dur.request_stop();
        },
        dur.get_token());
    ASSERT_FALSE(r) << c.ad;
    EXPECT_TRUE(r.error().mesaj.starts_with(c.hata)) << c.ad << ": " << r.error().mesaj;
    EXPECT_LE(en_buyuk, c.sinir.value_or(PAKET_SINIRI)) << c.ad;
    EXPECT_EQ(ortak::dosya_oku(d.hedef).value(), "eski program") << c.ad;
    EXPECT_EQ(d.klasordekiler(), std::vector<std::string>{"dovuv-avuzora-vuve"}) << c.ad;
  }
  // A folder that cannot take the file: nothing is downloaded.
  auto istekler = d.sunucu.istekler().size();
  // A target inside a folder that does not exist, so opening the temporary file fails.
  d.hedef = d.klasor.yol() / "yok" / "dovuv-avuzora-vuve";
  d.kur({});
  auto r = d.guncelleyici->indir_ve_kur(Guncelleme{"0.2.0", {}, {}, d.sunucu.adres("/paket"), d.imzalayici.imzala(d.paket)}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "güncelleme kurulamadı: No such file or directory");
  // No request reached the server, because the file is opened before downloading.
  EXPECT_EQ(d.sunucu.istekler().size(), istekler);
}

// The sweep at start removes what unfinished installations left, and only that: a file still
// locked by an installation under way, links, folders and other names stay.
TEST(GuncellemeKurulumu, ArtiklarSilinir) {
  BeslemeDuzeni d;
  auto onek = paket_oneki(d.hedef);
  auto yol = [&](std::string ad) { return d.klasor.yol() / ad; };
  // Two names with the target's prefix that must be removed, one that will be locked, and three
  // near misses: no leading dot, another prefix, and another program's name.
  for (auto& ad : std::vector<std::string>{onek + "0123456789abcdef", onek + "x", onek + "kilitli",
                                           ".dovuv-avuzora-vuve.0011.gecici", "dovuv-avuzora-vuve.guncelleme.1",
                                           ".baska.guncelleme.0123456789abcdef"})
    ASSERT_TRUE(ortak::atomik_yaz(yol(ad), "yarım paket"));
  ortak::Tanimlayici kilitli(::open(yol(onek + "kilitli").c_str(), O_RDONLY | O_CLOEXEC));
  // The test holds the lock, as an installation under way would.
  ASSERT_EQ(::flock(kilitli.fd(), LOCK_EX | LOCK_NB), 0);
  fs::create_directory(yol(onek + "klasor"));
  // A folder and a link with the prefix, which the sweep must leave.
  fs::create_symlink(yol(onek + "kilitli"), yol(onek + "bag"));
  // Only the two unlocked regular files with the prefix go.
  d.guncelleyici->artiklari_sil();
  EXPECT_EQ(d.klasordekiler(),
            (std::vector<std::string>{".baska.guncelleme.0123456789abcdef", ".dovuv-avuzora-vuve.0011.gecici",
                                      onek + "bag", onek + "kilitli", onek + "klasor", "dovuv-avuzora-vuve",
                                      "dovuv-avuzora-vuve.guncelleme.1"}));
  // Without a feed the sweep still runs: an earlier build may have had one.
  kilitli = ortak::Tanimlayici();
  // With the lock released, a feedless updater's sweep removes the formerly locked file but still
  // leaves the link.
  GuncelleyiciAyari a;
  a.hedef = d.hedef;
  guncelleyici_kur(baglam(JsonDeger::array(), d.imzalayici.acik_anahtar_base64()), a).value()->artiklari_sil();
  EXPECT_FALSE(fs::exists(yol(onek + "kilitli")));
  EXPECT_TRUE(fs::is_symlink(yol(onek + "bag")));
}

}  // namespace
}  // namespace masaustu
