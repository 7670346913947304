#pragma once
// The video stream's parameters, computed once per session from the peer's screen, the device's
// settings and the host's pixel budget.
#include <cstdint>
#include <optional>
#include <utility>

#include "ekran/ayar.hpp"
#include "ekran/mesaj.hpp"

namespace ekran {

// Width × height × rate; none when it does not fit in 64 bits.
std::optional<std::uint64_t> piksel_hizi(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t hz);

// The device's size and rate wishes applied to a copy of the peer's info. The handshake has already
// refused peers narrower than 640 pixels.
TabletBilgisi cihaz_ayarini_uygula(TabletBilgisi bilgi, const CihazAyari& ayar);

// A copy limited by the quality preset (rate, and for PilTasarrufu the longer side to 1600).
TabletBilgisi kaliteyi_uygula(TabletBilgisi bilgi, Kalite kalite);

// (stream count, pixel budget of this session) from the host's limits and what the peer asks for.
std::pair<std::uint8_t, std::uint64_t> akis_payi(std::uint8_t en_cok_akis, std::uint64_t piksel_butcesi,
                                                 std::uint8_t istenen_akis);

// The stream the peer gets: even size, a rate within 30..120 that fits the budget, the codec, retina,
// mode. `serit`, `girdi` and `pano` come out true; `oturum_ayarini_uygula` sets them.
EkranAyari akis_parametreleri(const TabletBilgisi& bilgi, std::uint64_t piksel_butcesi, std::uint8_t akis_sayisi);

// The session's own choices over the stream parameters: strip, input and clipboard from the device, and
// mirroring when the device asks for it and the peer is not a touch screen.
EkranAyari oturum_ayarini_uygula(EkranAyari ekran, const CihazAyari& ayar);

}  // namespace ekran
