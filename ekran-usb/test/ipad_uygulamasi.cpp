/*
 * Listens on a loopback port that tests give the fake usbmux service, accepts the connections the
 * service joins, and wraps each one as a tablet cable endpoint.
 */
#include "ekran-usb/test/ipad_uygulamasi.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

#include "ekran/kablo/soket_akisi.hpp"
#include "ekran/kablo/test/kablo_cifti.hpp"

namespace ekran::usb::test {

IpadUygulamasi::IpadUygulamasi() : s_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s_.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s_.fd(), 8) != 0)
    throw std::runtime_error("iPad uygulaması dinleyemedi");
  // The address was bound with port 0, so the kernel chose the port; it is read back here.
  socklen_t n = sizeof sa;
  ::getsockname(s_.fd(), reinterpret_cast<sockaddr*>(&sa), &n);
  port = ntohs(sa.sin_port);
}

ortak::Tanimlayici IpadUygulamasi::kabul() {
  pollfd p{s_.fd(), POLLIN, 0};
  // An empty descriptor stands for a wait that timed out or failed.
  if (::poll(&p, 1, 10000) != 1) return ortak::Tanimlayici();
  return ortak::Tanimlayici(::accept4(s_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

kablo::KabloUcNoktasi IpadUygulamasi::tablet_ucu(asio::any_io_executor yurutucu) {
  auto fd = kabul();
  if (!fd.acik()) throw std::runtime_error("servis bağlamadı");
  auto u = kablo::test::kablo_tableti_kur(std::move(yurutucu), kablo::soket_akisi(std::move(fd)));
  if (!u) throw std::runtime_error(u.error().mesaj);
  return std::move(*u);
}

}  // namespace ekran::usb::test
