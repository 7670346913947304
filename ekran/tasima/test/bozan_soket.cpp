/*
 * Wraps a DatagramSoketi and changes traffic in both directions from seeded random draws. Sent
 * datagrams may be lost, cut, bit-flipped, duplicated, or delayed with jitter. Received ones may
 * get the same changes, and copies of earlier datagrams may be replayed. A shared Denetim counts
 * outgoing traffic and can filter datagrams or go dark. Received datagrams pass through the ready
 * queue `hazir`. `al` drains it first; otherwise it takes a batch from the wrapped socket, changes
 * it into the queue, and loops. The second half, `bellek_cifti`, makes two in-memory sockets
 * joined by a pair of channels.
 */
#include "ekran/tasima/test/bozan_soket.hpp"

#include <deque>

#include <asio/experimental/as_tuple.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace ekran::tasima::test {

namespace {

using Datagram = std::vector<std::uint8_t>;
// Size of the ring of received datagrams that replays draw from.
constexpr std::size_t GECMIS = 64;
constexpr std::size_t ALMA_YERI = 16;  // datagrams taken from the wrapped socket per receive

// A received datagram into its slot, cut to the slot's room.
void yerlestir(AlinanDatagram& y, const Datagram& d, const asio::ip::udp::endpoint& kaynak) {
  // A datagram longer than its slot is cut silently to the slot's size.
  auto k = std::min(d.size(), y.tampon.size());
  std::copy_n(d.begin(), k, y.tampon.begin());
  y.uzunluk = k;
  y.kaynak = kaynak;
}

}  // namespace

// Shared, so delayed sends still in flight keep this state after the BozanSoket is gone.
struct BozanSoket::Ic {
  asio::any_io_executor serit;
  std::unique_ptr<DatagramSoketi> soket;
  Bozma giden, gelen;
  std::mt19937_64 rastgele;
  bool kapali = false;
  std::deque<std::pair<Datagram, asio::ip::udp::endpoint>> hazir;
  std::vector<Datagram> gecmis;
  std::size_t gecmis_sirasi = 0;
  std::vector<std::uint8_t> tampon;
  // Each slot views its own `en_buyuk_yuk()`-sized part of `tampon`, so `tampon` must not be
  // resized afterwards.
  std::vector<AlinanDatagram> yerler;

  // A probability of 0 or below draws nothing, so switched-off changes use no random numbers. This
  // keeps the remaining sequence the same.
  bool olasi(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rastgele) < p; }
  // The range includes both ends: 0 to `ust`.
  std::size_t sayi(std::size_t ust) { return std::uniform_int_distribution<std::size_t>(0, ust)(rastgele); }

  // The random faults both directions share; may empty or change `d`. Returns the copies to deliver.
  int boz(const Bozma& b, Datagram& d) {
    // Loss is checked first and ends the datagram with no copies.
    if (olasi(b.kayip)) return 0;
    // Cuts to 0 to size-1 bytes, so at least one byte goes. Example: 100 bytes become 0 to 99.
    if (!d.empty() && olasi(b.kesme)) d.resize(sayi(d.size() - 1));
    // XOR with 1 to 255, which is never 0, so the chosen byte always changes.
    if (!d.empty() && olasi(b.bozma)) d[sayi(d.size() - 1)] ^= static_cast<std::uint8_t>(1 + sayi(254));
    // A duplicate carries the same changed bytes as the first copy.
    return olasi(b.cogaltma) ? 2 : 1;
  }

  static asio::awaitable<void> gecikmeli(std::shared_ptr<Ic> ic, asio::ip::udp::endpoint hedef, Datagram d,
                                         std::chrono::microseconds sure) {
    asio::steady_timer t(co_await asio::this_coro::executor, sure);
    std::error_code ec;
    // The wait's result is ignored; only the closed flag stops the send.
    co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (!ic->kapali) ic->soket->gonder(hedef, d, d.size());
  }
};

BozanSoket::BozanSoket(asio::any_io_executor serit, std::unique_ptr<DatagramSoketi> ic, Bozma giden, Bozma gelen,
                       std::uint64_t tohum, std::shared_ptr<Denetim> denetim)
    : ic_(std::make_shared<Ic>()), denetim_(std::move(denetim)) {
  ic_->serit = std::move(serit);
  ic_->soket = std::move(ic);
  ic_->giden = giden;
  ic_->gelen = gelen;
  ic_->rastgele.seed(tohum);
  auto boy = ic_->soket->en_buyuk_yuk();
  ic_->tampon.resize(ALMA_YERI * boy);
  ic_->yerler.resize(ALMA_YERI);
  for (std::size_t i = 0; i < ALMA_YERI; ++i) ic_->yerler[i].tampon = std::span(ic_->tampon).subspan(i * boy, boy);
}

