#pragma once
// libav frames that point at pixels we own: the library copies the planes of a frame that owns no
// buffer, so each plane gets a reference whose release does nothing.
#include <cstddef>
#include <cstdint>

struct AVBufferRef;

namespace ekranwin {

// Null when libav cannot allocate the reference.
AVBufferRef* av_odunc(const std::uint8_t* veri, std::size_t boy);

}  // namespace ekranwin
