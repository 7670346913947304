/*
 * Wraps one connected stream socket as a reader and a writer that share it through a shared_ptr,
 * so the descriptor stays open until both are destroyed. Reads and writes map directly onto recv
 * and send, and a negative result becomes an error code taken from errno.
 */
#include "ekran/kablo/soket_akisi.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace ekran::kablo {

namespace {

std::error_code sistem_hatasi() { return {errno, std::generic_category()}; }

class SoketOkuyucu final : public BaytOkuyucu {
 public:
  explicit SoketOkuyucu(std::shared_ptr<ortak::Tanimlayici> s) : s_(std::move(s)) {}

  AkisSonucu<std::size_t> oku(std::span<std::uint8_t> tampon) override {
    auto n = ::recv(s_->fd(), tampon.data(), tampon.size(), 0);
    // A return of 0, at the peer's end or after a read shutdown, is passed on unchanged as a
    // zero-length read.
    if (n < 0) return std::unexpected(sistem_hatasi());
    return static_cast<std::size_t>(n);
  }

  std::function<void()> durdurucu() override {
    // Holds only a weak reference, so the stopper does not keep the socket open; once both halves
    // are gone it does nothing. SHUT_RD makes a blocked recv return 0 while sends still work.
    return [w = std::weak_ptr<ortak::Tanimlayici>(s_)] {
      if (auto s = w.lock()) ::shutdown(s->fd(), SHUT_RD);
    };
  }

 private:
  std::shared_ptr<ortak::Tanimlayici> s_;
};

class SoketYazici final : public BaytYazici {
 public:
  explicit SoketYazici(std::shared_ptr<ortak::Tanimlayici> s) : s_(std::move(s)) {}

  AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) override {
    // A peer that is gone is an error here, not a signal that ends the process.
    auto n = ::send(s_->fd(), veri.data(), veri.size(), MSG_NOSIGNAL);
    if (n < 0) return std::unexpected(sistem_hatasi());
    return static_cast<std::size_t>(n);
  }
  // Nothing is buffered at this level: each send has already handed its bytes to the kernel.
  AkisSonucu<> bosalt() override { return {}; }

 private:
  std::shared_ptr<ortak::Tanimlayici> s_;
};

}  // namespace

BaytAkisi soket_akisi(ortak::Tanimlayici soket) {
  auto s = std::make_shared<ortak::Tanimlayici>(std::move(soket));
  return {std::make_unique<SoketOkuyucu>(s), std::make_unique<SoketYazici>(s)};
}

}  // namespace ekran::kablo
