/*
 * Decides which USB devices may be Android phones and switches one into accessory mode.
 * android_adayi_mi rejects a device by vendor, by device class or by an existing accessory
 * identity, then looks through every interface's alternate settings in the active configuration.
 * aksesuar_moduna_gecir asks for the protocol, sends the five accessory strings and then the start
 * request, each as a vendor control transfer.
 */
#include "ekran-usb/aksesuar_gecisi.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace ekran::usb {

namespace {

constexpr std::uint8_t VENDOR_GIRIS = 0xC0;  // device to host, vendor, device recipient
constexpr std::uint8_t VENDOR_CIKIS = 0x40;  // host to device, vendor, device recipient
constexpr std::uint8_t PROTOKOL_AL = 51;
constexpr std::uint8_t METIN_GONDER = 52;
constexpr std::uint8_t BASLAT = 53;

constexpr std::uint8_t HUB_SINIFI = 0x09;
// Class codes checked on alternate settings; a single one from the rejected list rules the device
// out, whatever else it offers.
constexpr std::array<std::uint8_t, 2> ISTENEN_SINIFLAR{0xFF, 0x06};
constexpr std::array<std::uint8_t, 6> REDDEDILEN_SINIFLAR{0xE0, 0x01, 0x03, 0x08, 0x09, 0x0E};

// Sent in this order; each string's position becomes the index of its transfer.
constexpr std::array<std::string_view, 5> METINLER{AKSESUAR_URETICI, AKSESUAR_MODEL, AKSESUAR_ACIKLAMA,
                                                   AKSESUAR_SURUM, AKSESUAR_URI};

bool aksesuar_kimligi(const AygitTanimi& t) {
  return t.id_vendor == AKSESUAR_VENDOR && t.id_product >= AKSESUAR_URUN_ILK && t.id_product <= AKSESUAR_URUN_SON;
}

template <std::size_t N>
bool icinde(const std::array<std::uint8_t, N>& a, std::uint8_t s) {
  return std::find(a.begin(), a.end(), s) != a.end();
}

}  // namespace

bool aksesuar_modunda_mi(const UsbAygiti& aygit) {
  auto t = aygit.tanim();
  return t && aksesuar_kimligi(*t);
}

bool android_adayi_mi(const UsbAygiti& aygit) {
  auto t = aygit.tanim();
  if (!t || t->id_vendor == APPLE_VENDOR || t->sinif == HUB_SINIFI || aksesuar_kimligi(*t)) return false;
  auto y = aygit.etkin_yapilandirma();
  if (!y) return false;
  bool istenen = false;
  for (const auto& arayuz : y->arayuzler) {
    for (const auto& alt : arayuz.alt_ayarlar) {
      // Example: settings of classes 0xFF and 0x08 give false, 0xFF alone gives true, and neither
      // kind gives false.
      if (icinde(REDDEDILEN_SINIFLAR, alt.sinif)) return false;  // outweighs any wanted one
      istenen = istenen || icinde(ISTENEN_SINIFLAR, alt.sinif);
    }
  }
  return istenen;
}

std::expected<void, UsbHatasi> aksesuar_moduna_gecir(UsbAygiti& aygit) {
  auto tutamac = aygit.ac();
  if (!tutamac) return std::unexpected(usb_hatasi(tutamac.error()));
  auto& t = **tutamac;  // closed when `tutamac` goes, on every path

  std::array<std::uint8_t, 2> surum{};
  auto r = t.kontrol_aktarimi(VENDOR_GIRIS, PROTOKOL_AL, 0, 0, surum, AKSESUAR_KONTROL_SURESI_MS);
  if (r < 0) return std::unexpected(usb_hatasi(r));
  // A short answer, or a version of zero, is refused with code 0 and its own text.
  if (r != 2 || (surum[0] == 0 && surum[1] == 0))
    return std::unexpected(UsbHatasi{0, "aksesuar modunu desteklemiyor"});

  for (std::uint16_t i = 0; i < METINLER.size(); ++i) {
    // Each string is sent with its terminating zero byte.
    std::vector<std::uint8_t> veri(METINLER[i].begin(), METINLER[i].end());
    veri.push_back(0);
    // Only a libusb error counts: a shorter transfer is not detected.
    r = t.kontrol_aktarimi(VENDOR_CIKIS, METIN_GONDER, 0, i, veri, AKSESUAR_KONTROL_SURESI_MS);
    if (r < 0) return std::unexpected(usb_hatasi(r));
  }

  // The start request carries no data; the handle is closed as the function returns.
  r = t.kontrol_aktarimi(VENDOR_CIKIS, BASLAT, 0, 0, {}, AKSESUAR_KONTROL_SURESI_MS);
  if (r < 0) return std::unexpected(usb_hatasi(r));
  return {};
}

}  // namespace ekran::usb
