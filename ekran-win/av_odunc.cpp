/*
 * Wraps caller-owned bytes in a libav buffer reference whose release callback does nothing, so
 * libav never frees those bytes.
 */
#include "ekran-win/av_odunc.hpp"

extern "C" {
#include <libavutil/buffer.h>
}

namespace ekranwin {

namespace {
// The caller keeps ownership, so the bytes must outlive every reference made from them.
void birakma(void*, std::uint8_t*) {}
}  // namespace

AVBufferRef* av_odunc(const std::uint8_t* veri, std::size_t boy) {
  return av_buffer_create(const_cast<std::uint8_t*>(veri), boy, birakma, nullptr, 0);
}

}  // namespace ekranwin
