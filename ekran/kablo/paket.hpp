#pragma once
// The cable's frame, the same in both directions and on both cable kinds, read and written by the
// companion app too:
//   DE 5D | payload length, u16 big-endian | payload (one QUIC datagram, 0..65535 bytes)
// No checksum, version or padding; frames follow each other directly and keep no relation to the
// stream's reads and writes.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ekran/kablo/tamponlu.hpp"

namespace ekran::kablo {

inline constexpr std::array<std::uint8_t, 2> KABLO_ISARETI{0xDE, 0x5D};
inline constexpr std::size_t EN_BUYUK_KABLO_YUKU = 65535;

// The payload of the next frame. Bytes before a marker are skipped without a word (in DE DE 5D the
// second DE starts it); every call searches afresh. Fails only on the stream: its error, or
// BeklenmedikSon when it ends before a frame is complete (the partial frame is dropped). The length
// cannot be checked: a wrong one only moves where the next search starts.
AkisSonucu<std::vector<std::uint8_t>> kablo_paketi_oku(TamponluOkuyucu& okuyucu);

// Appends one frame to the writer, never flushing it. A payload over 65535 bytes is PaketCokBuyuk
// ("paket çok büyük", invalid input) and appends nothing; a stream error may leave the frame partly
// written, after which the stream must not be used again.
AkisSonucu<> kablo_paketi_yaz(TamponluYazici& yazici, std::span<const std::uint8_t> yuk);

}  // namespace ekran::kablo
