/*
 * Checks vaapi_kodlar_mi against a table of profile lists, each row naming its case and the
 * expected answers for H.264 and HEVC, and checks that va_profilleri gives nothing for a null
 * device.
 */
#include "ekran-win/vaapi.hpp"

#include <gtest/gtest.h>

using namespace ekranwin;

TEST(KodlamaVaapi, KodlamaGirisNoktasiAranir) {
  struct Satir {
    const char* neden;
    std::vector<VaProfili> profiller;
    bool h264, hevc;
  };
  // Decode-only, a neighbouring profile (H.264 Main, HEVC Main10) and picture-level encoding must
  // all be refused.
  const std::vector<Satir> tablo{
      {"hiç profil yok", {}, false, false},
      {"yalnız çözme", {{VAProfileH264High, {VAEntrypointVLD}}, {VAProfileHEVCMain, {VAEntrypointVLD}}}, false, false},
      {"H.264 kodlama, HEVC çözme",
       {{VAProfileH264High, {VAEntrypointVLD, VAEntrypointEncSlice}}, {VAProfileHEVCMain, {VAEntrypointVLD}}},
       true, false},
      {"düşük güçlü HEVC kodlama", {{VAProfileHEVCMain, {VAEntrypointEncSliceLP}}}, false, true},
      {"açılan profil değil", {{VAProfileH264Main, {VAEntrypointEncSlice}}, {VAProfileHEVCMain10, {VAEntrypointEncSlice}}},
       false, false},
      {"yalnız resim kodlama", {{VAProfileH264High, {VAEntrypointEncPicture}}}, false, false},
  };
  for (auto& s : tablo) {
    EXPECT_EQ(vaapi_kodlar_mi(false, s.profiller), s.h264) << s.neden;
    EXPECT_EQ(vaapi_kodlar_mi(true, s.profiller), s.hevc) << s.neden;
  }
  EXPECT_TRUE(va_profilleri(nullptr).empty());
}
