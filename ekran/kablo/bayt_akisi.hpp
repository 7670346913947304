#pragma once
// The blocking byte stream under a cable link: one reader and one writer, each used by one thread
// (a TCP pipe's two handles, or the two directions of a USB bulk pipe). Failures are std::error_code
// values: the system's own (EINTR is std::errc::interrupted, which readers of the stream repeat) or
// the link's own below.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <system_error>
#include <type_traits>

namespace ekran::kablo {

template <class T = void>
using AkisSonucu = std::expected<T, std::error_code>;

enum class KabloHatasi {
  BeklenmedikSon = 1,  // the stream ended inside a frame, or before one
  PaketCokBuyuk,       // a payload over 65535 bytes; compares equal to std::errc::invalid_argument
  Yazilamadi,          // the stream took no byte of a write
};

const std::error_category& kablo_hata_kategorisi();
std::error_code make_error_code(KabloHatasi h);

class BaytOkuyucu {
 public:
  virtual ~BaytOkuyucu() = default;
  // Blocks until some bytes are placed at the start of `tampon` and returns their count; 0 is the
  // end of the stream.
  virtual AkisSonucu<std::size_t> oku(std::span<std::uint8_t> tampon) = 0;
  // A function that makes the current and every later oku() end (with 0 or an error), callable from
  // any thread, any number of times, also after this reader is gone; it keeps nothing open. The
  // link's owner uses it to end the reading thread.
  virtual std::function<void()> durdurucu() = 0;
};

class BaytYazici {
 public:
  virtual ~BaytYazici() = default;
  // Blocks until some bytes from the front of `veri` are taken and returns their count.
  virtual AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) = 0;
  // Pushes out what the stream itself holds back (a USB zero-length packet); called once per batch.
  virtual AkisSonucu<> bosalt() = 0;
};

}  // namespace ekran::kablo

template <>
struct std::is_error_code_enum<ekran::kablo::KabloHatasi> : std::true_type {};
