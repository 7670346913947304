#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "ekran/dosya_aktarimi.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/test/oturum_duzeni.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/ortam_degiskeni.hpp"

using namespace ekran;
namespace fs = std::filesystem;

namespace ekran {
void PrintTo(const IndirmeYeri& y, std::ostream* os) { *os << y.klasor << (y.ozel ? " (private)" : ""); }
}  // namespace ekran

namespace {

using ortak::test::GeciciKlasor;

void dosya_yaz(const fs::path& yol, std::string_view icerik) { std::ofstream(yol) << icerik; }

// Where benzersiz_olustur made the file ("" when it failed); the descriptor is closed at once.
fs::path olusturulan(const fs::path& klasor, std::string_view ad) {
  ortak::Tanimlayici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto r = benzersiz_olustur(fd.fd(), klasor, ad);
  if (!r) {
    ADD_FAILURE() << ad << ": " << r.error().mesaj;
    return {};
  }
  ::close(r->fd);
  return r->yol;
}

std::string tekrar(std::string_view parca, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += parca;
  return s;
}

fs::perms izinler(const fs::path& yol) { return fs::symlink_status(yol).permissions() & fs::perms::mask; }

constexpr auto SAHIBE_OZEL_DOSYA = fs::perms::owner_read | fs::perms::owner_write;

}  // namespace

