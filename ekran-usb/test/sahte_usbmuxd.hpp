#pragma once
// Runs the stand-in usbmux service (sahte_usbmuxd.py, Python's plistlib) as a child process for one
// test, with a scenario of steps per connection, and reads its reports.
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ekran-usb/usbmux.hpp"
#include "ortak/tanimlayici.hpp"

namespace ekran::usb::test {

class SahteUsbmuxd {
 public:
  // Listens on loopback TCP, or on `yerel_soket` when one is given. Waits until it is ready.
  // `baglantilar`: an array of step lists, or an object for the service mode ({"hizmet": {...}}).
  explicit SahteUsbmuxd(const nlohmann::json& baglantilar, std::filesystem::path yerel_soket = {});
  // Ends the child and reaps it.
  ~SahteUsbmuxd();
  SahteUsbmuxd(const SahteUsbmuxd&) = delete;
  SahteUsbmuxd& operator=(const SahteUsbmuxd&) = delete;

  // Where our client finds it.
  UsbmuxdAdresi adres() const;

  // The next report line; null when none came within `sure` or the child ended.
  nlohmann::json rapor(std::chrono::milliseconds sure = std::chrono::seconds{15});
  // The next report that holds `anahtar`, skipping others; null as above.
  nlohmann::json rapor_bekle(std::string_view anahtar, std::chrono::milliseconds sure = std::chrono::seconds{15});

  // The service mode's commands (sahte_usbmuxd.py); returns once the service has taken it.
  void komut(const nlohmann::json& k);

 private:
  nlohmann::json satir_oku(std::chrono::milliseconds sure);

  pid_t pid_ = -1;
  std::deque<nlohmann::json> bekleyen_;  // read while a command waited for its acknowledgement
  ortak::Tanimlayici cikti_;
  ortak::Tanimlayici girdi_;  // the child's stdin
  std::string tampon_;
  std::filesystem::path yerel_soket_;
  std::uint16_t port_ = 0;
};

}  // namespace ekran::usb::test
