/*
 * Holds the public endpoint handle and the factories that make one. QuicUcNokta wraps a shared
 * UcNoktaIc and runs every operation on that object's strand. Accept and connect run there as
 * coroutines, and their BaglantiIc results are wrapped in a QuicBaglanti that keeps the handle.
 * Close and the destructor post UcNoktaIc::kapat. uc_nokta_kur checks its inputs, builds the inner
 * endpoint and starts its receive loop; udp_uc_noktasi first opens a UDP socket.
 */
#include "ekran/tasima/uc_nokta.hpp"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/tasima/quic_baglanti.hpp"
#include "ekran/tasima/uc_nokta_ic.hpp"
#include "ekran/tasima/udp_soketi.hpp"

namespace ekran::tasima {

namespace {

// The endpoint handle. Connection handles keep it too; after the last one is dropped the endpoint
// closes with code 0.
class QuicUcNokta final : public UcNokta, public std::enable_shared_from_this<QuicUcNokta> {
 public:
  explicit QuicUcNokta(std::shared_ptr<UcNoktaIc> ic) : ic_(std::move(ic)) {}
  ~QuicUcNokta() override;
  awaitable<BaglantiPtr> kabul() override;
  awaitable<ortak::Sonuc<BaglantiPtr>> baglan(asio::ip::udp::endpoint adres) override;
  void kapat(std::uint64_t kod, std::string_view neden) override;
  asio::ip::udp::endpoint yerel_adres() const override { return ic_->yerel; }

 private:
  std::shared_ptr<UcNoktaIc> ic_;
};

QuicUcNokta::~QuicUcNokta() {
  // Posted rather than run inline because the destructor may run off the strand; the lambda's copy
  // of ic keeps the inner endpoint alive until kapat has run.
  asio::post(ic_->serit(), [ic = ic_] { ic->kapat(0, ""); });
}

awaitable<BaglantiPtr> QuicUcNokta::kabul() {
  // Spawned on the strand and awaited, so the inner state is touched only there even when the
  // caller runs elsewhere.
  auto b = co_await asio::co_spawn(ic_->serit(), UcNoktaIc::kabul(ic_), asio::use_awaitable);
  // Null once the endpoint has closed.
  if (!b) co_return nullptr;
  // The connection holds this handle, which keeps the endpoint open while any connection lives.
  co_return std::make_shared<QuicBaglanti>(std::move(b), shared_from_this());
}

awaitable<ortak::Sonuc<BaglantiPtr>> QuicUcNokta::baglan(asio::ip::udp::endpoint adres) {
  auto b = co_await asio::co_spawn(ic_->serit(), UcNoktaIc::baglan(ic_, adres), asio::use_awaitable);
  if (!b) co_return ortak::hata(b.error());
  co_return std::make_shared<QuicBaglanti>(std::move(*b), shared_from_this());
}

void QuicUcNokta::kapat(std::uint64_t kod, std::string_view neden) {
  // `neden` is copied into a string because the view may not outlive the posted call.
  asio::post(ic_->serit(), [ic = ic_, kod, neden = std::string(neden)] { ic->kapat(kod, neden); });
}

}  // namespace

ortak::Sonuc<UcNoktaPtr> uc_nokta_kur(asio::any_io_executor yurutucu, std::unique_ptr<DatagramSoketi> soket,
                                      UcNoktaAyari ayar) {
  if (!ayar.sunucu && !ayar.istemci) return ortak::hata("uç nokta kurulamadı: TLS ayarı yok");
  if (!soket) return ortak::hata("uç nokta kurulamadı: soket yok");
  auto ic = std::make_shared<UcNoktaIc>(std::move(yurutucu), std::move(soket), std::move(ayar));
  // The receive loop starts before any handle exists and holds the inner endpoint itself.
  ic->baslat();
  return std::make_shared<QuicUcNokta>(std::move(ic));
}

ortak::Sonuc<UcNoktaPtr> udp_uc_noktasi(asio::any_io_executor yurutucu, asio::ip::udp::endpoint yerel,
                                        UcNoktaAyari ayar) {
  auto soket = udp_soketi_ac(yurutucu, yerel);
  if (!soket) return ortak::hata(soket.error());
  return uc_nokta_kur(std::move(yurutucu), std::move(*soket), std::move(ayar));
}

}  // namespace ekran::tasima
