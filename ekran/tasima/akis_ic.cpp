/*
 * These are the byte buffers behind one QUIC stream, together with the stream handles. Outgoing
 * data is queued in parts and handed to QUIC as vectors; a part is freed only once the peer
 * acknowledges all of it. Incoming data is copied out of a queue of received chunks. Every handle
 * method crosses onto the connection's strand, by co_spawn or post, before it touches BaglantiIc
 * or AkisIc.
 */
#include "ekran/tasima/akis_ic.hpp"

#include <algorithm>
#include <cstring>

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/tasima/quic_baglanti.hpp"

namespace ekran::tasima {

namespace {

// Large writes are kept in parts of this size, so acknowledged bytes are freed as they come.
constexpr std::size_t PARCA = 256 * 1024;
// Small writes join the last part while QUIC has not seen it yet.
constexpr std::size_t BIRLESTIR = 64 * 1024;

}  // namespace

void AkisIc::ekle(std::span<const std::uint8_t> veri) {
  if (!parcalar.empty()) {
    auto& son = parcalar.back();
    // The last part starts at `sira_sonu - son.size()`. If that offset is at or beyond
    // `gonderilen`, no byte of the part has been handed to QUIC yet. Only then can the part grow,
    // since growing may move memory QUIC points into.
    bool gorulmedi = sira_sonu - son.size() >= gonderilen;
    // For example, two 100-byte writes made before anything is sent end up in one 200-byte part.
    if (gorulmedi && son.size() + veri.size() <= BIRLESTIR) {
      son.insert(son.end(), veri.begin(), veri.end());
      sira_sonu += veri.size();
      return;
    }
  }
  while (!veri.empty()) {
    auto n = std::min(veri.size(), PARCA);
    auto& p = parcalar.emplace_back();
    // The capacity is at least BIRLESTIR, so small writes merged into this part later rarely
    // reallocate.
    p.reserve(std::max(n, BIRLESTIR));
    p.assign(veri.begin(), veri.begin() + static_cast<std::ptrdiff_t>(n));
    sira_sonu += n;
    veri = veri.subspan(n);
  }
}

std::size_t AkisIc::vektorler(ngtcp2_vec* v, std::size_t en_cok) const {
  std::size_t n = 0;
  auto ofset = parca_basi;
  for (auto& p : parcalar) {
    if (n == en_cok) break;
    auto son = ofset + p.size();
    // Parts that were sent in full are skipped. With 256 KiB parts from offset 0 and `gonderilen`
    // at 300 KiB, the first part is skipped and the second is given from byte 44 KiB.
    if (son > gonderilen) {
      auto ic = gonderilen > ofset ? gonderilen - ofset : 0;
      v[n++] = ngtcp2_vec{const_cast<std::uint8_t*>(p.data()) + ic, p.size() - ic};
    }
    ofset = son;
  }
  return n;
}

std::uint64_t AkisIc::onaylandi(std::uint64_t son) {
  // A repeated or older acknowledgement releases nothing and never moves `onaylanan` back.
  std::uint64_t birakilan = son > onaylanan ? son - onaylanan : 0;
  onaylanan = std::max(onaylanan, son);
  // Only whole parts that end at or below `son` are freed. A part that is partly acknowledged
  // stays until all of it is.
  while (!parcalar.empty() && parca_basi + parcalar.front().size() <= son) {
    parca_basi += parcalar.front().size();
    parcalar.pop_front();
  }
  return birakilan;
}

std::uint64_t AkisIc::serbest_birak() {
  // This counts everything queued but not yet acknowledged. After it, any later acknowledgement of
  // these bytes returns 0 from `onaylandi`.
  auto birakilan = sira_sonu - onaylanan;
  onaylanan = sira_sonu;
  return birakilan;
}

std::size_t AkisIc::oku(std::span<std::uint8_t> hedef) {
  std::size_t n = 0;
  while (n < hedef.size() && !gelen.empty()) {
    auto& p = gelen.front();
    auto k = std::min(p.size() - gelen_basi, hedef.size() - n);
    std::memcpy(hedef.data() + n, p.data() + gelen_basi, k);
    n += k;
    gelen_basi += k;
    if (gelen_basi == p.size()) {
      gelen.pop_front();
      gelen_basi = 0;
    }
  }
  // `gelen_boy` shrinks by exactly the bytes copied, so it keeps matching what remains in `gelen`.
  gelen_boy -= n;
  return n;
}

// --- handles ---

QuicGonderAkisi::~QuicGonderAkisi() {
  if (bitti_) return;
  // The lambda holds shared pointers to the connection internals and to the stream, so both live
  // until the strand runs the reset.
  asio::post(b_->serit(), [b = b_->ic(), a = a_] { b->sifirla(*a, 0); });
}

awaitable<ortak::Sonuc<>> QuicGonderAkisi::yaz(std::span<const std::uint8_t> veri) {
  // The write runs on the strand, and the caller resumes on its own executor once the write
  // completes.
  co_return co_await asio::co_spawn(b_->serit(), BaglantiIc::yaz(b_->ic(), a_, veri), asio::use_awaitable);
}

awaitable<ortak::Sonuc<>> QuicGonderAkisi::bitir() {
  auto r = co_await asio::co_spawn(
      b_->serit(),
      [](std::shared_ptr<BaglantiIc> b, std::shared_ptr<AkisIc> a) -> awaitable<ortak::Sonuc<>> {
        co_return b->bitir(*a);
      }(b_->ic(), a_),
      asio::use_awaitable);
  // `bitti_` is set only on success, so if `bitir` fails, dropping the handle still resets the
  // stream.
  if (r) bitti_ = true;
  co_return r;
}

void QuicGonderAkisi::sifirla(std::uint64_t kod) {
  bitti_ = true;
  asio::post(b_->serit(), [b = b_->ic(), a = a_, kod] { b->sifirla(*a, kod); });
}

QuicAlAkisi::~QuicAlAkisi() {
  // The post is made every time; `okuyucu_birakti` sends a stop only if the end was not read.
  asio::post(b_->serit(), [b = b_->ic(), a = a_] { b->okuyucu_birakti(*a); });
}

awaitable<ortak::Sonuc<std::size_t>> QuicAlAkisi::oku(std::span<std::uint8_t> tampon) {
  co_return co_await asio::co_spawn(b_->serit(), BaglantiIc::oku(b_->ic(), a_, tampon), asio::use_awaitable);
}

void QuicAlAkisi::durdur(std::uint64_t kod) {
  asio::post(b_->serit(), [b = b_->ic(), a = a_, kod] { b->durdur(*a, kod); });
}

}  // namespace ekran::tasima