TEST(DosyaAktarimi, AdlarTemizlenir) {
  struct Satir { std::string gelen, beklenen; };
  const std::vector<Satir> tablo{
      {"../../x.txt", "x.txt"},
      {"C:\\klasor\\rapor.pdf", "rapor.pdf"},
      {"a:b*c?.txt", "abc.txt"},
      {"   ", "dosya"},
      {"...", "dosya"},
      {".", "dosya"},
      {"..", "dosya"},
      {"", "dosya"},
      {"../../", "dosya"},
      {"..gizli", "gizli"},
      {". . x", " . x"},  // only the leading dots go; the blank they uncover stays
      {"  ad.txt \t", "ad.txt"},
      {"a\x01" "b\x1f" "c\x7f" "d\xC2\x80" "e\xC2\x9F" "f\xC2\xA0" "g", "abcdef\xC2\xA0g"},
      {"\"<|>\"", "dosya"},
      {"çalışma ğüş.txt", "çalışma ğüş.txt"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
  };
  for (auto& s : tablo) EXPECT_EQ(guvenli_dosya_adi(s.gelen), s.beklenen) << s.gelen;

  EXPECT_EQ(guvenli_dosya_adi(std::string(300, 'a')), std::string(200, 'a'));
  EXPECT_EQ(guvenli_dosya_adi(std::string(1000, 'b')), std::string(200, 'b'));
  std::string uzun;
  for (int i = 0; i < 300; ++i) uzun += "ş";
  std::string kesik;
  for (int i = 0; i < 200; ++i) kesik += "ş";
  EXPECT_EQ(guvenli_dosya_adi(uzun), kesik);
  // The cut comes before trimming: 199 letters and a blank lose the blank.
  EXPECT_EQ(guvenli_dosya_adi(std::string(199, 'c') + "  d"), std::string(199, 'c'));
}

// The sender's events and the host's record name a file by this; both must agree on every path.
TEST(DosyaAktarimi, SonBilesen) {
  const std::pair<const char*, const char*> durumlar[] = {
      {"/ev/a/rapor.pdf", "rapor.pdf"}, {"rapor.pdf", "rapor.pdf"}, {"a/b/", "b"}, {"a/b/.", "b"},
      {"a/./", "a"}, {"a/..", ""}, {"/", ""}, {"", ""}, {".", ""}, {"a/b\xff", "b\xef\xbf\xbd"},
  };
  for (auto [yol, ad] : durumlar) EXPECT_EQ(son_bilesen(yol), ad) << yol;
}

TEST(DosyaAktarimi, AyniAdVarsaSiradakiNumaraAlinir) {
  GeciciKlasor k;
  dosya_yaz(k.yol() / "rapor.pdf", "1");
  dosya_yaz(k.yol() / "rapor (2).pdf", "2");
  EXPECT_EQ(olusturulan(k.yol(), "rapor.pdf"), k.yol() / "rapor (3).pdf");
  EXPECT_EQ(olusturulan(k.yol(), "arsiv.tar.gz"), k.yol() / "arsiv.tar.gz");
  EXPECT_EQ(olusturulan(k.yol(), "arsiv.tar.gz"), k.yol() / "arsiv.tar (2).gz");
  for (auto ad : {"dosya", ".profil"}) {
    EXPECT_EQ(olusturulan(k.yol(), ad), k.yol() / ad);
    EXPECT_EQ(olusturulan(k.yol(), ad), k.yol() / (std::string(ad) + " (2)"));
  }
}

TEST(DosyaAktarimi, UzunAdDosyaSistemineSigacakKadarKisalir) {
  GeciciKlasor k;
  struct Satir { std::string ad, ilk, ikinci; };
  const std::vector<Satir> tablo{
      // 274 bytes: the stem loses whole characters, the extension stays, " (2)" fits too.
      {tekrar("漢", 90) + ".txt", tekrar("漢", 83) + ".txt", tekrar("漢", 82) + " (2).txt"},
      {tekrar("ş", 130), tekrar("ş", 127), tekrar("ş", 125) + " (2)"},
      // Exactly 255 bytes fits as it is.
      {std::string(251, 'a') + ".bin", std::string(251, 'a') + ".bin", std::string(247, 'a') + " (2).bin"},
      // An extension too long by itself: one character of the stem stays, the extension is cut.
      {"x." + tekrar("ğ", 150), "x." + tekrar("ğ", 126), "x (2)." + tekrar("ğ", 124)},
  };
  for (auto& s : tablo) {
    EXPECT_EQ(olusturulan(k.yol(), s.ad), k.yol() / s.ilk) << s.ad.size();
    EXPECT_EQ(olusturulan(k.yol(), s.ad), k.yol() / s.ikinci) << s.ad.size();
  }
}

TEST(DosyaAktarimi, YeniDosyaYalnizcaSahibine) {
  GeciciKlasor k;
  auto yol = olusturulan(k.yol(), "gizli.txt");
  EXPECT_EQ(izinler(yol), SAHIBE_OZEL_DOSYA);
}

TEST(DosyaAktarimi, BaglantiVeKlasorUzerineYazilmaz) {
  GeciciKlasor k;
  GeciciKlasor disari;
  // A link in the downloads folder, even a dangling one, is never written through.
  fs::create_symlink(disari.yol() / "hedef.txt", k.yol() / "x.txt");
  fs::create_directory(k.yol() / "y.txt");
  EXPECT_EQ(olusturulan(k.yol(), "x.txt"), k.yol() / "x (2).txt");
  EXPECT_EQ(olusturulan(k.yol(), "y.txt"), k.yol() / "y (2).txt");
  EXPECT_FALSE(fs::exists(disari.yol() / "hedef.txt"));

  // A folder removed since it was opened is not made again by the path.
  auto olmayan = k.yol() / "olmayan";
  fs::create_directory(olmayan);
  ortak::Tanimlayici fd(::open(olmayan.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  fs::remove(olmayan);
  auto yok = benzersiz_olustur(fd.fd(), olmayan, "a.txt");
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.error().mesaj, "No such file or directory");
}

TEST(DosyaAktarimi, IndirmeYeri) {
  // "{ev}" stands for the home folder of the case; an expected "" for the private folder in the
  // temporary folder. A missing folder is chosen all the same: the receiver creates it.
  struct Satir {
    const char* durum;
    std::optional<std::string> profil, home, ayar;  // USERPROFILE, HOME, user-dirs.dirs
    std::vector<std::string> klasorler;              // made under the home folder first
    std::string beklenen;
  };
  const std::vector<Satir> tablo{
      {"USERPROFILE first", "/home/ayse", "{ev}", "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"", {}, "/home/ayse/Downloads"},
      {"USERPROFILE not text, no HOME", "/home/\xFF", std::nullopt, std::nullopt, {}, ""},
      {"neither", std::nullopt, std::nullopt, std::nullopt, {}, ""},
      {"empty HOME", std::nullopt, "", std::nullopt, {}, ""},
      {"relative HOME", std::nullopt, "ev", std::nullopt, {}, ""},
      {"HOME not text", std::nullopt, "/home/\xFF", std::nullopt, {}, ""},
      {"HOME missing", std::nullopt, "{ev}/yok", std::nullopt, {}, ""},
      {"nothing named, no Downloads yet", std::nullopt, "{ev}", std::nullopt, {}, "{ev}/Downloads"},
      {"nothing named, Downloads there", std::nullopt, "{ev}", std::nullopt, {"Downloads"}, "{ev}/Downloads"},
      {"named, not there yet", std::nullopt, "{ev}", "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"", {"Downloads"},
       "{ev}/İndirilenler"},
      {"named and there", std::nullopt, "{ev}", "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"", {"İndirilenler"},
       "{ev}/İndirilenler"},
      {"named elsewhere, deeper", std::nullopt, "{ev}", "XDG_DOWNLOAD_DIR=\"$HOME/a/b\"", {}, "{ev}/a/b"},
      // Names that name no folder of its own.
      {"named the home folder", std::nullopt, "{ev}", "XDG_DOWNLOAD_DIR=\"$HOME/\"", {}, "{ev}/Downloads"},
      {"named a relative path", std::nullopt, "{ev}", "XDG_DOWNLOAD_DIR=\"indir\"", {}, "{ev}/Downloads"},
  };
  for (const auto& t : tablo) {
    GeciciKlasor ev;
    GeciciKlasor gecici;
    auto yerlestir = [&](std::string s) {
      if (s.starts_with("{ev}")) s.replace(0, 4, ev.yol().string());
      return s;
    };
    // Put back before the folders go: later tests in this process must not use them.
    ortak::test::OrtamDegiskeni profil("USERPROFILE");
    ortak::test::OrtamDegiskeni home("HOME");
    ortak::test::OrtamDegiskeni xdg("XDG_CONFIG_HOME", (ev.yol() / ".config").string());
    ortak::test::OrtamDegiskeni tmpdir("TMPDIR", gecici.yol().string());
    t.profil ? profil.ayarla(*t.profil) : profil.kaldir();
    t.home ? home.ayarla(yerlestir(*t.home)) : home.kaldir();
    if (t.ayar) {
      fs::create_directories(ev.yol() / ".config");
      dosya_yaz(ev.yol() / ".config" / "user-dirs.dirs", *t.ayar + "\n");
    }
    for (const auto& k : t.klasorler) fs::create_directories(ev.yol() / k);
    const IndirmeYeri beklenen = t.beklenen.empty()
                                     ? IndirmeYeri{gecici.yol() / fmt::format("ravez-oduvavi-{}", ::geteuid()), true}
                                     : IndirmeYeri{yerlestir(t.beklenen), false};
    EXPECT_EQ(indirme_yeri(), beklenen) << t.durum;
  }
}

TEST(DosyaAktarimi, OzelIndirmeKlasoruYalnizcaSahibinin) {
  GeciciKlasor k;
  // Made owner-only when missing, and used again as it is.
  auto ozel = k.yol() / "ozel";
  ASSERT_TRUE(indirme_klasoru_hazirla(ozel, true));
  EXPECT_EQ(izinler(ozel), fs::perms::owner_all);
  EXPECT_TRUE(indirme_klasoru_hazirla(ozel, true));

  // One planted by someone else: open to others, or a link to elsewhere, is refused.
  auto acik = k.yol() / "acik";
  fs::create_directory(acik);
  fs::permissions(acik, fs::perms::all);
  auto r = indirme_klasoru_hazirla(acik, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "indirme klasörü başkalarına açık: " + acik.string());
  auto baglanti = k.yol() / "baglanti";
  fs::create_directory_symlink(ozel, baglanti);
  EXPECT_FALSE(indirme_klasoru_hazirla(baglanti, true));

  // The user's own folder is taken as it is, and created owner-only with its parents when missing.
  EXPECT_TRUE(indirme_klasoru_hazirla(acik, false));
  EXPECT_TRUE(indirme_klasoru_hazirla(k.yol() / "a" / "b", false));
  EXPECT_TRUE(fs::is_directory(k.yol() / "a" / "b"));
  EXPECT_EQ(izinler(k.yol() / "a"), fs::perms::owner_all);
  EXPECT_EQ(izinler(k.yol() / "a" / "b"), fs::perms::owner_all);
}

// The download folder may be a link: to a folder of the user's own, one root keeps (a mount) or a
// group's (root's, open to the group) it is used; one that belongs to another ordinary user is
// refused, since that user chose what lies there and could take what arrives.
TEST(DosyaAktarimi, BaskasininIndirmeKlasoruKullanilmaz) {
  struct Durum {
    const char* ad;
    std::optional<uid_t> sahip;  // of the folder the link leads to; the user's own when none
    fs::perms izin;
    bool kabul;
  } durumlar[] = {
      {"the user's own", {}, fs::perms::owner_all, true},
      {"root's mount", 0u, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, true},
      {"a group's folder", 0u, fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid, true},
      {"another user's", 12345u, fs::perms::all, false},
      {"another user's, closed to others", 12345u, fs::perms::owner_all, false},
  };
  for (auto& c : durumlar) {
    if (c.sahip && *c.sahip != ::geteuid() && ::geteuid() != 0) continue;  // only root gives folders away
    GeciciKlasor k;
    auto hedef = k.yol() / "hedef";
    fs::create_directory(hedef);
    if (c.sahip) {
      ASSERT_EQ(::chown(hedef.c_str(), *c.sahip, *c.sahip), 0);
    }
    fs::permissions(hedef, c.izin);
    auto indirilenler = k.yol() / "Downloads";
    fs::create_directory_symlink(hedef, indirilenler);
    auto r = indirme_klasoru_hazirla(indirilenler, false);
    EXPECT_EQ(r.has_value(), c.kabul) << c.ad;
    if (!c.kabul && !r) {
      EXPECT_EQ(r.error().mesaj, "indirme klasörü başka bir kullanıcıya ait: " + indirilenler.string()) << c.ad;
    }
  }
}

// ---- Transfers inside a session, over both transports ----

namespace {

using ekran::test::OturumDuzeni;
using ekran::test::Tasima;
using ekran::test::TestTableti;
using tasima::awaitable;
using namespace std::chrono_literals;



std::vector<std::uint8_t> baytlar(std::string_view s) { return {s.begin(), s.end()}; }

std::string oku(const fs::path& yol) {
  std::ifstream f(yol, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Every entry under `kok`, as paths relative to it.
std::vector<std::string> icerik(const fs::path& kok) {
  std::vector<std::string> v;
  for (auto& e : fs::recursive_directory_iterator(kok)) v.push_back(fs::relative(e.path(), kok).string());
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

class DosyaOturumda : public testing::TestWithParam<Tasima> {};
INSTANTIATE_TEST_SUITE_P(, DosyaOturumda, testing::Values(Tasima::Bellek, Tasima::Quic), ekran::test::tasima_adi);

TEST_P(DosyaOturumda, TablettenGelenGuvenliVeBenzersizAdlaKaydedilir) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  struct Satir { std::string ad, kayit; };
  const std::vector<Satir> tablo{
      {"../../x.txt", "x.txt"},
      {"../../x.txt", "x (2).txt"},
      {"C:\\Users\\a\\rapor.pdf", "rapor.pdf"},
      {"", "dosya"},
      {".", "dosya (2)"},
      {"../..", "dosya (3)"},
      {std::string(1000, 'u'), std::string(200, 'u')},
      {"a\x01" "b\x1b" "c:d.txt", "abcd.txt"},
  };
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    for (auto& s : tablo) {
      auto yanit = co_await t.dosya_gonder(s.ad, baytlar("içerik " + s.kayit));
      EXPECT_TRUE(yanit && *yanit) << s.ad << ": " << (yanit ? "ret" : yanit.error().mesaj);
      auto geldi = co_await d.olay_bekle<olay::DosyaGeldi>();
      EXPECT_EQ(geldi.acik, tk.acik());
      EXPECT_EQ(geldi.yol, d.indirilenler / s.kayit);
      EXPECT_EQ(oku(geldi.yol), "içerik " + s.kayit);
    }
    // An empty file is a file too.
    auto bos = co_await t.dosya_gonder("bos.bin", {});
    EXPECT_TRUE(bos && *bos);
    auto bos_geldi = co_await d.olay_bekle<olay::DosyaGeldi>();
    EXPECT_EQ(fs::file_size(bos_geldi.yol), 0u);
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  // Nothing was written outside the downloads folder.
  auto hepsi = icerik(d.klasor);
  std::vector<std::string> beklenen{"indirilenler", "indirilenler/bos.bin", "taninanlar.json"};
  for (auto& s : tablo) beklenen.push_back("indirilenler/" + s.kayit);
  std::sort(beklenen.begin(), beklenen.end());
  EXPECT_EQ(hepsi, beklenen);
}

// HOME set to `ev`, with no USERPROFILE, so that received files go to ev/Downloads; the variables
// are put back when it goes.
struct EvOrtami {
  explicit EvOrtami(const fs::path& ev) : home("HOME", ev.string()), xdg("XDG_CONFIG_HOME", (ev / ".config").string()) {
    profil.kaldir();
  }
  ortak::test::OrtamDegiskeni profil{"USERPROFILE"};
  ortak::test::OrtamDegiskeni home, xdg;
};

TEST_P(DosyaOturumda, EvdeIndirmeKlasoruYoksaSahibineOzelKurulur) {
  GeciciKlasor ev;
  EvOrtami ortam(ev.yol());  // put back before the folder goes
  OturumDuzeni d({.tasima = GetParam(), .ortamin_indirme_klasoru = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    auto yanit = co_await t.dosya_gonder("not.txt", baytlar("merhaba"));
    EXPECT_TRUE(yanit && *yanit);
    auto geldi = co_await d.olay_bekle<olay::DosyaGeldi>();
    EXPECT_EQ(geldi.yol, ev.yol() / "Downloads" / "not.txt");
    EXPECT_EQ(oku(geldi.yol), "merhaba");
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  EXPECT_EQ(izinler(ev.yol() / "Downloads"), fs::perms::owner_all);
}

// ~/Downloads leading into another user's folder: the file is refused with one line on standard
// error, and nothing arrives in that folder.
TEST_P(DosyaOturumda, BaskasininIndirmeKlasorunaYazilmaz) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  GeciciKlasor ev;
  GeciciKlasor baskasi;
  ASSERT_EQ(::chown(baskasi.yol().c_str(), 12345, 12345), 0);
  fs::permissions(baskasi.yol(), fs::perms::all);
  fs::create_directory_symlink(baskasi.yol(), ev.yol() / "Downloads");
  EvOrtami ortam(ev.yol());
  OturumDuzeni d({.tasima = GetParam(), .ortamin_indirme_klasoru = true});
  auto tk = kimlik_uret();
  d.tani(tk);
  testing::internal::CaptureStderr();
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    auto yanit = co_await t.dosya_gonder("not.txt", baytlar("merhaba"));
    EXPECT_TRUE(!yanit || !*yanit);
    co_await t.ayril();
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(v.size(), 1u);  // no DosyaGeldi
  }());
  auto hata = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hata, "dosya alınamadı: indirme klasörü başka bir kullanıcıya ait: " +
                      (ev.yol() / "Downloads").string() + "\n");
  EXPECT_EQ(icerik(baskasi.yol()), std::vector<std::string>{});
}

TEST_P(DosyaOturumda, UzunAdliDosyaSiginAdlaKaydedilir) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  struct Satir { std::string ad, kayit; };
  const std::vector<Satir> tablo{
      {tekrar("漢", 90) + ".txt", tekrar("漢", 83) + ".txt"},  // 274 bytes
      {tekrar("漢", 90) + ".txt", tekrar("漢", 82) + " (2).txt"},
      {tekrar("ş", 130), tekrar("ş", 127)},
  };
  std::vector<std::uint8_t> veri(3 * DOSYA_PARCASI + 17);
  for (std::size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    for (auto& s : tablo) {
      auto yanit = co_await t.dosya_gonder(s.ad, veri);
      EXPECT_TRUE(yanit && *yanit) << s.kayit;
      auto geldi = co_await d.olay_bekle<olay::DosyaGeldi>();
      EXPECT_EQ(geldi.yol, d.indirilenler / s.kayit);
      auto kayitli = oku(geldi.yol);
      EXPECT_TRUE(std::vector<std::uint8_t>(kayitli.begin(), kayitli.end()) == veri) << "saved whole";
      EXPECT_EQ(izinler(geldi.yol), SAHIBE_OZEL_DOSYA);
    }
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(DosyaOturumda, KaydedilemeyenDosyadanIzKalmaz) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    // A header over 4 GiB, and a file that ends halfway: no answer, no file, no event.
    // (The host stops the stream at once, so the tablet may also fail to write the rest.)
    auto buyuk = co_await t.dosya_gonder("buyuk.bin", baytlar("az"), DOSYA_SINIRI + 1);
    EXPECT_TRUE(!buyuk || !*buyuk);
    auto yarim = co_await t.dosya_gonder("yarim.bin", std::vector<std::uint8_t>(500, 7), 1000);
    EXPECT_TRUE(!yarim || !*yarim);
    // The session goes on.
    auto tamam = co_await t.dosya_gonder("tamam.txt", baytlar("tamam"));
    EXPECT_TRUE(tamam && *tamam);
    auto geldi = co_await d.olay_bekle<olay::DosyaGeldi>();
    EXPECT_EQ(geldi.yol.filename(), "tamam.txt");
    co_await t.ayril();
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(v.size(), 1u);  // no DosyaGeldi for the two failures
  }());
  EXPECT_EQ(icerik(d.indirilenler), std::vector<std::string>{"tamam.txt"});
}

TEST_P(DosyaOturumda, BilgisayardanTableteIlerlemeyle) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  auto buyuk = d.klasor / "sunum.pdf";
  std::vector<std::uint8_t> veri(4 * DOSYA_PARCASI);
  for (std::size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
  std::ofstream(buyuk, std::ios::binary).write(reinterpret_cast<const char*>(veri.data()), veri.size());
  auto kucuk = d.klasor / "not.txt";
  std::ofstream(kucuk) << std::string(1000, 'n');
  auto bos = d.klasor / "bos";
  std::ofstream{bos};
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    AcikAnahtar baska{};
    // Only the session of the named device sends.
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{buyuk, baska}));
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{buyuk, tk.acik()}));
    auto alinan = co_await t.dosya_al();
    EXPECT_TRUE(alinan);
    EXPECT_EQ(alinan->baslik, (DosyaBasligi{"sunum.pdf", veri.size()}));
    EXPECT_TRUE(alinan->icerik == veri);

    std::vector<OturumOlayi> olaylar;
    for (;;) {
      auto o = co_await d.olaylar->al(10s);
      EXPECT_TRUE(o);
      if (!o) break;
      if (std::holds_alternative<olay::Olcum>(*o)) continue;
      olaylar.push_back(*o);
      if (std::holds_alternative<olay::DosyaGitti>(*o)) break;
    }
    std::vector<OturumOlayi> beklenen;
    for (std::uint16_t b : {250, 500, 750, 1000}) beklenen.push_back(olay::DosyaGidiyor{tk.acik(), "sunum.pdf", b});
    beklenen.push_back(olay::DosyaGitti{tk.acik(), "sunum.pdf", std::nullopt});
    EXPECT_EQ(olaylar, beklenen);

    // One piece: one progress event at 1000; an empty file: none.
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{kucuk, tk.acik()}));
    EXPECT_TRUE(co_await t.dosya_al());
    auto ilerleme = co_await d.olay_bekle<olay::DosyaGidiyor>();
    EXPECT_EQ(ilerleme.binde, 1000);
    auto kucuk_gitti = co_await d.olay_bekle<olay::DosyaGitti>();
    EXPECT_FALSE(kucuk_gitti.hata);
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{bos, tk.acik()}));
    auto bos_geldi = co_await t.dosya_al();
    EXPECT_TRUE(bos_geldi && bos_geldi->icerik.empty() && bos_geldi->baslik.ad == "bos");
    auto bitti = co_await d.olay_bekle<olay::DosyaGitti>();  // not preceded by progress
    const olay::DosyaGitti bos_gitti{tk.acik(), "bos", std::nullopt};
    EXPECT_EQ(bitti, bos_gitti);
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(DosyaOturumda, GonderilemeyenDosyaHataylaBiter) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  auto dev = d.klasor / "dev.img";
  { std::ofstream{dev}; }
  fs::resize_file(dev, DOSYA_SINIRI + 1);  // sparse
  auto kabul_etmeyen = d.klasor / "x.txt";
  std::ofstream(kabul_etmeyen) << "x";
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.kabul_edilmis(tk);
    // (Records are built outside the co_await lines: g++ 12 destroys such temporaries twice.)
    const olay::DosyaGitti yok{tk.acik(), "yok.txt", "No such file or directory"};
    const olay::DosyaGitti cok_buyuk{tk.acik(), "dev.img", "dosya çok büyük"};
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{d.klasor / "yok.txt", tk.acik()}));
    auto gitti1 = co_await d.olay_bekle<olay::DosyaGitti>();
    EXPECT_EQ(gitti1, yok);
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{dev, tk.acik()}));
    auto gitti2 = co_await d.olay_bekle<olay::DosyaGitti>();
    EXPECT_EQ(gitti2, cok_buyuk);
    // The tablet reads the file but does not confirm it.
    EXPECT_TRUE(d.sunucu->ortam.yayin.gonder(host_mesaji::DosyaGonder{kabul_etmeyen, tk.acik()}));
    auto alinan = co_await t.dosya_al(false);
    EXPECT_TRUE(alinan);
    EXPECT_EQ(alinan->baslik.ad, "x.txt");  // the first stream the host opened: nothing went out before
    auto gitti = co_await d.olay_bekle<olay::DosyaGitti>();
    EXPECT_EQ(gitti.hata, "karşı taraf dosyayı kaydedemedi");
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
}
