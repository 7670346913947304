#pragma once
// A fixed-size buffer in front of a blocking byte reader or writer, so that a frame costs a few
// copies and not a system call per field. One thread uses each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ekran/kablo/bayt_akisi.hpp"

namespace ekran::kablo {

class TamponluOkuyucu {
 public:
  TamponluOkuyucu(std::unique_ptr<BaytOkuyucu> ic, std::size_t kapasite);

  // The next byte; the end of the stream is BeklenmedikSon. Interrupted reads are repeated.
  AkisSonucu<std::uint8_t> bayt() {
    if (bas_ == son_) {
      if (auto r = doldur(); !r) return std::unexpected(r.error());
    }
    return tampon_[bas_++];
  }
  // Exactly `hedef.size()` bytes, from the buffer first and then from the stream (straight into
  // `hedef` when the rest is not smaller than the buffer). The end of the stream before that is
  // BeklenmedikSon; the bytes taken until then stay consumed.
  AkisSonucu<> tam_oku(std::span<std::uint8_t> hedef);

 private:
  // Refills the empty buffer with one successful read.
  AkisSonucu<> doldur();

  std::unique_ptr<BaytOkuyucu> ic_;
  std::vector<std::uint8_t> tampon_;
  std::size_t bas_ = 0, son_ = 0;
};

class TamponluYazici {
 public:
  TamponluYazici(std::unique_ptr<BaytYazici> ic, std::size_t kapasite);
  // Writes out what is still buffered once more and ignores the result.
  ~TamponluYazici();
  TamponluYazici(const TamponluYazici&) = delete;
  TamponluYazici& operator=(const TamponluYazici&) = delete;

  // Buffers `veri` when it fits in the free room; otherwise writes the buffer out first and then
  // buffers `veri`, or writes it straight to the stream when it is not smaller than the buffer.
  AkisSonucu<> hepsini_yaz(std::span<const std::uint8_t> veri);
  // Writes the buffer out, then flushes the stream itself.
  AkisSonucu<> bosalt();

 private:
  // Writes the buffered bytes out; on failure the unwritten ones stay buffered.
  AkisSonucu<> tamponu_yaz();

  std::unique_ptr<BaytYazici> ic_;
  std::vector<std::uint8_t> tampon_;
  std::size_t dolu_ = 0;
};

}  // namespace ekran::kablo
