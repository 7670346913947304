/*
 * Implements the cable socket over two channels. gonder() copies each datagram into `giden` and
 * never waits. al() drains `gelen` into the caller's slots, or sleeps on `uyandir_` when nothing
 * is queued. kapat() drops both channel halves, stops the link's reading and wakes a waiting al().
 */
#include "ekran/kablo/kablo_soketi.hpp"

#include <algorithm>
#include <cstring>

namespace ekran::kablo {

KabloSoketi::KabloSoketi(asio::ip::udp::endpoint yerel, asio::ip::udp::endpoint karsi, ortak::Alici<Datagram> gelen,
                         ortak::Gonderici<Datagram> giden, std::shared_ptr<HatDurumu> durum)
    : yerel_(yerel), karsi_(karsi), gelen_(std::move(gelen)), giden_(std::move(giden)), durum_(std::move(durum)) {
  // Hands `uyandir_` to the receiving half, which is how a new datagram or the channel's end
  // reaches an al() that is waiting.
  gelen_->isaret_paylas(uyandir_);
}

KabloSoketi::~KabloSoketi() { kapat(); }

bool KabloSoketi::gonder(const asio::ip::udp::endpoint&, std::span<const std::uint8_t> veri, std::size_t) {
  // After kapat() `giden_` is empty and the datagram goes nowhere; a full or closed channel also
  // drops it, and the send's result is discarded.
  if (giden_) (void)giden_->gonder_dene(Datagram(veri.begin(), veri.end()));
  return true;
}

asio::awaitable<ortak::Sonuc<>> KabloSoketi::yazilabilir() { co_return ortak::Sonuc<>{}; }

asio::awaitable<ortak::Sonuc<std::size_t>> KabloSoketi::al(std::span<tasima::AlinanDatagram> yerler) {
  // No slots: returns 0 at once, taking no datagram and never waiting.
  if (yerler.empty()) co_return 0;
  for (;;) {
    // Checked on every pass, so the release that kapat() makes turns a pending wait into this
    // error.
    if (kapali_) co_return ortak::hata("kablo soketi kapandı");
    std::size_t n = 0;
    while (n < yerler.size()) {
      auto d = gelen_->al_dene();
      if (!d) break;
      auto& yer = yerler[n++];
      // For example, a 16000-byte datagram in a 15000-byte slot gives uzunluk 15000 and the rest
      // is lost; an empty datagram gives 0 and copies nothing.
      yer.uzunluk = std::min(yer.tampon.size(), d->size());
      if (yer.uzunluk > 0) std::memcpy(yer.tampon.data(), d->data(), yer.uzunluk);
      yer.kaynak = karsi_;
    }
    // A closed `gelen` looks the same as an empty one here (al_dene fails, n stays 0), so the loop
    // goes back to waiting until kapat().
    if (n > 0) co_return n;
    co_await uyandir_->bekle();
  }
}

void KabloSoketi::kapat() {
  // A second call returns here, so durum_->durdur() runs at most once from this socket.
  if (kapali_) return;
  kapali_ = true;
  gelen_.reset();
  giden_.reset();
  durum_->durdur();
  uyandir_->bildir();
}

}  // namespace ekran::kablo
