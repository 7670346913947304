// The presence watch with a probe the test answers one call at a time.
#include "app/host/kablo_izle.hpp"

#include <atomic>
#include <optional>
#include <stdexcept>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "ortak/kanal.hpp"
#include "ortak/test/bekle.hpp"

using namespace app;
using ekran::IpadKablo;
using ortak::test::bekle;
using namespace std::chrono_literals;

namespace {

// One probe's outcome: a pair, or none for a probe that does not complete.
using Yoklama = std::optional<IpadKablo>;

class KabloIzle : public testing::Test {
 protected:
  KabloIzle() {
    auto [g, a] = ortak::kanal<Yoklama>(std::nullopt);
    gonderici.emplace(std::move(g));
    auto alici = std::make_shared<ortak::Alici<Yoklama>>(std::move(a));
    ayar.yokla = [alici, c = cagri] {
      ++*c;
      auto y = alici->al_bekle();
      if (!y || !*y) throw std::runtime_error("yoklama bitmedi");
      return **y;
    };
    ayar.aralik = 1ms;
    ayar.kayit = &kayit;
    ayar.durdurma = durdurma;
    asio::co_spawn(havuz, kablo_izle([b = bildirim] { ++*b; }, ayar), asio::detached);
  }
  ~KabloIzle() override {
    durdurma->durdur();
    gonderici.reset();  // a probe waiting for its answer fails, and the watch ends
    havuz.join();
  }

  // Answers the waiting probe and waits until the watch has taken it and started the next one.
  void yanitla(Yoklama y) {
    // A probe must be waiting first, or the answer would be taken before `n` is read.
    ASSERT_TRUE(bekle([&] { return *cagri >= 1; }));
    int n = *cagri;
    gonderici->gonder_dene(y);
    ASSERT_TRUE(bekle([&] { return *cagri == n + 1; }));
  }

  ortak::Kilitli<IpadKablo> kayit;
  std::shared_ptr<std::atomic<int>> cagri = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> bildirim = std::make_shared<std::atomic<int>>(0);
  std::optional<ortak::Gonderici<Yoklama>> gonderici;
  ortak::DurdurmaPtr durdurma = ortak::Durdurma::yeni();
  KabloIzlemeAyari ayar;
  asio::thread_pool havuz{2};
};

struct Adim {
  Yoklama yoklama;
  IpadKablo kayit;  // the record afterwards
  int bildirim;     // notifications so far
};

}  // namespace

TEST(KabloIzleKaydi, IlkYoklamadanOnceTakiliDegilAppleVar) {
  EXPECT_EQ(ipad_kablo().kopya(), (IpadKablo{false, true}));
}

TEST_F(KabloIzle, HerDegisimdeTekBildirimBitmeyenYoklamaDegistirmez) {
  ASSERT_TRUE(bekle([&] { return *cagri == 1; }));  // the first probe starts at once
  const Adim adimlar[] = {
      {IpadKablo{false, true}, {false, true}, 0},  // the initial value again: nothing to tell
      {IpadKablo{true, true}, {true, true}, 1},
      {IpadKablo{true, true}, {true, true}, 1},
      {std::nullopt, {true, true}, 1},             // did not complete: unchanged, silent
      {IpadKablo{false, false}, {false, false}, 2},  // both changed: one notification
      {IpadKablo{false, true}, {false, true}, 3},
  };
  for (const auto& a : adimlar) {
    yanitla(a.yoklama);
    EXPECT_EQ(kayit.kopya(), a.kayit);
    EXPECT_EQ(*bildirim, a.bildirim);
  }
}

TEST_F(KabloIzle, IlkYoklamaBaskaSonucVerirseBildirir) {
  yanitla(IpadKablo{false, false});
  EXPECT_EQ(kayit.kopya(), (IpadKablo{false, false}));
  EXPECT_EQ(*bildirim, 1);
}
