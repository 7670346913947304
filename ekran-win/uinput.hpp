#pragma once
// The kernel's uinput interface as the pen tablet uses it: one open /dev/uinput with its ioctl and
// write calls, one to one with the system's. Tests put a fake in its place: build machines have no
// /dev/uinput, and a real one would move the pen of a live desktop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ortak/hata.hpp"

namespace ekranwin {

// One open uinput file, closed when dropped (which also removes a device made on it). Used only by
// the pen tablet that opened it.
class UinputDosyasi {
 public:
  virtual ~UinputDosyasi() = default;
  // ioctl(2) with its one argument, a number or an address as the request takes it: 0 or the errno
  // value.
  virtual int ioctl(unsigned long istek, std::uintptr_t arg = 0) = 0;
  // write(2): the number of bytes written, or minus the errno value.
  virtual std::int64_t yaz(std::span<const std::byte> veri) = 0;
};

// Opens a uinput file for writing; the error names the file and carries the system's text.
using UinputAcici = std::function<ortak::Sonuc<std::unique_ptr<UinputDosyasi>>()>;

// This machine's uinput file.
UinputAcici sistem_uinput(std::string yol = "/dev/uinput");

}  // namespace ekranwin
