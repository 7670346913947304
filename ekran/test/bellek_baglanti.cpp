/*
 * Implements the in-memory connection pair and endpoint. Both ends of a pair hold one shared Hat
 * indexed by side, 0 for the client and 1 for the server: opening a stream builds fresh pipes,
 * queues the peer's halves on the other side's accept queue and wakes that side's waiters. Waiters
 * register an Isaret under the lock after finding nothing to do, and each change swaps out and
 * signals that side's list, so waiters recheck state. Closing marks the line closed once, records
 * close info for both sides, resets every live pipe and wakes both sides.
 */
#include "ekran/test/bellek_baglanti.hpp"

#include <random>
#include <vector>

#include <fmt/format.h>

#include "ekran/test/bellek_akis.hpp"
#include "ortak/isaret.hpp"

namespace ekran::test {

namespace {

using tasima::awaitable;

// What both ends share.
struct Hat {
  // Guards every field of the line.
  std::mutex kilit;
  bool kapali = false;
  tasima::KapanisBilgisi kapanis[2];
  std::deque<tasima::CiftYonluAkis> cift_yonlu[2];  // waiting to be accepted by end i
  std::deque<std::unique_ptr<tasima::AlAkisi>> tek_yonlu[2];
  std::vector<std::shared_ptr<ortak::Isaret>> bekleyenler[2];  // woken by the next change seen by end i
  // Weak so a close reaches the pipes still alive without keeping dropped streams alive.
  std::vector<std::weak_ptr<BellekBoru>> borular;
  // The client's bidirectional ids run 0, 4, 8 and the server's unidirectional ids 3, 7, 11.
  std::int64_t sonraki_kimlik[2][2] = {{0, 2}, {1, 3}};  // [end][bidi, uni]: client 0,2; server 1,3; step 4
  std::array<std::uint8_t, 32> bag{};

  // Under the lock, after finding nothing to do: a signal the next change of end `taraf` gives.
  std::shared_ptr<ortak::Isaret> kaydol(int taraf) {
    // Registering under the same lock that uyandir swaps under means a change made right after the
    // check still signals this waiter.
    auto i = std::make_shared<ortak::Isaret>();
    bekleyenler[taraf].push_back(i);
    return i;
  }
  // Without the lock.
  void uyandir(int taraf) {
    std::vector<std::shared_ptr<ortak::Isaret>> v;
    {
      std::lock_guard k(kilit);
      v.swap(bekleyenler[taraf]);
    }
    // Signals outside the lock.
    for (auto& i : v) i->bildir();
  }
};

class BellekBaglanti final : public tasima::Baglanti {
 public:
  BellekBaglanti(std::shared_ptr<Hat> hat, int taraf, asio::any_io_executor ex, asio::ip::udp::endpoint uzak)
      : hat_(std::move(hat)), taraf_(taraf), ex_(std::move(ex)), uzak_(uzak) {}

  awaitable<ortak::Sonuc<tasima::CiftYonluAkis>> cift_yonlu_ac() override {
    tasima::CiftYonluAkis bizim;
    {
      std::lock_guard k(hat_->kilit);
      if (hat_->kapali) co_return kapali_hatasi();
      // Both pipes of one bidirectional stream carry the same id.
      auto kimlik = yeni_kimlik(0);
      auto giden = bellek_akis(ex_, SIZE_MAX, kimlik);
      auto gelen = bellek_akis(ex_, SIZE_MAX, kimlik);
      hat_->borular.push_back(giden.boru);
      hat_->borular.push_back(gelen.boru);
      // The peer writes into `gelen` and reads from `giden`, the mirror of this end's halves.
      hat_->cift_yonlu[1 - taraf_].push_back({std::move(gelen.gonder), std::move(giden.al)});
      bizim = {std::move(giden.gonder), std::move(gelen.al)};
    }
    hat_->uyandir(1 - taraf_);
    co_return bizim;
  }

  awaitable<ortak::Sonuc<tasima::CiftYonluAkis>> cift_yonlu_kabul() override {
    return siradakini_al(hat_->cift_yonlu[taraf_]);
  }

  awaitable<ortak::Sonuc<std::unique_ptr<tasima::GonderAkisi>>> tek_yonlu_ac() override {
    std::unique_ptr<tasima::GonderAkisi> gonder;
    {
      std::lock_guard k(hat_->kilit);
      if (hat_->kapali) co_return kapali_hatasi();
      auto akis = bellek_akis(ex_, SIZE_MAX, yeni_kimlik(1));
      hat_->borular.push_back(akis.boru);
      hat_->tek_yonlu[1 - taraf_].push_back(std::move(akis.al));
      gonder = std::move(akis.gonder);
    }
    hat_->uyandir(1 - taraf_);
    co_return gonder;
  }

  awaitable<ortak::Sonuc<std::unique_ptr<tasima::AlAkisi>>> tek_yonlu_kabul() override {
    return siradakini_al(hat_->tek_yonlu[taraf_]);
  }

  // Memory pipes have no receive window and no endpoint that drops connections.
  void korunsun() override {}
  void kabul_edildi() override {}

  void kapat(std::uint64_t kod, std::string_view neden) override {
    std::vector<std::shared_ptr<BellekBoru>> borular;
    {
      std::lock_guard k(hat_->kilit);
      if (hat_->kapali) return;
      hat_->kapali = true;
      // Both sides' records are written at once: the same code and reason, uygulama true, uzaktan
      // true only for the peer.
      hat_->kapanis[taraf_] = {kod, std::string(neden), true, false};
      hat_->kapanis[1 - taraf_] = {kod, std::string(neden), true, true};
      for (auto& w : hat_->borular)
        if (auto b = w.lock()) borular.push_back(std::move(b));
    }
    // Resetting with the close code makes pending and later reads on every stream fail.
    for (auto& b : borular) b->sifirla(kod);
    hat_->uyandir(0);
    hat_->uyandir(1);
  }

