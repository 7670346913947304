#pragma once
// The connection handle the session layer holds; it forwards every operation to the connection's
// strand.
#include <memory>

#include "ekran/tasima/baglanti.hpp"
#include "ekran/tasima/baglanti_ic.hpp"

namespace ekran::tasima {

// Cheap to share. It keeps its endpoint alive; dropping the last handle (and every stream of it)
// closes the connection with code 0.
class QuicBaglanti final : public Baglanti, public std::enable_shared_from_this<QuicBaglanti> {
 public:
  QuicBaglanti(std::shared_ptr<BaglantiIc> ic, std::shared_ptr<UcNokta> uc) : ic_(std::move(ic)), uc_(std::move(uc)) {}
  ~QuicBaglanti() override;
  awaitable<ortak::Sonuc<CiftYonluAkis>> cift_yonlu_ac() override;
  awaitable<ortak::Sonuc<CiftYonluAkis>> cift_yonlu_kabul() override;
  awaitable<ortak::Sonuc<std::unique_ptr<GonderAkisi>>> tek_yonlu_ac() override;
  awaitable<ortak::Sonuc<std::unique_ptr<AlAkisi>>> tek_yonlu_kabul() override;
  void kapat(std::uint64_t kod, std::string_view neden) override;
  awaitable<KapanisBilgisi> kapanis() override;
  asio::ip::udp::endpoint uzak_adres() const override { return ic_->uzak; }
  std::array<std::uint8_t, 32> kanal_bagi() const override { return ic_->kanal_bagi; }
  std::uint32_t rtt_ms() const override { return ic_->rtt_ms.load(std::memory_order_relaxed); }
  void korunsun() override;
  void kabul_edildi() override;

  const std::shared_ptr<BaglantiIc>& ic() const { return ic_; }
  const asio::any_io_executor& serit() const { return ic_->serit; }

 private:
  std::shared_ptr<BaglantiIc> ic_;
  std::shared_ptr<UcNokta> uc_;
};

}  // namespace ekran::tasima
