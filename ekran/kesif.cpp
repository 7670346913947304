#include "ekran/kesif.hpp"

#include <array>
#include <mutex>

#include <asio/ip/udp.hpp>
#include <fmt/format.h>

#include "ortak/utf8.hpp"

namespace ekran {

namespace {
constexpr std::string_view SORU = "OMBD?";

std::string hata_satiri(const std::error_code& ec) { return fmt::format("keşif yanıtlanamıyor: {}", ec.message()); }
}  // namespace

std::string kesif_adi(std::string_view ad) {
  std::string temiz;
  temiz.reserve(ad.size());
  for (char c : ad)
    if (c != ';') temiz.push_back(c);
  return std::string(ortak::utf8_kes(temiz, 64));
}

std::string kesif_yaniti(std::uint16_t port, std::string_view ad) {
  return fmt::format("OMBD!{};{};windows", port, kesif_adi(ad));
}

// Shared by the handle and the pending socket operation. The lock serialises every call on the socket:
// the receive/send chain on the executor and `durdur` from any thread. Only one operation is pending at a
// time, so the receive buffer and the sender's address are never in use twice.
struct KesifGorevi::Durum : std::enable_shared_from_this<Durum> {
  explicit Durum(asio::any_io_executor y) : soket(std::move(y)) {}

  std::mutex kilit;
  asio::ip::udp::socket soket;
  bool acik = false;
  std::uint16_t port = 0;
  std::string yanit;
  std::array<char, 64> tampon{};
  asio::ip::udp::endpoint gonderen;
  std::function<void(std::string_view)> gunluk;

  // One line for a datagram that could not be received or answered; nothing once stopped.
  void yaz(const std::error_code& ec) {
    {
      std::lock_guard k(kilit);
      if (!acik) return;
    }
    gunluk(hata_satiri(ec));
  }

  // With `kilit` held.
  void bekle() {
    soket.async_receive_from(asio::buffer(tampon), gonderen,
                             [self = shared_from_this()](std::error_code ec, std::size_t n) { self->alindi(ec, n); });
  }

  void dinle() {
    std::lock_guard k(kilit);
    if (acik) bekle();
  }

  void alindi(std::error_code ec, std::size_t n) {
    if (ec) {
      yaz(ec);
      return dinle();
    }
    std::lock_guard k(kilit);
    if (!acik) return;
    // A datagram longer than the buffer arrives cut to 64 bytes and is ignored like any other non-probe.
    if (std::string_view(tampon.data(), n) != SORU) return bekle();
    soket.async_send_to(asio::buffer(yanit), gonderen, [self = shared_from_this()](std::error_code e, std::size_t) {
      if (e) self->yaz(e);
      self->dinle();
    });
  }

  void kapat() {
    std::lock_guard k(kilit);
    acik = false;
    std::error_code yok;
    soket.close(yok);  // pending operations end with operation_aborted
  }
};

KesifGorevi::KesifGorevi(std::shared_ptr<Durum> durum) : durum_(std::move(durum)) {}
KesifGorevi::~KesifGorevi() { durdur(); }
void KesifGorevi::durdur() { durum_->kapat(); }

bool KesifGorevi::calisiyor() const {
  std::lock_guard k(durum_->kilit);
  return durum_->acik;
}

std::uint16_t KesifGorevi::port() const { return durum_->port; }

std::unique_ptr<KesifGorevi> kesif_gorevi(asio::any_io_executor yurutucu, std::string_view ad, KesifAyari ayar) {
  auto d = std::make_shared<KesifGorevi::Durum>(std::move(yurutucu));
  d->gunluk = ayar.gunluk ? std::move(ayar.gunluk)
                          : [](std::string_view satir) { fmt::print(stderr, "{}\n", satir); };
  d->yanit = kesif_yaniti(ayar.quic_portu, ad);
  asio::ip::udp::endpoint yer(ayar.adres, ayar.port);
  std::error_code ec;
  d->soket.open(yer.protocol(), ec);
  if (!ec) d->soket.bind(yer, ec);
  if (!ec) d->port = d->soket.local_endpoint(ec).port();
  if (ec) {
    std::error_code yok;
    d->soket.close(yok);
    d->gunluk(hata_satiri(ec));
  } else {
    d->acik = true;
    d->dinle();
  }
  return std::unique_ptr<KesifGorevi>(new KesifGorevi(std::move(d)));
}

}  // namespace ekran