BozanSoket::~BozanSoket() { kapat(); }

asio::ip::udp::endpoint BozanSoket::yerel_adres() const { return ic_->soket->yerel_adres(); }
std::size_t BozanSoket::en_buyuk_yuk() const { return ic_->soket->en_buyuk_yuk(); }

bool BozanSoket::gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri, std::size_t parca) {
  auto& d = *denetim_;
  // Counting happens for every piece of `parca` bytes, even for pieces that are dropped
  // afterwards.
  for (std::size_t i = 0; i < veri.size(); i += parca) {
    auto p = veri.subspan(i, std::min(parca, veri.size() - i));
    d.giden_bayt += p.size();
    ++d.giden_datagram;
    auto en_buyuk = d.en_buyuk_giden.load();
    // The compare-exchange reloads `en_buyuk` on failure and stops once the stored value is at
    // least this size.
    while (p.size() > en_buyuk && !d.en_buyuk_giden.compare_exchange_weak(en_buyuk, p.size())) {
    }
    // When dark or closed, a piece is counted but not sent.
    if (d.karanlik || ic_->kapali) continue;
    if (d.suzgec && !d.suzgec(Yon::Giden, p)) continue;
    Datagram kopya(p.begin(), p.end());
    int adet = ic_->boz(ic_->giden, kopya);
    for (int k = 0; k < adet; ++k) {
      auto sure = ic_->giden.gecikme;
      if (ic_->giden.sarsinti.count() > 0) {
        // Each copy draws its own jitter, so duplicates may arrive out of order. Example: a 10 ms
        // delay with 5000 µs jitter gives 10.0 to 15.0 ms.
        sure += std::chrono::microseconds(ic_->sayi(static_cast<std::size_t>(ic_->giden.sarsinti.count())));
      }
      if (sure.count() == 0) {
        ic_->soket->gonder(hedef, kopya, kopya.size());  // full: lost, as on a network
      } else {
        // A detached coroutine on the strand sends the copy when the delay ends.
        asio::co_spawn(ic_->serit, Ic::gecikmeli(ic_, hedef, kopya, sure), asio::detached);
      }
    }
  }
  return true;
}

asio::awaitable<ortak::Sonuc<>> BozanSoket::yazilabilir() { co_return ortak::Sonuc<>{}; }

asio::awaitable<ortak::Sonuc<std::size_t>> BozanSoket::al(std::span<AlinanDatagram> yerler) {
  // Local copies keep the state alive across the awaits below.
  auto ic = ic_;
  auto denetim = denetim_;
  for (;;) {
    if (!ic->hazir.empty()) {
      std::size_t n = 0;
      // At most as many as the caller has slots; the rest wait in the queue for the next call.
      for (; n < yerler.size() && !ic->hazir.empty(); ++n) {
        auto& [d, kaynak] = ic->hazir.front();
        yerlestir(yerler[n], d, kaynak);
        // Counts delivered bytes after any cut to the slot size.
        denetim->gelen_bayt += yerler[n].uzunluk;
        ic->hazir.pop_front();
      }
      co_return n;
    }
    // If every datagram of a batch is dropped, the loop waits for another batch rather than
    // returning 0.
    auto n = co_await ic->soket->al(ic->yerler);
    if (!n) co_return ortak::hata(n.error());
    for (std::size_t i = 0; i < *n; ++i) {
      auto& y = ic->yerler[i];
      Datagram d(y.tampon.begin(), y.tampon.begin() + static_cast<std::ptrdiff_t>(y.uzunluk));
      if (denetim->karanlik) continue;
      if (denetim->suzgec && !denetim->suzgec(Yon::Gelen, d)) continue;
      // The first 64 are appended; after that the oldest slot is overwritten in turn.
      if (ic->gecmis.size() < GECMIS) {
        ic->gecmis.push_back(d);
      } else {
        ic->gecmis[ic->gecmis_sirasi++ % GECMIS] = d;
      }
      // The replay is drawn from the ring, possibly the datagram just added. It is queued before
      // the current one and takes the current source.
      if (ic->olasi(ic->gelen.eski_tekrar)) ic->hazir.emplace_back(ic->gecmis[ic->sayi(ic->gecmis.size() - 1)], y.kaynak);
      int adet = ic->boz(ic->gelen, d);
      for (int k = 0; k < adet; ++k) ic->hazir.emplace_back(d, y.kaynak);
    }
  }
}

