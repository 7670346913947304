/*
 * The test fills a SahteCogaltmaDurumu and the screen list of SahteYakalamaSistemi. Every
 * duplicator that cogalt returns holds the same state through a shared_ptr, so frames queued after
 * opening reach it. The release count and wait times also stay readable after the duplicator is
 * destroyed, and a reopened duplicator continues the same queue.
 */
#pragma once
// A scripted display system for the capture logic: each acquire hands out the next prepared answer.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ekran-win/cogaltma.hpp"

namespace ekranwin::test {

struct SahteCogaltmaDurumu {
  std::deque<ortak::Sonuc<std::optional<CogaltmaKaresi>>> kareler;  // empty: time-out
  std::vector<std::uint8_t> sekil;
  ImlecSekliBilgisi sekil_bilgisi;
  bool sekil_hatasi = false;
  // Incremented by every kare_birak; tests compare it with the frames handed out.
  int birakma = 0;
  // The bekleme_ms of each kare_al, in call order.
  std::vector<std::uint32_t> beklemeler;
  std::function<void()> alirken;  // called as each acquire starts
};

class SahteCogaltici final : public Cogaltici {
 public:
  explicit SahteCogaltici(std::shared_ptr<SahteCogaltmaDurumu> d) : d_(std::move(d)) {}
  ortak::Sonuc<std::optional<CogaltmaKaresi>> kare_al(std::uint32_t bekleme_ms) override;
  ortak::Sonuc<ImlecSekliBilgisi> imlec_sekli(std::span<std::uint8_t> tampon) override;
  void kare_birak() override { ++d_->birakma; }

 private:
  std::shared_ptr<SahteCogaltmaDurumu> d_;
};

class SahteYakalamaSistemi final : public YakalamaSistemi {
 public:
  std::vector<EkranBilgisi> liste;
  std::shared_ptr<SahteCogaltmaDurumu> durum = std::make_shared<SahteCogaltmaDurumu>();
  std::optional<std::string> cogaltma_hatasi;
  std::optional<std::string> listeleme_hatasi;
  std::vector<std::string> acilanlar;

  ortak::Sonuc<std::vector<EkranBilgisi>> ekranlar() override;
  ortak::Sonuc<std::unique_ptr<Cogaltici>> cogalt(const EkranBilgisi& ekran) override;
};

}  // namespace ekranwin::test
