#include "ekran/test/saldirgan.hpp"

#include <array>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/tasima/test/test_esi.hpp"

namespace ekran::test {

namespace {

using tasima::awaitable;

constexpr std::chrono::milliseconds ADIM{100};

awaitable<void> uyu(std::chrono::milliseconds sure) {
  asio::steady_timer t(co_await asio::this_coro::executor, sure);
  co_await t.async_wait(asio::use_awaitable);
}

bool reddedildi(const ortak::Hata& h) { return h.mesaj.find("QUIC hata kodu 0x2") != std::string::npos; }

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
  do {
    auto b = co_await uc->baglan(host);
    if (!b) {
      ++d->reddedilen;
      continue;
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
  } while (ayar.yeniden && !d->durdu);
}

// One half-open attempt: the client's own handshake gives up after a while, silently.
awaitable<void> yarim_acik_deneme(tasima::UcNoktaPtr uc, asio::ip::udp::endpoint host,
                                  std::shared_ptr<Saldirgan::Durum> d) {
  ++d->deneme;
  auto b = co_await uc->baglan(host);
  if (b) {
    ++d->baglanan;  // only if the answers got through after all
  } else if (reddedildi(b.error())) {
    ++d->reddedilen;
  }
}

awaitable<void> yarim_acik(tasima::UcNoktaPtr uc, asio::ip::udp::endpoint host, SaldiriAyari ayar,
                           std::shared_ptr<Saldirgan::Durum> d) {
  auto ex = co_await asio::this_coro::executor;
  if (ayar.yenileme.count() > 0) {
    while (!d->durdu) {
      for (std::size_t i = 0; i < ayar.baglanti; ++i) {
        asio::co_spawn(ex, yarim_acik_deneme(uc, host, d), asio::detached);
      }
      // In short steps, so that kapat() is not kept waiting.
      for (auto kalan = ayar.yenileme; kalan.count() > 0 && !d->durdu; kalan -= ADIM) {
        co_await uyu(std::min(kalan, ADIM));
      }
    }
    co_return;
  }
  // At most `baglanti` attempts that the host has not answered yet; one it never answers is
  // forgotten after a while.
  std::size_t cevaplanan = 0;
  while (!d->durdu) {
    while (d->deneme - cevaplanan < ayar.baglanti)
      asio::co_spawn(ex, yarim_acik_deneme(uc, host, d), asio::detached);
    bool geldi = co_await d->yanit_geldi.bekle(std::chrono::milliseconds{500});
    cevaplanan = geldi ? std::min(d->yanit.load(), d->deneme.load()) : d->deneme.load();
  }
}

}  // namespace

Saldirgan::Saldirgan(asio::any_io_executor yurutucu, SaldiriAyari ayar, tasima::UcNoktaPtr uc,
                     std::shared_ptr<Durum> d)
    : yurutucu_(std::move(yurutucu)), ayar_(ayar), uc_(std::move(uc)), durum_(std::move(d)) {
  if (!ayar_.yarim_acik) durum_->veri.assign(ayar_.akis_boyu, 0x41);
}

ortak::Sonuc<Saldirgan> Saldirgan::kur(asio::any_io_executor yurutucu, SaldiriAyari ayar) {
  auto d = std::make_shared<Durum>();
  auto t = tasima::tasima_ayari();
  t->gonderme_penceresi = 256 * 1024;
  tasima::test::TestEsiAyari esi_ayari{.tasima = t, .yerel = {ayar.adres, 0}};
  if (ayar.yarim_acik) {
    // An attempt gives up when its next one is due (or after a second), without a word to the host.
    t->bosta_kalma = ayar.yenileme.count() > 0 ? ayar.yenileme : std::chrono::milliseconds{1000};
    auto denetim = std::make_shared<tasima::test::BozanSoket::Denetim>();
    denetim->suzgec = [w = std::weak_ptr<Durum>(d)](tasima::test::Yon yon, std::span<const std::uint8_t> p) {
      if (yon == tasima::test::Yon::Giden) return true;
      // A QUIC v1 long header of type Retry passes; everything else is counted and dropped.
      if (!p.empty() && (p[0] & 0xf0) == 0xf0) return true;
      if (auto d = w.lock()) {
        ++d->yanit;
        d->yanit_geldi.bildir();
      }
      return false;
    };
    esi_ayari.sarici = tasima::test::bozan({}, {}, 1, denetim);
  }
  auto esi = tasima::test::TestEsi::kur(yurutucu, esi_ayari);
  if (!esi) return ortak::hata(esi.error());
  return Saldirgan(std::move(yurutucu), ayar, std::move(esi->uc_nokta), std::move(d));
}

void Saldirgan::baslat(asio::ip::udp::endpoint host) {
  if (ayar_.yarim_acik) {
    asio::co_spawn(yurutucu_, yarim_acik(uc_, host, ayar_, durum_), asio::detached);
    return;
  }
  for (std::size_t i = 0; i < ayar_.baglanti; ++i) {
    asio::co_spawn(yurutucu_, baglanti(uc_, host, ayar_, durum_), asio::detached);
  }
}

void Saldirgan::kapat() {
  durum_->durdu = true;
  durum_->yanit_geldi.bildir();
  uc_->kapat(0, "");
}

}  // namespace ekran::test
