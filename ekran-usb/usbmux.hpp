#pragma once
// The client side of the usbmux protocol of Apple's mobile-device service (usbmuxd): messages of a
// 16-byte little-endian header and a property-list dictionary; the requests Listen and Connect.
// Every operation blocks on a connection of its own and prints nothing: run them on the blocking
// pool, and let the caller decide what a failure means.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ekran-usb/plist_sozlugu.hpp"
#include "ortak/durdurma.hpp"
#include "ortak/hata.hpp"
#include "ortak/kanal.hpp"
#include "ortak/tanimlayici.hpp"

namespace ekran::usb {

inline constexpr std::uint16_t USBMUXD_PORTU = 27015;
// Where Linux's usbmuxd listens; it speaks the same protocol as the TCP service.
inline constexpr std::string_view USBMUXD_YEREL_SOKETI = "/var/run/usbmuxd";
inline constexpr std::uint32_t USBMUX_BASLIK_BOYU = 16;
inline constexpr std::uint32_t USBMUX_EN_BUYUK_MESAJ = 1 << 20;  // header included
inline constexpr std::uint32_t USBMUX_ETIKETI = 1;                 // the tag of every request
// How long a Connect waits for its reply.
inline constexpr std::chrono::milliseconds USBMUX_BAGLAN_YANIT_SURESI{5000};

// Where the service is reached: on the local socket when that file exists, otherwise on TCP
// 127.0.0.1 at `port`. Checked at every connect, so a service started later is found.
struct UsbmuxdAdresi {
  std::filesystem::path yerel_soket{USBMUXD_YEREL_SOKETI};  // empty: TCP only
  std::uint16_t port = USBMUXD_PORTU;
};

// An I/O error: the kind tells the caller what happened, the message is what a person reads.
struct UsbmuxHatasi {
  enum class Tur {
    BaglantiReddedildi,  // the service refused (a Connect refused, or the TCP connection refused)
    GecersizVeri,
    Diger,
    BeklenmeyenSon,      // the stream ended inside a message
    SifirYazildi,        // a send took no byte
    ZamanAsimi,          // no Connect reply in time
    Sistem,              // any other failure of a socket call; sistem_kodu holds its errno
  };
  Tur tur = Tur::Diger;
  std::string mesaj;
  int sistem_kodu = 0;

  ortak::Hata hata() const { return ortak::Hata{mesaj}; }
  bool operator==(const UsbmuxHatasi&) const = default;
};

template <class T = void>
using UsbmuxSonuc = std::expected<T, UsbmuxHatasi>;

// A stream to the service; TCP_NODELAY on for TCP (a local socket has no Nagle). An ordinary
// blocking connect, with no time limit of its own.
UsbmuxSonuc<ortak::Tanimlayici> usbmuxd_baglan(const UsbmuxdAdresi& adres = {});

// Whether a connection to the service opens within `sinir`; it is closed at once, nothing sent.
bool usbmuxd_yanitliyor_mu(const UsbmuxdAdresi& adres, std::chrono::milliseconds sinir);

// The base request: MessageType, ClientVersionString, ProgName, kLibUSBMuxVersion, in this order.
PlistSozlugu usbmux_sozlugu(std::string_view tur);

// One message: header and XML payload from one buffer, sent whole.
UsbmuxSonuc<> usbmux_yaz(int soket, std::uint32_t etiket, PlistSozlugu sozluk);

// One message's dictionary. The announced length is checked before any payload is read; `son`
// bounds the whole read (ZamanAsimi once it passes).
UsbmuxSonuc<PlistSozlugu> usbmux_oku(int soket,
                                     std::optional<std::chrono::steady_clock::time_point> son = std::nullopt);

// The Number of a "Result" reply, or none for anything else.
std::optional<std::uint64_t> usbmux_sonuc(const PlistSozlugu& yanit);

// A stream joined to TCP `port` on the device: from then on a plain byte pipe with TCP_NODELAY and
// no time limit. The Connect reply is awaited at most `yanit_suresi`, so a service that accepts and
// never answers cannot hold the caller for ever. The socket is closed on every failure. A stop
// request of `durdurma` ends the attempt at once (a failure).
UsbmuxSonuc<ortak::Tanimlayici> cihaza_baglan(std::uint64_t cihaz, std::uint16_t port,
                                              const UsbmuxdAdresi& adres = {},
                                              std::chrono::milliseconds yanit_suresi = USBMUX_BAGLAN_YANIT_SURESI,
                                              const ortak::DurdurmaPtr& durdurma = nullptr);

// Listens and forwards every notice unread, in order, until the connection fails (that error) or
// the channel's receiver is gone (success, seen at the next notice). Holds its thread as long as
// the listening lasts, or until `durdurma` is asked to stop (the socket is shut down: an error).
UsbmuxSonuc<> usbmux_dinle(const ortak::Gonderici<PlistSozlugu>& gonderici, const UsbmuxdAdresi& adres = {},
                           const ortak::DurdurmaPtr& durdurma = nullptr);

}  // namespace ekran::usb
