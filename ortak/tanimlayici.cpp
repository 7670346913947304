/*
 * Closes the held descriptor once, by whichever comes first of move-assignment, destruction or
 * kapat, and writes a whole buffer through repeated write calls.
 */
#include "ortak/tanimlayici.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ortak {

Tanimlayici::Tanimlayici(Tanimlayici&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Tanimlayici& Tanimlayici::operator=(Tanimlayici&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Tanimlayici::~Tanimlayici() {
  if (fd_ >= 0) ::close(fd_);
}

Sonuc<> Tanimlayici::kapat() {
  // The descriptor is given up before close, so even a failed close leaves none held and the
  // destructor never closes it a second time.
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return hata(sistem_hatasi(errno));
  return {};
}

Sonuc<> hepsini_yaz(int fd, std::span<const std::uint8_t> veri) {
  while (!veri.empty()) {
    auto n = ::write(fd, veri.data(), veri.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return hata(sistem_hatasi(errno));
    }
    // A write that took 3 of 10 bytes leaves the last 7 for the next round.
    veri = veri.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace ortak
