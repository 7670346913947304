/*
 * Implements the in-memory stream. BellekBoru keeps one byte buffer under a mutex, with a read
 * offset and the end, reset and stop states. bellek_akis wraps one shared pipe in a send half and
 * a receive half with the same id. Writers append and then post a wake-up on a one-slot channel;
 * the reader takes up to parca_ buffered bytes, or waits on that channel and then looks at the
 * state again. A reset drops buffered data and fails reads, while a stop only makes later writes
 * fail.
 */
#include "ekran/test/bellek_akis.hpp"

#include <algorithm>
#include <cstring>

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

namespace ekran::test {

// A `parca` of 0 becomes 1 so each read with room and data makes progress.
BellekBoru::BellekBoru(asio::any_io_executor ex, std::size_t parca) : parca_(std::max<std::size_t>(parca, 1)), sinyal_(ex, 1) {}

// try_send drops the wake-up when one is already queued; one is enough, since the reader rechecks
// all state after waking.
void BellekBoru::uyandir() { sinyal_.try_send(asio::error_code{}, true); }

void BellekBoru::ekle(std::span<const std::uint8_t> veri) {
  {
    std::lock_guard k(kilit_);
    if (bitti_ || sifirlama_) return;
    veri_.insert(veri_.end(), veri.begin(), veri.end());
  }
  uyandir();
}

void BellekBoru::bitir() {
  {
    std::lock_guard k(kilit_);
    bitti_ = true;
  }
  uyandir();
}

void BellekBoru::sifirla(std::uint64_t kod) {
  {
    std::lock_guard k(kilit_);
    // The first reset code is kept; later resets still clear the buffer.
    if (!sifirlama_) sifirlama_ = kod;
    veri_.clear();
    okunan_ = 0;
  }
  uyandir();
}

std::vector<std::uint8_t> BellekBoru::bekleyen() const {
  std::lock_guard k(kilit_);
  // Copies only the unread part, from `okunan_` on.
  return {veri_.begin() + static_cast<std::ptrdiff_t>(okunan_), veri_.end()};
}

bool BellekBoru::bitti() const {
  std::lock_guard k(kilit_);
  return bitti_;
}

std::optional<std::uint64_t> BellekBoru::durdurma_kodu() const {
  std::lock_guard k(kilit_);
  return durdurma_;
}

tasima::awaitable<ortak::Sonuc<std::size_t>> BellekBoru::oku(std::span<std::uint8_t> tampon) {
  for (;;) {
    {
      std::lock_guard k(kilit_);
      // Reset is checked before data and before the empty-buffer case, so every read after a reset
      // fails.
      if (sifirlama_) co_return ortak::hata(fmt::format("akış sıfırlandı (kod {})", *sifirlama_));
      if (tampon.empty()) co_return 0;
      // With a 10-byte tampon, parca_ 4 and 6 unread bytes, n is 4.
      auto n = std::min({tampon.size(), parca_, veri_.size() - okunan_});
      if (n > 0) {
        std::memcpy(tampon.data(), veri_.data() + okunan_, n);
        okunan_ += n;
        // A fully read buffer is emptied and the offset reset, so consumed bytes are not kept.
        if (okunan_ == veri_.size()) veri_.clear(), okunan_ = 0;
        co_return n;
      }
      // End of stream is reported only after every buffered byte was read.
      if (bitti_) co_return 0;
    }
    // as_tuple keeps a channel error from throwing; the loop looks at the state again either way.
    co_await sinyal_.async_receive(asio::experimental::as_tuple(asio::use_awaitable));
  }
}

ortak::Sonuc<> BellekBoru::yaz(std::span<const std::uint8_t> veri) {
  {
    std::lock_guard k(kilit_);
    // Stop is checked first so the writer learns the reader's code rather than the generic closed
    // error.
    if (durdurma_) return ortak::hata(fmt::format("akış durduruldu (kod {})", *durdurma_));
    if (bitti_ || sifirlama_) return ortak::hata("akış kapalı");
    veri_.insert(veri_.end(), veri.begin(), veri.end());
  }
  uyandir();
  return {};
}

void BellekBoru::durdur(std::uint64_t kod) {
  std::lock_guard k(kilit_);
  // Only records the code; buffered bytes stay and no reader is woken.
  if (!durdurma_) durdurma_ = kod;
}

namespace {

class BellekGonder : public tasima::GonderAkisi {
 public:
  BellekGonder(std::shared_ptr<BellekBoru> boru, std::int64_t kimlik) : boru_(std::move(boru)), kimlik_(kimlik) {}
  tasima::awaitable<ortak::Sonuc<>> yaz(std::span<const std::uint8_t> veri) override { co_return boru_->yaz(veri); }
  tasima::awaitable<ortak::Sonuc<>> bitir() override {
    boru_->bitir();
    co_return ortak::Sonuc<>{};
  }
  void sifirla(std::uint64_t kod) override { boru_->sifirla(kod); }
  std::int64_t kimlik() const override { return kimlik_; }

 private:
  std::shared_ptr<BellekBoru> boru_;
  std::int64_t kimlik_;
};

class BellekAl : public tasima::AlAkisi {
 public:
  BellekAl(std::shared_ptr<BellekBoru> boru, std::int64_t kimlik) : boru_(std::move(boru)), kimlik_(kimlik) {}
  tasima::awaitable<ortak::Sonuc<std::size_t>> oku(std::span<std::uint8_t> tampon) override {
    co_return co_await boru_->oku(tampon);
  }
  void durdur(std::uint64_t kod) override { boru_->durdur(kod); }
  std::int64_t kimlik() const override { return kimlik_; }

 private:
  std::shared_ptr<BellekBoru> boru_;
  std::int64_t kimlik_;
};

}  // namespace

BellekAkis bellek_akis(asio::any_io_executor ex, std::size_t parca, std::int64_t kimlik) {
  auto boru = std::make_shared<BellekBoru>(std::move(ex), parca);
  // Both halves and the returned `boru` share one pipe, so a test can inspect or drive it from
  // outside.
  return {boru, std::make_unique<BellekGonder>(boru, kimlik), std::make_unique<BellekAl>(boru, kimlik)};
}

}  // namespace ekran::test
