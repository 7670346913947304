/*
 * Runs each handle operation on the connection's strand. Commands are posted and return at once;
 * operations with a result are co_spawned on the strand and awaited. Each lambda and coroutine
 * takes its own copy of `ic_`, so the BaglantiIc lives until the work is done, even if the handle
 * is gone. Streams are built with `shared_from_this()`, so every stream keeps its connection
 * handle.
 */
#include "ekran/tasima/quic_baglanti.hpp"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace ekran::tasima {

QuicBaglanti::~QuicBaglanti() {
  // Posts a close with code 0. The copied `ic_` keeps the BaglantiIc alive until the strand runs
  // it.
  asio::post(serit(), [ic = ic_] { ic->kapat(0, ""); });
}

awaitable<ortak::Sonuc<CiftYonluAkis>> QuicBaglanti::cift_yonlu_ac() {
  // The result travels back to the caller's own executor; an error is passed on unchanged.
  auto a = co_await asio::co_spawn(serit(), BaglantiIc::akis_ac(ic_, true), asio::use_awaitable);
  if (!a) co_return ortak::hata(a.error());
  // Both halves wrap the same stream `*a`, and each holds the connection.
  co_return CiftYonluAkis{std::make_unique<QuicGonderAkisi>(shared_from_this(), *a),
                          std::make_unique<QuicAlAkisi>(shared_from_this(), *a)};
}

awaitable<ortak::Sonuc<CiftYonluAkis>> QuicBaglanti::cift_yonlu_kabul() {
  auto a = co_await asio::co_spawn(serit(), BaglantiIc::akis_kabul(ic_, true), asio::use_awaitable);
  if (!a) co_return ortak::hata(a.error());
  co_return CiftYonluAkis{std::make_unique<QuicGonderAkisi>(shared_from_this(), *a),
                          std::make_unique<QuicAlAkisi>(shared_from_this(), *a)};
}

awaitable<ortak::Sonuc<std::unique_ptr<GonderAkisi>>> QuicBaglanti::tek_yonlu_ac() {
  auto a = co_await asio::co_spawn(serit(), BaglantiIc::akis_ac(ic_, false), asio::use_awaitable);
  if (!a) co_return ortak::hata(a.error());
  co_return std::make_unique<QuicGonderAkisi>(shared_from_this(), *a);
}

awaitable<ortak::Sonuc<std::unique_ptr<AlAkisi>>> QuicBaglanti::tek_yonlu_kabul() {
  auto a = co_await asio::co_spawn(serit(), BaglantiIc::akis_kabul(ic_, false), asio::use_awaitable);
  if (!a) co_return ortak::hata(a.error());
  co_return std::make_unique<QuicAlAkisi>(shared_from_this(), *a);
}

void QuicBaglanti::kapat(std::uint64_t kod, std::string_view neden) {
  // `neden` is copied into a string, because the caller's view may be gone when the strand runs
  // this.
  asio::post(serit(), [ic = ic_, kod, neden = std::string(neden)] { ic->kapat(kod, neden); });
}

void QuicBaglanti::korunsun() {
  asio::post(serit(), [ic = ic_] { ic->korunuyor = true; });
}

void QuicBaglanti::kabul_edildi() {
  asio::post(serit(), [ic = ic_] { ic->kabul_et(); });
}

awaitable<KapanisBilgisi> QuicBaglanti::kapanis() {
  co_return co_await asio::co_spawn(serit(), BaglantiIc::kapanis_bekle(ic_), asio::use_awaitable);
}

}  // namespace ekran::tasima
