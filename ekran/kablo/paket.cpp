/*
 * Reads and writes the cable frame. Reading scans byte by byte for DE 5D, then reads the two
 * big-endian length bytes and exactly that many payload bytes. Writing appends the marker, the
 * length and the payload to the buffered writer.
 */
#include "ekran/kablo/paket.hpp"

namespace ekran::kablo {

AkisSonucu<std::vector<std::uint8_t>> kablo_paketi_oku(TamponluOkuyucu& okuyucu) {
  int onceki = -1;  // no byte yet: never the marker's first
  for (;;) {
    auto b = okuyucu.bayt();
    if (!b) return std::unexpected(b.error());
    if (onceki == KABLO_ISARETI[0] && *b == KABLO_ISARETI[1]) break;
    onceki = *b;
  }
  std::array<std::uint8_t, 2> boy;
  if (auto r = okuyucu.tam_oku(boy); !r) return std::unexpected(r.error());
  // For example, length bytes 01 2C give (1 << 8) | 0x2C = 300 payload bytes; 00 00 gives an empty
  // payload and reads nothing more.
  std::vector<std::uint8_t> yuk(static_cast<std::size_t>(boy[0]) << 8 | boy[1]);
  if (auto r = okuyucu.tam_oku(yuk); !r) return std::unexpected(r.error());
  return yuk;
}

AkisSonucu<> kablo_paketi_yaz(TamponluYazici& yazici, std::span<const std::uint8_t> yuk) {
  // Checked before anything is appended, so an oversized payload leaves the writer's buffer
  // untouched.
  if (yuk.size() > EN_BUYUK_KABLO_YUKU) return std::unexpected(make_error_code(KabloHatasi::PaketCokBuyuk));
  const std::array<std::uint8_t, 2> boy{static_cast<std::uint8_t>(yuk.size() >> 8),
                                        static_cast<std::uint8_t>(yuk.size())};
  if (auto r = yazici.hepsini_yaz(KABLO_ISARETI); !r) return r;
  if (auto r = yazici.hepsini_yaz(boy); !r) return r;
  return yazici.hepsini_yaz(yuk);
}

}  // namespace ekran::kablo