void BozanSoket::kapat() {
  // Set before closing, so delayed sends still pending are skipped.
  ic_->kapali = true;
  ic_->soket->kapat();
}

SoketSarici bozan(Bozma giden, Bozma gelen, std::uint64_t tohum, std::shared_ptr<BozanSoket::Denetim> denetim) {
  // Every socket this wraps uses the same settings and seed and shares one Denetim.
  return [=](asio::any_io_executor serit, std::unique_ptr<DatagramSoketi> s) -> std::unique_ptr<DatagramSoketi> {
    return std::make_unique<BozanSoket>(std::move(serit), std::move(s), giden, gelen, tohum, denetim);
  };
}

// --- two sockets in memory ---

namespace {

using Kanal = asio::experimental::concurrent_channel<void(std::error_code, Datagram)>;

// Ignores the destination: everything sent goes to the peer's channel, and everything received
// comes from the peer's address.
class BellekSoketi final : public DatagramSoketi {
 public:
  BellekSoketi(asio::ip::udp::endpoint yerel, asio::ip::udp::endpoint karsi, std::shared_ptr<Kanal> gelen,
               std::shared_ptr<Kanal> giden, std::size_t boy)
      : yerel_(yerel), karsi_(karsi), gelen_(std::move(gelen)), giden_(std::move(giden)), boy_(boy) {}
  ~BellekSoketi() override { kapat(); }

  asio::ip::udp::endpoint yerel_adres() const override { return yerel_; }
  std::size_t en_buyuk_yuk() const override { return boy_; }
  std::size_t en_cok_parca() const override { return 1; }

  bool gonder(const asio::ip::udp::endpoint&, std::span<const std::uint8_t> veri, std::size_t parca) override {
    for (std::size_t i = 0; i < veri.size(); i += parca) {
      auto p = veri.subspan(i, std::min(parca, veri.size() - i));
      // `try_send` fails on a full (256) or closed channel; the datagram is then dropped.
      giden_->try_send(std::error_code{}, Datagram(p.begin(), p.end()));
    }
    return true;
  }

  asio::awaitable<ortak::Sonuc<>> yazilabilir() override { co_return ortak::Sonuc<>{}; }

  asio::awaitable<ortak::Sonuc<std::size_t>> al(std::span<AlinanDatagram> yerler) override {
    auto gelen = gelen_;
    // Waits for one datagram; a closed channel makes the receive fail.
    auto [ec, ilk] = co_await gelen->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return ortak::hata("kanal kapandı");
    std::size_t n = 0;
    auto koy = [&](const Datagram& d) { yerlestir(yerler[n++], d, karsi_); };
    koy(ilk);
    bool devam = true;
    while (devam && n < yerler.size()) {
      // `try_receive` returns false when nothing is ready, which ends the batch, as does an error
      // on the channel.
      devam = gelen->try_receive([&](std::error_code e, Datagram d) {
        if (e) {
          devam = false;
        } else {
          koy(d);
        }
      }) && devam;
    }
    co_return n;
  }

  // Only closes this socket's incoming channel, which is also the one the peer sends into.
  void kapat() override { gelen_->close(); }

 private:
  asio::ip::udp::endpoint yerel_, karsi_;
  std::shared_ptr<Kanal> gelen_, giden_;
  std::size_t boy_;
};

}  // namespace

std::pair<std::unique_ptr<DatagramSoketi>, std::unique_ptr<DatagramSoketi>> bellek_cifti(
    asio::any_io_executor a_yurutucu, asio::ip::udp::endpoint a, asio::any_io_executor b_yurutucu,
    asio::ip::udp::endpoint b, std::size_t boy) {
  // Each channel holds up to 256 datagrams and runs on its receiver's executor.
  auto a_gelen = std::make_shared<Kanal>(a_yurutucu, 256);
  auto b_gelen = std::make_shared<Kanal>(b_yurutucu, 256);
  // Crossed over: each socket's incoming channel is the other's outgoing one.
  return {std::make_unique<BellekSoketi>(a, b, a_gelen, b_gelen, boy),
          std::make_unique<BellekSoketi>(b, a, b_gelen, a_gelen, boy)};
}

}  // namespace ekran::tasima::test
