/*
 * Tests for the shared utilities. They cover error text, hex, UTF-8 and UTF-16 handling, atomic
 * file writes and folder permissions, link-safe tree removal, temporary-folder lookup,
 * single-owner file descriptors, the fake clock, and string replacement. File tests run inside a
 * GeciciKlasor, and the environment test sets TMPDIR through OrtamDegiskeni.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "ortak/dosya.hpp"
#include "ortak/hata.hpp"
#include "ortak/metin.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/saat.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "ortak/test/ortam_degiskeni.hpp"
#include "ortak/utf8.hpp"

using namespace ortak;

TEST(Hata, SebepIkiNoktadanSonraEklenir) {
  // The reason is appended after a colon and a space.
  EXPECT_EQ(Hata::sebepli("ekran karesi alınamadı", "erişim yok").mesaj, "ekran karesi alınamadı: erişim yok");
}

TEST(Onaltilik, YazVeOku) {
  std::vector<std::uint8_t> b{0x00, 0xAB, 0x7f, 0xff};
  EXPECT_EQ(onaltilik_yaz(b), "00ab7fff");
  // Reading accepts mixed case and returns the same bytes that were written.
  EXPECT_EQ(onaltilik_oku("00AB7fFf"), b);
  EXPECT_FALSE(onaltilik_oku("abc"));
  EXPECT_FALSE(onaltilik_oku("zz"));
  // Empty text is valid and yields zero bytes, not none.
  EXPECT_EQ(onaltilik_oku("")->size(), 0u);
}

TEST(Utf8, Gecerlilik) {
  struct Durum { std::string metin; bool gecerli; };
  for (auto& d : std::vector<Durum>{
           {"düz metin ğüşıöç", true},
           {"\xC0\xAF", false},          // overlong
           {"\xED\xA0\x80", false},      // surrogate
           {"\xF4\x90\x80\x80", false},  // above U+10FFFF
           {"\xE2\x82", false},          // truncated
           {"\xF0\x9F\x98\x80", true},
       })
    EXPECT_EQ(utf8_gecerli(d.metin), d.gecerli) << d.metin;
}

TEST(Utf8, KayipliCozumHerBozukParcayiTekIsaretleDegistirir) {
  // Each maximal bad piece becomes one EF BF BD sequence: the truncated E2 82 is one piece, and
  // the lone FF is another.
  EXPECT_EQ(utf8_kayipli("a\xE2\x82" "b\xFF"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_kayipli("ğ"), "ğ");
}

TEST(Utf8, KodNoktasiylaKesilir) {
  // The cut counts code points, not bytes: "ağ" is kept as three bytes, and a count past the end
  // returns the whole text.
  EXPECT_EQ(utf8_kes("ağaç", 2), "ağ");
  EXPECT_EQ(utf8_kes("ab", 5), "ab");
  EXPECT_EQ(utf8_uzunluk("ağaç"), 4u);
}

TEST(Utf8, UnicodeBosluklariKirpilir) {
  // Multibyte Unicode spaces and ASCII whitespace are stripped at both ends, but inner spaces
  // stay.
  EXPECT_EQ(bosluk_kirp("\xE3\x80\x80 \t ad \xC2\xA0\n"), "ad");
  EXPECT_EQ(bosluk_kirp("   "), "");
  EXPECT_EQ(bosluk_kirp("a b"), "a b");
}

TEST(Dosya, AtomikYazmaIzinVeIcerik) {
  test::GeciciKlasor gecici;
  const auto& klasor = gecici.yol();
  // The intermediate folder a also gets the owner-only mode, as checked below.
  ASSERT_TRUE(klasor_olustur(klasor / "a" / "b", std::filesystem::perms::owner_all));
  auto yol = klasor / "a" / "b" / "gizli.hex";
  ASSERT_TRUE(atomik_yaz(yol, "eski", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write));
  // The second write replaces the first, keeping mode 0600 and leaving exactly one entry, so no
  // temporary file remains.
  ASSERT_TRUE(atomik_yaz(yol, "yeni", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write));
  EXPECT_EQ(*dosya_oku(yol), "yeni");
  struct stat st{};
  ASSERT_EQ(::stat(yol.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((klasor / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(klasor / "a" / "b"), {}), 1);
  EXPECT_FALSE(dosya_oku(klasor / "yok"));
  // The call fails because a regular file sits where the parent folder should be.
  EXPECT_FALSE(klasor_olustur(yol / "alt"));  // a file stands where the folder should be
}

namespace {
// F_GETFD fails on a closed descriptor.
bool acik_mi(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
}  // namespace

TEST(Tanimlayici, TekSahipBirKezKapatir) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  {
    Tanimlayici a(p[0]);
    Tanimlayici b(std::move(a));
    EXPECT_FALSE(a.acik());
    EXPECT_EQ(b.fd(), p[0]);
    Tanimlayici c(p[1]);
    // Assigning closes the descriptor c held before taking over p[0].
    c = std::move(b);  // the write end c held is closed, the read end moves over
    EXPECT_FALSE(acik_mi(p[1]));
    EXPECT_EQ(c.fd(), p[0]);
    EXPECT_TRUE(acik_mi(p[0]));
    EXPECT_TRUE(c.kapat());
    EXPECT_FALSE(acik_mi(p[0]));
    EXPECT_TRUE(c.kapat());  // holding none is no error
  }
  ASSERT_EQ(::pipe(p), 0);
  { Tanimlayici a(p[0]), b(p[1]); }
  EXPECT_FALSE(acik_mi(p[0]));
  EXPECT_FALSE(acik_mi(p[1]));
}

TEST(Tanimlayici, HepsiniYazKismiYazmalardaSurer) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  Tanimlayici oku_ucu(p[0]), yaz_ucu(p[1]);
  // Far more than a pipe holds: write returns early again and again while the reader drains it.
  std::vector<std::uint8_t> veri(1 << 20);
  // Multiplying by 13 gives varied bytes, so lost or reordered chunks would show up in the
  // comparison.
  for (std::size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<std::uint8_t>(i * 13);
  std::vector<std::uint8_t> gelen;
  std::thread okuyucu([&] {
    std::array<std::uint8_t, 4096> tampon;
    // read returns 0 only after the write end is closed.
    for (ssize_t n; (n = ::read(oku_ucu.fd(), tampon.data(), tampon.size())) > 0;)
      gelen.insert(gelen.end(), tampon.begin(), tampon.begin() + n);
  });
  auto r = hepsini_yaz(yaz_ucu.fd(), veri);
  EXPECT_TRUE(r) << r.error().mesaj;
  // Replacing the owner with an empty one closes the write end; without this the reader never sees
  // end-of-file and the join hangs.
  yaz_ucu = Tanimlayici();
  okuyucu.join();
  EXPECT_EQ(gelen, veri);

  // A descriptor open for reading only: the system's text.
  auto hatali = hepsini_yaz(oku_ucu.fd(), std::string_view("x"));
  ASSERT_FALSE(hatali);
  EXPECT_EQ(hatali.error().mesaj, sistem_hatasi(EBADF));
  EXPECT_TRUE(hepsini_yaz(oku_ucu.fd(), std::string_view()));  // nothing to write touches nothing
}

TEST(Saat, SahteSaatIkiOkumayiBirlikteIlerletir) {
  // The wall clock starts at 1500ms. After a 250ms advance it reads 1750, and the monotonic
  // reading has moved by 250ms too.
  SahteSaat s(DuvarZamani{std::chrono::milliseconds{1500}});
  auto m = s.monoton();
  s.ilerlet(std::chrono::milliseconds{250});
  EXPECT_EQ(s.unix_ms(), 1750u);
  EXPECT_EQ(s.monoton() - m, std::chrono::milliseconds{250});
  // A wall time 5s before the epoch clamps to 0.
  s.duvar_ayarla(DuvarZamani{std::chrono::seconds{-5}});
  EXPECT_EQ(s.unix_us(), 0u);
}

TEST(Saat, SahteSaatteUykuSaatiIlerletir) {
  SahteSaat s;
  auto m = s.monoton();
  // The call goes through the base reference, so the virtual uyu on SahteSaat advances the clock
  // instead of sleeping.
  const Saat& saat = s;
  saat.uyu(std::chrono::milliseconds{150});
  EXPECT_EQ(s.monoton() - m, std::chrono::milliseconds{150});
}

TEST(Utf16, IkiYondeCevrilir) {
  EXPECT_EQ(utf16_yaz("Girişte \xF0\x9F\x98\x80"), u"Girişte \U0001F600");
  EXPECT_EQ(utf16_oku(u"Girişte \U0001F600"), "Girişte \xF0\x9F\x98\x80");
  // invalid input on either side becomes U+FFFD
  EXPECT_EQ(utf16_yaz("a\xFF"), u"a\uFFFD");
  // Each unpaired surrogate, a high one without its low and a low one alone, becomes one U+FFFD.
  std::u16string yalniz{u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}};
  EXPECT_EQ(utf16_oku(yalniz), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(Dosya, GeciciKlasorBulunamazsaTmp) {
  test::GeciciKlasor gecici;
  // An existing TMPDIR is returned as is; a missing one falls back to /tmp.
  test::OrtamDegiskeni tmpdir("TMPDIR", gecici.yol().string());
  EXPECT_EQ(gecici_klasor(), gecici.yol());
  tmpdir.ayarla((gecici.yol() / "yok").string());
  EXPECT_EQ(gecici_klasor(), std::filesystem::path("/tmp"));
}

TEST(Dosya, AgacSilmeBaglantiyiIzlemez) {
  namespace fs = std::filesystem;
  test::GeciciKlasor gecici;
  const auto& klasor = gecici.yol();
  fs::create_directories(klasor / "disarida");
  fs::create_directories(klasor / "agac" / "alt");
  ASSERT_TRUE(atomik_yaz(klasor / "disarida" / "kalmali", "x"));
  ASSERT_TRUE(atomik_yaz(klasor / "agac" / "alt" / "dosya", "y"));
  // These links point outside the tree, and removal must delete the links without touching their
  // targets.
  fs::create_directory_symlink(klasor / "disarida", klasor / "agac" / "bag");
  fs::create_symlink(klasor / "disarida" / "kalmali", klasor / "agac" / "alt" / "dosya_bagi");
  fs::create_directory_symlink(klasor / "disarida", klasor / "kok_bagi");

  ASSERT_TRUE(agaci_sil(klasor / "agac"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(klasor / "agac")));
  // a link given as the root is removed itself
  ASSERT_TRUE(agaci_sil(klasor / "kok_bagi"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(klasor / "kok_bagi")));
  EXPECT_EQ(*dosya_oku(klasor / "disarida" / "kalmali"), "x");
  // Removing a path that does not exist counts as success.
  EXPECT_TRUE(agaci_sil(klasor / "yok"));
}

TEST(Utf8, AsciiHarfBuyuklugu) {
  EXPECT_TRUE(ascii_esit("Root\\MttVDD", "ROOT\\mttvdd"));
  EXPECT_FALSE(ascii_esit("Root\\MttVDD", "Root\\MttVDD0"));
  // Only ASCII letters fold, so a dotless ı never matches I.
  EXPECT_FALSE(ascii_esit("ı", "I"));  // only ASCII letters fold
  EXPECT_EQ(ascii_kucuk("OEM7.INF Ğ"), "oem7.inf Ğ");
}

TEST(Metin, HepsiniDegistir) {
  struct Durum { std::string metin, ne, ile, beklenen; };
  for (auto& d : std::vector<Durum>{
           {"a & b & c", "&", "&amp;", "a &amp; b &amp; c"},  // the replacement holds the pattern
           {"aaaa", "aa", "a", "aa"},                         // replaced text is not searched again
           {"<x><y>", "<", "", "x>y>"},
           {"yok", "z", "q", "yok"},
           {"", "a", "b", ""},
           {"abc", "", "x", "abc"},  // an empty pattern matches nothing
           {"abc", "", "", "abc"},
       })
    EXPECT_EQ(hepsini_degistir(d.metin, d.ne, d.ile), d.beklenen) << d.metin << " / " << d.ne;
}

TEST(Utf8, KodNoktasiVeBoyu) {
  struct Durum { std::string metin; char32_t deger; std::size_t boy; };
  for (auto& d : std::vector<Durum>{
           {"a", U'a', 1},
           {"ğx", U'ğ', 2},
           {"€", U'€', 3},
           {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
           {"\x80" "a", 0xFFFD, 1},      // stray continuation byte
           {"\xE2\x82" "a", 0xFFFD, 2},  // truncated: the well-formed start is one subpart
           {"\xF0\x9F\x98", 0xFFFD, 3},  // truncated at the end
           {"\xED\xA0\x80", 0xFFFD, 1},  // surrogate
       }) {
    // Reading from offset 0 yields the code point and its byte length. Bad input yields U+FFFD
    // with the length of the bad piece: E2 82 counts as 2, while a lone continuation byte or the
    // surrogate's lead byte counts as 1.
    auto k = utf8_kod_noktasi(d.metin, 0);
    EXPECT_EQ(k.deger, d.deger) << d.metin;
    EXPECT_EQ(k.boy, d.boy) << d.metin;
  }
}
