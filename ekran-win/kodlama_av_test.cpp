#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ekran-win/kodlama.hpp"
#include "ekran-win/nv12.hpp"
#include "ekran-win/test/cozucu.hpp"
#include "ekran-win/test/resim.hpp"

using namespace ekranwin;

namespace {

constexpr double PSNR_ESIGI = 32.0;  // dB; a visibly faithful picture

struct Hat {
  Nv12Donusturucu donusturucu;
  Kodlayici kodlayici;
};

Hat hat_kur(bool hevc, std::uint32_t w, std::uint32_t h, std::uint32_t kbit, std::uint32_t fps = 30) {
  auto d = nv12_donusturucu_kur(w, h, w, h);
  EXPECT_TRUE(d);
  auto k = kodlayici_kur(av_kodlayicilari, hevc, w, h, fps, kbit);
  EXPECT_TRUE(k) << (k ? "" : k.error().mesaj);
  return {std::move(*d), std::move(*k)};
}

std::vector<ekran::KodluPaket> kodla_hepsi(Hat& h, const Doku& resim, std::uint64_t zaman_us) {
  auto n = nv12_donustur(h.donusturucu, resim.gorunum());
  EXPECT_TRUE(n);
  auto p = kodla(h.kodlayici, **n, zaman_us);
  EXPECT_TRUE(p) << (p ? "" : p.error().mesaj);
  return p ? *p : std::vector<ekran::KodluPaket>{};
}

class KodlamaAv : public ::testing::TestWithParam<bool> {};

}  // namespace

// libx265 3.5 keeps, past x265_encoder_close, a few allocations of every encoder that are not ours to
// free (about 1.2 KB): one of its three copies of the parameters (1,168 bytes), and the numa pool
// string that x265_param_parse and x265_copy_params duplicate into each copy (a few bytes each). The copy's
// recorded stack ends in x265_malloc, through which every block of libx265 goes, so that name is
// suppressed whole: what libx265 makes with new is still checked, and the heap test at the end holds
// the line for its blocks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:x265_malloc\nleak:x265_param_parse\nleak:x265_copy_params\n";
}

TEST_P(KodlamaAv, BilinenResimCozulunceKaynagaBenzer) {
  const bool hevc = GetParam();
  const Doku resim = test::bilinen_resim(320, 240);
  Hat h = hat_kur(hevc, 320, 240, 3000);
  test::Cozucu cozucu(hevc);
  std::vector<test::CozulenKare> kareler;
  for (int i = 0; i < 5; ++i) {
    for (auto& p : kodla_hepsi(h, resim, std::uint64_t(i) * 33333)) {
      EXPECT_EQ(p.anahtar, i == 0) << i;
      if (p.anahtar) {
        EXPECT_TRUE(parametre_kumesi_var_mi(p.veri, hevc));
      }
      EXPECT_EQ(p.zaman_us, std::uint64_t(i) * 33333);
      auto c = cozucu.coz(p.veri);
      ASSERT_TRUE(c) << c.error().mesaj;
      for (auto& k : *c) kareler.push_back(std::move(k));
    }
  }
  // Low latency: every picture comes out of its own call.
  ASSERT_EQ(kareler.size(), 5u);
  EXPECT_TRUE(kareler[0].anahtar);
  for (auto& k : kareler) EXPECT_GT(test::psnr(k.bgra, resim), PSNR_ESIGI);
}

