/*
 * Wraps a file opened on a uinput path behind UinputDosyasi. sistem_uinput returns an opener that
 * opens the path write-only and non-blocking. Each opened object passes ioctl and write straight
 * to the system, retrying on EINTR and turning failures into errno values.
 */
#include "ekran-win/uinput.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "ortak/tanimlayici.hpp"

namespace ekranwin {

namespace {

class SistemUinputDosyasi final : public UinputDosyasi {
 public:
  explicit SistemUinputDosyasi(ortak::Tanimlayici fd) : fd_(std::move(fd)) {}

  int ioctl(unsigned long istek, std::uintptr_t arg) override {
    int r;
    // Retried while a signal interrupts it, so EINTR never reaches the caller; any other failure
    // comes back as its errno, success as 0.
    do r = ::ioctl(fd_.fd(), istek, arg);
    while (r < 0 && errno == EINTR);
    return r < 0 ? errno : 0;
  }

  std::int64_t yaz(std::span<const std::byte> veri) override {
    ssize_t n;
    do n = ::write(fd_.fd(), veri.data(), veri.size());
    while (n < 0 && errno == EINTR);
    // A failure comes back negative, so callers tell errors from byte counts by sign alone.
    return n < 0 ? -std::int64_t{errno} : std::int64_t{n};
  }

 private:
  ortak::Tanimlayici fd_;
};

}  // namespace

UinputAcici sistem_uinput(std::string yol) {
  // The path is moved into the lambda, and each call of the opener opens it anew.
  return [yol = std::move(yol)]() -> ortak::Sonuc<std::unique_ptr<UinputDosyasi>> {
    // Non-blocking: a uinput write never waits, and nothing here reads.
    const int fd = ::open(yol.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ortak::hata(yol + " açılamadı", ortak::sistem_hatasi(errno));
    return std::make_unique<SistemUinputDosyasi>(ortak::Tanimlayici(fd));
  };
}

}  // namespace ekranwin
