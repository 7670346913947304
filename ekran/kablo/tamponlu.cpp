/*
 * Puts a fixed-size buffer in front of a blocking reader or writer. The reader serves bytes from
 * tampon_[bas_, son_) and refills only when that range is empty. The writer appends to tampon_[0,
 * dolu_) and writes it out through tamponu_yaz when new data does not fit. The two helpers repeat
 * interrupted calls and turn a zero-byte result into an error, so each loop that uses them either
 * advances or returns.
 */
#include "ekran/kablo/tamponlu.hpp"

#include <algorithm>
#include <cstring>

namespace ekran::kablo {

namespace {

// One read that placed at least a byte: interruptions are repeated, the end of the stream is
// BeklenmedikSon.
AkisSonucu<std::size_t> bir_okuma(BaytOkuyucu& ic, std::span<std::uint8_t> hedef) {
  for (;;) {
    auto n = ic.oku(hedef);
    if (!n && n.error() == std::errc::interrupted) continue;
    if (n && *n == 0) return std::unexpected(make_error_code(KabloHatasi::BeklenmedikSon));
    if (n) return std::min(*n, hedef.size());
    return n;
  }
}

// One write that took at least a byte: interruptions are repeated, a write that takes nothing is
// Yazilamadi.
AkisSonucu<std::size_t> bir_yazma(BaytYazici& ic, std::span<const std::uint8_t> veri) {
  for (;;) {
    auto n = ic.yaz(veri);
    if (!n && n.error() == std::errc::interrupted) continue;
    if (n && *n == 0) return std::unexpected(make_error_code(KabloHatasi::Yazilamadi));
    if (n) return std::min(*n, veri.size());
    return n;
  }
}

}  // namespace

TamponluOkuyucu::TamponluOkuyucu(std::unique_ptr<BaytOkuyucu> ic, std::size_t kapasite)
    : ic_(std::move(ic)), tampon_(kapasite) {}

// Called only when bas_ == son_; on failure both stay as they were, so the buffer still reads as
// empty and the next call tries again.
AkisSonucu<> TamponluOkuyucu::doldur() {
  auto n = bir_okuma(*ic_, tampon_);
  if (!n) return std::unexpected(n.error());
  bas_ = 0;
  son_ = *n;
  return {};
}

AkisSonucu<> TamponluOkuyucu::tam_oku(std::span<std::uint8_t> hedef) {
  while (!hedef.empty()) {
    if (bas_ < son_) {
      auto n = std::min(hedef.size(), son_ - bas_);
      std::memcpy(hedef.data(), tampon_.data() + bas_, n);
      bas_ += n;
      hedef = hedef.subspan(n);
    } else if (hedef.size() >= tampon_.size()) {
      auto n = bir_okuma(*ic_, hedef);
      if (!n) return std::unexpected(n.error());
      hedef = hedef.subspan(*n);
    } else if (auto r = doldur(); !r) {
      return r;
    }
  }
  return {};
}

TamponluYazici::TamponluYazici(std::unique_ptr<BaytYazici> ic, std::size_t kapasite)
    : ic_(std::move(ic)), tampon_(kapasite) {}

TamponluYazici::~TamponluYazici() { (void)tamponu_yaz(); }

AkisSonucu<> TamponluYazici::tamponu_yaz() {
  std::size_t yazilan = 0;
  AkisSonucu<> sonuc;
  while (yazilan < dolu_) {
    auto n = bir_yazma(*ic_, std::span<const std::uint8_t>(tampon_).subspan(yazilan, dolu_ - yazilan));
    if (!n) {
      sonuc = std::unexpected(n.error());
      break;
    }
    yazilan += *n;
  }
  // Keeps the unwritten bytes at the front: with dolu_ 10, 6 bytes written and then a failure, 4
  // stay buffered; on success nothing moves and dolu_ becomes 0.
  std::memmove(tampon_.data(), tampon_.data() + yazilan, dolu_ - yazilan);
  dolu_ -= yazilan;
  return sonuc;
}

AkisSonucu<> TamponluYazici::hepsini_yaz(std::span<const std::uint8_t> veri) {
  if (veri.empty()) return {};
  // With capacity 8, dolu_ 5 and 4 new bytes, 4 > 3, so the buffer is written out first; if that
  // fails, veri is not taken at all.
  if (veri.size() > tampon_.size() - dolu_) {
    if (auto r = tamponu_yaz(); !r) return r;
  }
  if (veri.size() >= tampon_.size()) {
    // Too large to buffer: all of it straight to the stream.
    while (!veri.empty()) {
      auto n = bir_yazma(*ic_, veri);
      if (!n) return std::unexpected(n.error());
      veri = veri.subspan(*n);
    }
    return {};
  }
  std::memcpy(tampon_.data() + dolu_, veri.data(), veri.size());
  dolu_ += veri.size();
  return {};
}

AkisSonucu<> TamponluYazici::bosalt() {
  if (auto r = tamponu_yaz(); !r) return r;
  return ic_->bosalt();
}

}  // namespace ekran::kablo