TEST_P(KodlamaAv, ZorlananKareAnahtarKaredir) {
  const bool hevc = GetParam();
  Hat h = hat_kur(hevc, 160, 96, 1000);
  test::Cozucu cozucu(hevc);
  for (int i = 0; i < 6; ++i) {
    if (i == 4) kodek_degeri_yaz(*h.kodlayici.aygit, KodekOzelligi::AnahtarKareZorla, 1);
    auto paketler = kodla_hepsi(h, test::gurultu(160, 96, i), std::uint64_t(i) * 33333);
    ASSERT_EQ(paketler.size(), 1u);
    EXPECT_EQ(paketler[0].anahtar, i == 0 || i == 4) << i;
    EXPECT_EQ(parametre_kumesi_var_mi(paketler[0].veri, hevc), i == 0 || i == 4) << i;
    auto c = cozucu.coz(paketler[0].veri);
    ASSERT_TRUE(c && c->size() == 1u);
    EXPECT_EQ((*c)[0].anahtar, i == 0 || i == 4) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Kodekler, KodlamaAv, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Hevc" : "H264"; });

TEST(KodlamaAvHiz, BitHiziDegisinceCiktiDegisir) {
  Hat h = hat_kur(false, 320, 240, 4000);
  auto ortalama = [&](int bas, int son) {
    std::size_t toplam = 0;
    for (int i = bas; i < son; ++i)
      for (auto& p : kodla_hepsi(h, test::gurultu(320, 240, i), std::uint64_t(i) * 33333)) toplam += p.veri.size();
    return double(toplam) / (son - bas);
  };
  ortalama(0, 10);  // past the key frame
  const double yuksek = ortalama(10, 40);
  ASSERT_TRUE(h.kodlayici.aygit->ozellik_yaz(KodekOzelligi::OrtalamaBitHizi, bit_hizi(400)));
  ortalama(40, 50);  // the rate buffer drains
  const double dusuk = ortalama(50, 80);
  // 4000 kbit/s at 30 frames/s is about 16.7 kB a frame, 400 kbit/s about 1.7 kB.
  EXPECT_GT(yuksek, 10000.0);
  EXPECT_LT(dusuk, 3000.0);
  EXPECT_LT(dusuk * 4, yuksek);
}

TEST(KodlamaAvHiz, Libx265CalisirkenBitHiziniReddeder) {
  Hat h = hat_kur(true, 160, 96, 1000);
  EXPECT_FALSE(h.kodlayici.aygit->ozellik_yaz(KodekOzelligi::OrtalamaBitHizi, bit_hizi(400)));
}

// An encoder's frame-sized blocks go back to the system when they are freed: once the encoders have
// been listed, such a block freed on a thread is not kept for the next one in that thread's arena
// (where it would stay after the session). Only glibc's own allocator is measured.
TEST(KodlayiciBellegi, BuyukBloklarSistemeGeriVerilir) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
  (void)av_kodlayicilari(true);
  std::thread([] {
    // About one picture of a tablet's screen, then one of the encoder's row and CU arrays.
    for (std::size_t boyut : {std::size_t{8} << 20, std::size_t{512} << 10, std::size_t{8} << 20}) {
      const std::size_t once = mallinfo2().hblkhd;
      void* blok = std::malloc(boyut);
      ASSERT_TRUE(blok);
      std::memset(blok, 1, boyut);
      EXPECT_GE(mallinfo2().hblkhd, once + boyut) << boyut;  // a mapping of its own
      std::free(blok);
      EXPECT_EQ(mallinfo2().hblkhd, once) << boyut;          // unmapped again
    }
  }).join();
}

// An ended HEVC stream leaves nothing of its own behind: the heap in use after a few short streams is
// what it was after the first ones. libx265 makes a table for each quantiser it meets and keeps it for the
// process, so every stream encodes the same flat picture and meets the same ones. A tall, narrow
// picture has many rows of coding blocks and little to encode: libx265 3.5 keeps the per-row buffers
// of its offset filter, about 100 KB at this size, unless the last picture was filtered.
TEST(KodlayiciBellegi, HevcAkislariYiginiBuyutmez) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
  constexpr std::uint32_t W = 64, H = 4096;
  const Nv12Doku resim = Nv12Doku::yeni(W, H);
  // libx265 alone, even where a render node offers VAAPI.
  const KodlayiciBulucu x265 = [](bool hevc) {
    auto liste = av_kodlayicilari(hevc);
    std::erase_if(liste, [](const KodlayiciAdayi& a) { return a.ad != "x265"; });
    return liste;
  };
  // A key frame, then a stream that ends on another picture.
  auto akis = [&] {
    auto k = kodlayici_kur(x265, true, W, H, 30, 2000);
    ASSERT_TRUE(k) << k.error().mesaj;
    for (int i = 0; i < 2; ++i) {
      auto p = kodla(*k, resim, std::uint64_t(i) * 33333);
      ASSERT_TRUE(p) << p.error().mesaj;
      ASSERT_EQ(p->size(), 1u);
      EXPECT_EQ((*p)[0].anahtar, i == 0);
    }
  };
  auto kullanimda = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  akis();
  akis();  // the allocator's own first-time costs
  const std::size_t once = kullanimda();
  std::vector<std::size_t> sonra;
  for (int i = 0; i < 4; ++i) {
    akis();
    sonra.push_back(kullanimda());
  }
  // What libx265 keeps anyway is about 1 KB per encoder (see the suppressions above).
  for (std::size_t i = 0; i < sonra.size(); ++i)
    EXPECT_LT(sonra[i], once + 32 * 1024 * (i + 1))
        << "akış " << i + 2 << ": " << static_cast<long long>(sonra[i]) - static_cast<long long>(once) << " bayt";
}

