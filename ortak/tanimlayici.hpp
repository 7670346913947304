#pragma once
// The owner of an open file descriptor, and writing all of a buffer to one.
#include <cstdint>
#include <span>
#include <string_view>

#include "ortak/hata.hpp"

namespace ortak {

// Holds one file descriptor (or none, -1) and closes it when it goes out of scope or is assigned
// another; moves, never copies, so exactly one owner closes it.
class Tanimlayici {
 public:
  explicit Tanimlayici(int fd = -1) noexcept : fd_(fd) {}
  Tanimlayici(Tanimlayici&& o) noexcept;
  Tanimlayici& operator=(Tanimlayici&& o) noexcept;
  ~Tanimlayici();

  int fd() const { return fd_; }
  bool acik() const { return fd_ >= 0; }
  // Closes now and reports what close says (a late write error); holds none afterwards. Holding none
  // is no error.
  Sonuc<> kapat();

 private:
  int fd_;
};

// Writes all of `veri`, carrying on after a partial or interrupted write. The error carries the
// system's text.
Sonuc<> hepsini_yaz(int fd, std::span<const std::uint8_t> veri);
inline Sonuc<> hepsini_yaz(int fd, std::string_view veri) {
  return hepsini_yaz(fd, {reinterpret_cast<const std::uint8_t*>(veri.data()), veri.size()});
}

}  // namespace ortak
