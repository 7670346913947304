#pragma once
// The companion app on a test iPad: a loopback TCP port to which the stand-in usbmux service joins
// the Connects for a device, and the tablet's cable end built on each joined connection.
#include <cstdint>

#include <asio/any_io_executor.hpp>

#include "ekran/kablo/uc_noktasi.hpp"
#include "ortak/tanimlayici.hpp"

namespace ekran::usb::test {

class IpadUygulamasi {
 public:
  IpadUygulamasi();  // throws when it cannot listen

  // The next connection the service joined, or none within 10 s.
  ortak::Tanimlayici kabul();
  // The tablet's end of the next link: a QUIC client endpoint over the cable's frames. Throws when
  // no connection came.
  kablo::KabloUcNoktasi tablet_ucu(asio::any_io_executor yurutucu);

  std::uint16_t port = 0;

 private:
  ortak::Tanimlayici s_;
};

}  // namespace ekran::usb::test
