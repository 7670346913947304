#pragma once
// The iPad cable tasks. `ipad_dinleyici` (one per process) listens to Apple's mobile-device service
// and keeps the set of iPads attached by USB; for each it spawns an `ipad_kablo_gorevi`, which
// connects to the iPad's port 7182 through the service, serves the link with the session core's
// accept loop, and makes the link again after it ends, for as long as the iPad stays attached.
// Every usbmux call runs on the blocking pool; the tasks report only by lines of the log.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "ekran-usb/usbmux.hpp"
#include "ekran/sunucu.hpp"
#include "ortak/durdurma.hpp"

namespace ekran::usb {

inline constexpr std::uint16_t IPAD_PORTU = 7182;

struct IpadSureleri {
  std::chrono::nanoseconds dinleme_araligi = std::chrono::seconds{10};  // after a listening ended
  std::chrono::nanoseconds baglanti_araligi = std::chrono::seconds{2};  // after a link or an attempt
  std::chrono::nanoseconds yoklama = std::chrono::milliseconds{500};    // a live link's check
};

struct IpadAyari {
  UsbmuxdAdresi adres;
  IpadSureleri sureler;
  std::chrono::milliseconds baglan_yanit_suresi = USBMUX_BAGLAN_YANIT_SURESI;
  // One line without its line end; standard error when empty.
  std::function<void(std::string_view)> gunluk;
  // The program's end: the tasks end soon after (links closed with "kablo bitti"). None: never.
  ortak::DurdurmaPtr durdurma;
};

// Never ends (unless stopped). A listening failure is printed once until a notice comes again,
// and retried after `dinleme_araligi`.
asio::awaitable<void> ipad_dinleyici(SunucuPtr sunucu, std::string alpn, IpadAyari ayar);

// Ends at a check that finds `hala_takili` false (or the stop request made).
asio::awaitable<void> ipad_kablo_gorevi(std::string alpn, SunucuPtr sunucu, std::uint64_t cihaz,
                                        std::shared_ptr<std::atomic<bool>> hala_takili, IpadAyari ayar);

}  // namespace ekran::usb
