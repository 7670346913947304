#pragma once
// The pen as a virtual pen tablet made through uinput, which drawing programs read like a graphics
// tablet: absolute X and Y over the desktop in desktop pixels, pressure, tilt, the pen tool and
// touch (no barrel button: the peer sends none).
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "ekran-win/girdi_aygiti.hpp"
#include "ekran-win/uinput.hpp"

namespace ekranwin {

inline constexpr char KALEM_TABLETI_ADI[] = "Ravez Oduvavi kalem";
// Axis ranges besides the desktop: the pressure and tilt of a pen sample.
inline constexpr std::int32_t KALEM_BASINC_UST = 1024;
inline constexpr std::int32_t KALEM_EGIM_SINIRI = 90;  // degrees either way
// libinput ignores a tablet whose size it cannot tell: a desktop pixel counts as a quarter of a
// millimetre (about 100 dpi). Tilt resolution is in units per radian, and the unit is the degree.
inline constexpr std::int32_t KALEM_PIKSEL_MM = 4;
inline constexpr std::int32_t KALEM_DERECE_RADYAN = 57;

// `ic` with its pen replaced by a uinput tablet. The tablet is made when the injector makes its pen
// (at the first pen event), over the desktop of `ic` as it is then; it is made again, the pen lifted
// first, when that desktop changes size or place, and removed, the pen lifted first, when the
// injector drops its pen or the device goes. Each sample is one frame of the events that changed,
// ended by SYN_REPORT. When the tablet cannot be made, the pen of `ic` (which records it) serves for
// the rest of the session and one line on `hata` says why.
std::unique_ptr<GirdiAygiti> uinput_kalemli(std::unique_ptr<GirdiAygiti> ic, UinputAcici ac, std::ostream& hata);

}  // namespace ekranwin
