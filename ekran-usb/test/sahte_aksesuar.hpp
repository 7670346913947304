#pragma once
// Android devices on the fake bus: a phone in its ordinary role that re-enumerates as an accessory
// when it is switched, an accessory-mode device with its pair of bulk pipes, and the companion
// app's end of those pipes as a byte stream for a tablet endpoint.
#include <chrono>
#include <cstdint>
#include <memory>

#include "ekran-usb/test/sahte_usb.hpp"
#include "ekran/kablo/bayt_akisi.hpp"

namespace ekran::usb::test {

inline constexpr std::uint8_t AKSESUAR_GIRIS = 0x81;
inline constexpr std::uint8_t AKSESUAR_CIKIS = 0x02;

// 18D1:2D01 with one interface: bulk IN 0x81 and bulk OUT 0x02, 512-byte packets.
SahteAygitAyari aksesuar_aygiti(std::uint8_t veri_yolu, std::uint8_t adres);
// A phone in media-transfer mode (one vendor-specific interface).
SahteAygitAyari telefon_aygiti(std::uint8_t veri_yolu, std::uint8_t adres);

// Plugs in an accessory whose empty IN pipe answers a time-out after `bekleme` (not after the
// transfer's own time-out), so that a stopped reader ends quickly.
std::shared_ptr<SahteAygit> aksesuar_tak(SahteVeriYolu& yol, std::uint8_t veri_yolu, std::uint8_t adres,
                                         std::chrono::milliseconds bekleme = std::chrono::milliseconds{5});

// Plugs in a phone that answers the switch with protocol version 2; after the start request it
// leaves the bus and comes back as an accessory at `yeni_adres`. The accessory is handed to
// `geri_geldi` when it is there.
std::shared_ptr<SahteAygit> gecen_telefon_tak(SahteVeriYolu& yol, std::uint8_t veri_yolu, std::uint8_t adres,
                                              std::uint8_t yeni_adres,
                                              std::function<void(std::shared_ptr<SahteAygit>)> geri_geldi = {});

// The app's end of the accessory's pipes: it reads what the host writes to the OUT pipe and writes
// into the IN pipe. Reading ends (0) when the device is pulled or the reader is stopped; writing to
// a pulled device fails.
kablo::BaytAkisi uygulama_akisi(SahteAygit& aksesuar);

}  // namespace ekran::usb::test