// Closing an encoder gives the free pages of the allocator's arenas back to the system: blocks below
// the mapping threshold freed under one still in use (as a closed encoder leaves its own) stay
// resident otherwise. Also after libx265 has closed a stream that ended on a predicted picture with
// its extra key frame.
TEST(KodlayiciBellegi, KapananKodlayiciBosSayfalariGeriVerir) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
  struct Satir {
    const char* ad;
    bool hevc;
    int resimler;  // pictures encoded before the close
  };
  const Satir tablo[] = {
      {"H.264, resimsiz", false, 0},
      {"HEVC, öngörülü resimle biten", true, 2},
  };
  // The software encoders, even where a render node offers VAAPI.
  const KodlayiciBulucu yazilim = [](bool hevc) {
    auto liste = av_kodlayicilari(hevc);
    std::erase_if(liste, [](const KodlayiciAdayi& a) { return a.ad != "x264" && a.ad != "x265"; });
    return liste;
  };
  constexpr std::uint32_t W = 64, H = 64;
  const Nv12Doku resim = Nv12Doku::yeni(W, H);
  for (const auto& s : tablo) {
    SCOPED_TRACE(s.ad);
    auto k = kodlayici_kur(yazilim, s.hevc, W, H, 30, 500);
    ASSERT_TRUE(k) << k.error().mesaj;
    for (int i = 0; i < s.resimler; ++i) {
      auto p = kodla(*k, resim, std::uint64_t(i) * 33333);
      ASSERT_TRUE(p) << p.error().mesaj;
      ASSERT_EQ(p->size(), 1u);
      EXPECT_EQ((*p)[0].anahtar, i == 0);
    }
    constexpr std::size_t BLOK = 32 * 1024, SAYI = 64;
    std::vector<void*> bloklar;
    for (std::size_t i = 0; i <= SAYI; ++i) {
      bloklar.push_back(std::malloc(BLOK));
      ASSERT_TRUE(bloklar.back());
      std::memset(bloklar.back(), 1, BLOK);
    }
    void* ustteki = bloklar.back();  // stays, keeping the others off the arena's top
    bloklar.pop_back();
    // A page well inside the freed run, away from the headers the allocator writes at its ends.
    const long sayfa = sysconf(_SC_PAGESIZE);
    auto* orta = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(bloklar[SAYI / 2]) + sayfa - 1) / sayfa * sayfa);
    auto yerlesik_mi = [&] {
      unsigned char v = 0;
      EXPECT_EQ(mincore(orta, sayfa, &v), 0);
      return (v & 1) != 0;
    };
    for (void* b : bloklar) std::free(b);
    ASSERT_TRUE(yerlesik_mi());  // free alone keeps it
    k->aygit.reset();
    EXPECT_FALSE(yerlesik_mi());
    std::free(ustteki);
  }
}