  awaitable<tasima::KapanisBilgisi> kapanis() override {
    for (;;) {
      std::shared_ptr<ortak::Isaret> isaret;
      {
        std::lock_guard k(hat_->kilit);
        if (hat_->kapali) co_return hat_->kapanis[taraf_];
        isaret = hat_->kaydol(taraf_);
      }
      co_await isaret->bekle();
    }
  }

  asio::ip::udp::endpoint uzak_adres() const override { return uzak_; }
  std::array<std::uint8_t, 32> kanal_bagi() const override { return hat_->bag; }
  // A fixed value.
  std::uint32_t rtt_ms() const override { return 1; }

 private:
  // The first stream of this end's accept queue `kuyruk` (guarded by the line's lock), waiting
  // until one comes or the line closes.
  template <class T>
  awaitable<ortak::Sonuc<T>> siradakini_al(std::deque<T>& kuyruk) {
    for (;;) {
      std::shared_ptr<ortak::Isaret> isaret;
      {
        std::lock_guard k(hat_->kilit);
        if (!kuyruk.empty()) {
          auto a = std::move(kuyruk.front());
          kuyruk.pop_front();
          // Queued streams are handed out even after the line closed, before the close error.
          co_return a;
        }
        if (hat_->kapali) co_return kapali_hatasi();
        isaret = hat_->kaydol(taraf_);
      }
      co_await isaret->bekle();
    }
  }
  // Steps by 4 so each end's ids of one kind stay apart from the other kinds.
  std::int64_t yeni_kimlik(int tek_yonlu) {
    auto& s = hat_->sonraki_kimlik[taraf_][tek_yonlu];
    auto k = s;
    s += 4;
    return k;
  }
  std::unexpected<ortak::Hata> kapali_hatasi() const {
    auto& k = hat_->kapanis[taraf_];
    // The error carries this side's close code and reason.
    return ortak::hata(fmt::format("bağlantı kapandı (kod {}): {}", k.kod, k.neden));
  }

  std::shared_ptr<Hat> hat_;
  int taraf_;
  asio::any_io_executor ex_;
  asio::ip::udp::endpoint uzak_;
};

}  // namespace

BellekCift bellek_baglanti(asio::any_io_executor ex, asio::ip::udp::endpoint istemci_adresi,
                           asio::ip::udp::endpoint sunucu_adresi) {
  auto hat = std::make_shared<Hat>();
  std::random_device r;
  // Each byte comes from random_device, so separate pairs get different bindings while both ends
  // share this one.
  for (auto& b : hat->bag) b = static_cast<std::uint8_t>(r());
  return {std::make_shared<BellekBaglanti>(hat, 0, ex, sunucu_adresi),
          std::make_shared<BellekBaglanti>(hat, 1, ex, istemci_adresi)};
}

struct BellekUcNokta::Durum {
  std::mutex kilit;
  asio::any_io_executor ex;
  std::deque<tasima::BaglantiPtr> bekleyen;
  std::vector<std::weak_ptr<tasima::Baglanti>> hepsi;
  bool kapali = false;
  ortak::Isaret isaret;
  std::uint16_t sonraki_port = 50000;
};

BellekUcNokta::BellekUcNokta(asio::any_io_executor ex) : d_(std::make_shared<Durum>()) { d_->ex = std::move(ex); }

// Destruction closes every live connection with code 0 and an empty reason.
BellekUcNokta::~BellekUcNokta() { kapat(0, ""); }

awaitable<tasima::BaglantiPtr> BellekUcNokta::kabul() {
  // The local copy of `d_` keeps the state alive across the suspension.
  auto d = d_;
  for (;;) {
    {
      std::lock_guard k(d->kilit);
      if (!d->bekleyen.empty()) {
        auto b = std::move(d->bekleyen.front());
        d->bekleyen.pop_front();
        co_return b;
      }
      // Queued server ends are still handed out after a close; only an empty queue yields nullptr.
      if (d->kapali) co_return nullptr;
    }
    co_await d->isaret.bekle();
  }
}

// The target address is not used; the client end's remote address is the default server address.
awaitable<ortak::Sonuc<tasima::BaglantiPtr>> BellekUcNokta::baglan(asio::ip::udp::endpoint) {
  BellekCift cift;
  {
    std::lock_guard k(d_->kilit);
    if (d_->kapali) co_return ortak::hata("uç nokta kapalı");
    cift = bellek_baglanti(d_->ex, {asio::ip::make_address("127.0.0.1"), d_->sonraki_port++});
    d_->bekleyen.push_back(cift.sunucu);
    // Weak, so kapat reaches only connections still held elsewhere.
    d_->hepsi.push_back(cift.sunucu);
  }
  d_->isaret.bildir();
  co_return cift.istemci;
}

void BellekUcNokta::kapat(std::uint64_t kod, std::string_view neden) {
  std::vector<tasima::BaglantiPtr> baglantilar;
  {
    std::lock_guard k(d_->kilit);
    if (d_->kapali) return;
    d_->kapali = true;
    for (auto& w : d_->hepsi)
      if (auto b = w.lock()) baglantilar.push_back(std::move(b));
  }
  // Connections are closed outside the endpoint's lock, since each close takes its line's own
  // lock.
  for (auto& b : baglantilar) b->kapat(kod, neden);
  d_->isaret.bildir();
}

// A fixed address that matches bellek_baglanti's default server address.
asio::ip::udp::endpoint BellekUcNokta::yerel_adres() const { return {asio::ip::make_address("127.0.0.1"), 7180}; }

}  // namespace ekran::test
