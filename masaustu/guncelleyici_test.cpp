#include "masaustu/guncelleyici.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "masaustu/test/https_sunucusu.hpp"
#include "masaustu/test/imzalayici.hpp"
#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu {
namespace {

namespace fs = std::filesystem;

const AnlamsalSurum MEVCUT{0, 1, 0};

TEST(GuncellemeBeslemesi, YanitTablosu) {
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
  auto r = besleme_yanitini_oku({200, R"({"version":"1.0.0","notes":null,"url":"https://x/p","signature":"s"})"}, MEVCUT);
  EXPECT_EQ(r.value(), (Guncelleme{"1.0.0", std::nullopt, std::nullopt, "https://x/p", "s"}));
}

UygulamaBaglami baglam(JsonDeger uclar, std::string anahtar) {
  auto b = baglam_olustur({}).value();
  b.eklenti_ayarlari["updater"]["endpoints"] = std::move(uclar);
  b.eklenti_ayarlari["updater"]["pubkey"] = std::move(anahtar);
  return b;
}

TEST(GuncellemeBeslemesi, AyarlarOkunur) {
  test::Imzalayici i;
  GuncelleyiciAyari a;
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
  fs::path hedef = klasor.yol() / "dovuv-avuzora-vuve";
  std::string paket = std::string("\x7f" "ELF yeni", 8) + std::string(200'000, 'y');
  std::unique_ptr<Guncelleyici> guncelleyici;

  BeslemeDuzeni() {
    EXPECT_TRUE(ortak::atomik_yaz(hedef, "eski program", fs::perms(0755)));
    GuncelleyiciAyari a;
    a.aktarici = std::make_shared<CurlAktarici>(CurlAktarici::Ayar{.ca_dosyasi = sunucu.sertifika_dosyasi()});
    a.hedef = hedef;
    auto b = baglam({sunucu.adres("/dizoved/guncelleme/{{target}}-{{arch}}/{{current_version}}")},
                    imzalayici.acik_anahtar_base64());
    guncelleyici = std::move(guncelleyici_kur(b, a).value());
    sunucu.yanit("/paket", {200, paket, {}, false});
  }
  void besle(const std::string& imza) {
    nlohmann::json j{{"version", "0.2.0"}, {"notes", "Yeni"}, {"pub_date", "2026-01-02T03:04:05Z"},
                     {"url", sunucu.adres("/paket")}, {"signature", imza}};
    sunucu.yanit("/dizoved/guncelleme/linux-x86_64/0.1.0", {200, j.dump(), {}, false});
  }
  std::vector<std::string> klasordekiler() {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(klasor.yol())) r.push_back(e.path().filename().string());
    return r;
  }
};

TEST(GuncellemeKurulumu, ImzaliPaketCalistirilabilirinYerineGecer) {
  BeslemeDuzeni d;
  d.besle(d.imzalayici.imzala(d.paket));
  auto g = d.guncelleyici->denetle();
  ASSERT_TRUE(g) << g.error().mesaj;
  ASSERT_TRUE(*g);
  EXPECT_EQ((*g)->surum, "0.2.0");
  EXPECT_EQ((*g)->notlar, "Yeni");
  std::uint64_t inen = 0;
  auto r = d.guncelleyici->indir_ve_kur(**g, [&](std::size_t n, std::optional<std::uint64_t> t) {
    inen += n;
    EXPECT_EQ(t, d.paket.size());
  });
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(inen, d.paket.size());
  EXPECT_EQ(ortak::dosya_oku(d.hedef).value(), d.paket);
  EXPECT_EQ(fs::status(d.hedef).permissions(), fs::perms(0755));
  EXPECT_EQ(d.klasordekiler(), std::vector<std::string>{"dovuv-avuzora-vuve"});
}

// A package or signature changed on the way is never written: the old executable stays as it was.
TEST(GuncellemeKurulumu, BozukImzaEskiProgramaDokunmaz) {
  BeslemeDuzeni d;
  test::Imzalayici baska;
  auto imza = d.imzalayici.imzala(d.paket);
  auto yorum = imza;
  yorum.replace(yorum.find("timestamp:"), 10, "timestamp:8");
  auto degisik = d.paket;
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
    d.sunucu.yanit("/paket", {200, c.sunulan.value_or(d.paket), {}, false});
    auto g = d.guncelleyici->denetle();
    ASSERT_TRUE(g && *g) << c.ad;
    auto r = d.guncelleyici->indir_ve_kur(**g, {});
    ASSERT_FALSE(r) << c.ad;
    EXPECT_EQ(r.error().mesaj, c.hata) << c.ad;
    EXPECT_EQ(ortak::dosya_oku(d.hedef).value(), "eski program") << c.ad;
    EXPECT_EQ(d.klasordekiler(), std::vector<std::string>{"dovuv-avuzora-vuve"}) << c.ad;
  }
}

TEST(GuncellemeKurulumu, YazilamayanKlasorHataVerir) {
  ortak::test::GeciciKlasor k;
  auto r = calistirilabilir_yaz(k.yol() / "yok" / "program", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().mesaj.empty());
}

}  // namespace
}  // namespace masaustu
