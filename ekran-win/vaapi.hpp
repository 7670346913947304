#pragma once
// What a VA driver can do: its profiles with their entry points, and whether that is enough to
// encode a codec the way this program opens it. A driver may open, and list a codec for decoding
// only; listing its encoder then would fail every session.
#include <vector>

#include <va/va.h>

struct AVBufferRef;

namespace ekranwin {

struct VaProfili {
  VAProfile profil = VAProfileNone;
  std::vector<VAEntrypoint> giris_noktalari;
};

// Whether a driver offering `profiller` encodes the codec in the profile it is opened with (H.264
// High, HEVC Main), through a full or a low-power slice encoder.
bool vaapi_kodlar_mi(bool hevc, const std::vector<VaProfili>& profiller);

// The profiles of an opened libavutil VAAPI device, each with its entry points; empty when the driver
// cannot be asked.
std::vector<VaProfili> va_profilleri(AVBufferRef* aygit);

}  // namespace ekranwin
