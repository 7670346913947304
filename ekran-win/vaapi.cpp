/*
 * Asks an opened libavutil VAAPI device which profiles and entry points its driver offers, and
 * checks such a list for a slice encoder in the profile a codec is opened with. va_profilleri
 * reads the VADisplay out of the device context and queries into buffers sized by the driver's
 * maxima. vaapi_kodlar_mi looks only at the returned data.
 */
#include "ekran-win/vaapi.hpp"

#include <algorithm>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/hwcontext_vaapi.h>
}

namespace ekranwin {

bool vaapi_kodlar_mi(bool hevc, const std::vector<VaProfili>& profiller) {
  const VAProfile istenen = hevc ? VAProfileHEVCMain : VAProfileH264High;
  return std::ranges::any_of(profiller, [&](const VaProfili& p) {
    // Decode (VLD) and picture-level entry points do not count; only a full or low-power slice
    // encoder does.
    return p.profil == istenen && std::ranges::any_of(p.giris_noktalari, [](VAEntrypoint g) {
             return g == VAEntrypointEncSlice || g == VAEntrypointEncSliceLP;
           });
  });
}

std::vector<VaProfili> va_profilleri(AVBufferRef* aygit) {
  if (!aygit) return {};
  auto* baglam = reinterpret_cast<AVHWDeviceContext*>(aygit->data);
  VADisplay va = static_cast<AVVAAPIDeviceContext*>(baglam->hwctx)->display;
  // A negative maximum gives an empty buffer rather than a huge size_t.
  std::vector<VAProfile> profiller(static_cast<std::size_t>(std::max(vaMaxNumProfiles(va), 0)));
  int profil_sayisi = 0;
  if (vaQueryConfigProfiles(va, profiller.data(), &profil_sayisi) != VA_STATUS_SUCCESS) return {};
  std::vector<VaProfili> r;
  // Also bounded by the buffer, should the driver report more profiles than its own maximum.
  for (int i = 0; i < profil_sayisi && i < static_cast<int>(profiller.size()); ++i) {
    VaProfili p{profiller[static_cast<std::size_t>(i)], {}};
    p.giris_noktalari.resize(static_cast<std::size_t>(std::max(vaMaxNumEntrypoints(va), 0)));
    int sayi = 0;
    if (vaQueryConfigEntrypoints(va, p.profil, p.giris_noktalari.data(), &sayi) != VA_STATUS_SUCCESS) sayi = 0;
    // Cut to the count the driver filled; a failed entry-point query leaves the list empty but
    // keeps the profile.
    p.giris_noktalari.resize(static_cast<std::size_t>(std::clamp(sayi, 0, static_cast<int>(p.giris_noktalari.size()))));
    r.push_back(std::move(p));
  }
  return r;
}

}  // namespace ekranwin
