#include "ekran/test/saldirgan.hpp"

#include <array>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include "ekran/tasima/test/test_esi.hpp"

namespace ekran::test {

namespace {

using tasima::awaitable;

// One stream, held open (not finished) until its connection ends.
awaitable<void> akis_doldur(tasima::BaglantiPtr b, bool cift, std::shared_ptr<Saldirgan::Durum> d) {
  std::unique_ptr<tasima::GonderAkisi> g;
  std::unique_ptr<tasima::AlAkisi> al;
  if (cift) {
    auto a = co_await b->cift_yonlu_ac();
    if (!a) co_return;
    g = std::move(a->gonder);
    al = std::move(a->al);
  } else {
    auto a = co_await b->tek_yonlu_ac();
    if (!a) co_return;
    g = std::move(*a);
  }
  ++d->akis;
  co_await g->yaz(d->veri);
  co_await b->kapanis();
}

awaitable<void> baglanti(tasima::UcNoktaPtr uc, asio::ip::udp::endpoint host, SaldiriAyari ayar,
                         std::shared_ptr<Saldirgan::Durum> d) {
  auto b = co_await uc->baglan(host);
  if (!b) {
    ++d->reddedilen;
    co_return;
  }
  ++d->baglanan;
  auto ex = co_await asio::this_coro::executor;
  if (ayar.cift_yonlu > 0) {
    // The first bidirectional stream is the control stream: one byte of a frame, then silence.
    auto kontrol = co_await (*b)->cift_yonlu_ac();
    const std::array<std::uint8_t, 1> bir{0};
    if (kontrol) {
      auto yazildi = co_await kontrol->gonder->yaz(bir);
      if (yazildi) ++d->akis;
    }
    for (std::size_t i = 1; i < ayar.cift_yonlu; ++i) asio::co_spawn(ex, akis_doldur(*b, true, d), asio::detached);
  }
  for (std::size_t i = 0; i < ayar.tek_yonlu; ++i) asio::co_spawn(ex, akis_doldur(*b, false, d), asio::detached);
  co_await (*b)->kapanis();
}

}  // namespace

Saldirgan::Saldirgan(asio::any_io_executor yurutucu, SaldiriAyari ayar, tasima::UcNoktaPtr uc)
    : yurutucu_(std::move(yurutucu)), ayar_(ayar), uc_(std::move(uc)), durum_(std::make_shared<Durum>()) {
  durum_->veri.assign(ayar_.akis_boyu, 0x41);
}

ortak::Sonuc<Saldirgan> Saldirgan::kur(asio::any_io_executor yurutucu, SaldiriAyari ayar) {
  auto t = tasima::tasima_ayari();
  t->gonderme_penceresi = 256 * 1024;
  auto esi = tasima::test::TestEsi::kur(yurutucu, {.tasima = t, .yerel = {ayar.adres, 0}});
  if (!esi) return ortak::hata(esi.error());
  return Saldirgan(std::move(yurutucu), ayar, std::move(esi->uc_nokta));
}

void Saldirgan::baslat(asio::ip::udp::endpoint host) {
  for (std::size_t i = 0; i < ayar_.baglanti; ++i) {
    asio::co_spawn(yurutucu_, baglanti(uc_, host, ayar_, durum_), asio::detached);
  }
}

void Saldirgan::kapat() { uc_->kapat(0, ""); }

}  // namespace ekran::test
