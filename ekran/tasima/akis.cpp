/*
 * Two read helpers are built on AlAkisi::oku. `tam_oku` fills a buffer exactly, and fails if the
 * stream ends first. `sonuna_kadar_oku` gathers a whole stream in steps of at most 64 KiB and
 * gives up once it grows past a byte limit.
 */
#include <algorithm>

#include <fmt/format.h>

#include "ekran/tasima/baglanti.hpp"

namespace ekran::tasima {

awaitable<ortak::Sonuc<>> AlAkisi::tam_oku(std::span<std::uint8_t> tampon) {
  while (!tampon.empty()) {
    auto n = co_await oku(tampon);
    if (!n) co_return ortak::hata(std::move(n.error()));
    if (*n == 0) co_return ortak::hata("akış erken bitti");
    tampon = tampon.subspan(*n);
  }
  co_return ortak::Sonuc<>{};
}

awaitable<ortak::Sonuc<std::vector<std::uint8_t>>> AlAkisi::sonuna_kadar_oku(std::size_t sinir) {
  constexpr std::size_t PARCA = 64 * 1024;
  std::vector<std::uint8_t> veri;
  for (;;) {
    auto eski = veri.size();
    // Room for one byte past the limit, so an overlong stream is noticed without reading all of it.
    veri.resize(eski + std::min(PARCA, sinir - eski) + 1);
    auto n = co_await oku(std::span(veri).subspan(eski));
    if (!n) co_return ortak::hata(std::move(n.error()));
    veri.resize(eski + *n);
    // Only a zero-length read marks the end, and it returns what was gathered.
    if (*n == 0) co_return std::move(veri);
    // With `sinir` 0, the vector is first sized to one byte: a single byte read makes the size 1 >
    // 0 and fails, while an empty stream succeeds. For a limit of the largest size_t, `std::min`
    // keeps each step at PARCA, so the addition cannot wrap.
    if (veri.size() > sinir) co_return ortak::hata(fmt::format("akış çok uzun ({} bayttan fazla)", sinir));
  }
}

}  // namespace ekran::tasima
