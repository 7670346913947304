/*
 * Runs a server and a test peer on one single-threaded io_context. It opens a warm-up connection
 * and takes the heap size as a baseline. Then it opens `adet` more, waits and measures again. The
 * difference divided by `adet` is returned. Every connection is accepted and kept in `tut` until
 * measuring ends; then the handles are dropped and both endpoints closed.
 */
#include "ekran/tasima/test/bosta_baglantilar.hpp"

#include <chrono>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <fmt/format.h>

#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/tasima/test/yigin.hpp"

namespace ekran::tasima::test {

ortak::Sonuc<double> bosta_baglanti_yigini(int adet) {
  asio::io_context ctx{1};
  auto kabul = serbest_kabul(*tasima_ayari());
  // The warm-up connection plus `adet` more, all from the peer's single address.
  kabul.adres_basina = static_cast<std::size_t>(adet) + 1;  // they all come from one address
  auto sunucu = test_sunucusu(ctx.get_executor(), nullptr, {}, ALPN, kabul);
  if (!sunucu) return ortak::hata(sunucu.error());
  auto esi = TestEsi::kur(ctx.get_executor());
  if (!esi) return ortak::hata(esi.error());
  // Stays an error if the coroutine never reaches its assignment.
  ortak::Sonuc<double> sonuc = ortak::hata("ölçüm bitmedi");
  std::vector<BaglantiPtr> tut;
  // Both ends held. Unaccepted, the server would let no more than KabulSinirlari::kabulsuz wait.
  auto ac = [&]() -> asio::awaitable<ortak::Sonuc<>> {
    auto b = co_await esi->baglan((*sunucu)->yerel_adres());
    if (!b) co_return ortak::hata(b.error());
    auto k = co_await (*sunucu)->kabul();
    if (!k) co_return ortak::hata("sunucu bağlantıyı vermedi");
    // Marks the connection accepted, as the session does for its peer.
    k->kabul_edildi();
    // Both handles are kept, since dropping the last one closes the connection.
    tut.push_back(*b);
    tut.push_back(k);
    co_return ortak::Sonuc<>{};
  };
  auto olc = [&]() -> asio::awaitable<ortak::Sonuc<double>> {
    // One connection first, so that lazily made things are not counted.
    if (auto r = co_await ac(); !r) co_return ortak::hata("ilk bağlantı kurulamadı", r.error().mesaj);
    // Lets the warm-up connection settle before the baseline is taken.
    co_await uyu(std::chrono::milliseconds(100));
    const auto once = static_cast<double>(yigin_bayt());
    for (int i = 0; i < adet; ++i) {
      if (auto r = co_await ac(); !r) co_return ortak::hata(fmt::format("bağlantı {} kurulamadı", i), r.error().mesaj);
    }
    co_await uyu(std::chrono::milliseconds(500));
    // Example: a baseline of 10,000,000 bytes and 12,000,000 after 100 connections gives 20,000
    // bytes per connection, both ends together.
    co_return (static_cast<double>(yigin_bayt()) - once) / adet;
  };
  // Named lambdas: their captures must outlive their coroutines.
  auto is = [&]() -> asio::awaitable<void> {
    sonuc = co_await olc();
    // The connections are dropped before the endpoints close.
    tut.clear();
    (*sunucu)->kapat(0, "");
    esi->uc_nokta->kapat(0, "");
  };
  asio::co_spawn(ctx, is(), asio::detached);
  ctx.run();
  return sonuc;
}

}  // namespace ekran::tasima::test
