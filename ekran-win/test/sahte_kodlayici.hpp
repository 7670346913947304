#pragma once
// A scripted encoder transform: the test lists its events and outputs and reads what it was given.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ekran-win/kodlayici_aygiti.hpp"

namespace ekranwin::test {

// A transform whose events and outputs are scripted by the test.
struct Senaryo {
  std::deque<ortak::Sonuc<std::optional<AygitOlayi>>> olaylar;
  std::deque<ortak::Sonuc<CiktiSonucu>> ciktilar;
  std::vector<std::pair<KodekOzelligi, std::uint32_t>> ozellikler;
  std::vector<std::int64_t> girdiler;
  std::vector<std::uint8_t> ilk_lumalar;  // the first luma byte of every input picture
  std::optional<std::vector<std::uint8_t>> baslik;
  int baslik_okuma = 0;
  int tur_yenileme = 0;
  bool basladi = false;
  // Non-zero: the encoder runs by itself, answering every input with this many outputs (a key frame
  // when one was forced) and a new input request.
  std::uint32_t her_girdide = 0;
  std::optional<ortak::Hata> girdi_hatasi;
  std::function<void()> girdi_verilirken;  // runs inside each input, as an encoder's own time
  std::optional<ortak::Hata> baslatma_hatasi;  // akisi_baslat refuses with it
};

class SahteAygit final : public KodlayiciAygiti {
 public:
  explicit SahteAygit(std::shared_ptr<Senaryo> s) : s_(std::move(s)) {}
  ortak::Sonuc<std::optional<AygitOlayi>> olay_al() override;
  ortak::Sonuc<void> girdi_ver(const Nv12Doku&, std::int64_t zaman, std::int64_t) override;
  ortak::Sonuc<CiktiSonucu> cikti_al() override;
  ortak::Sonuc<void> cikti_turunu_yenile() override;
  bool ozellik_yaz(KodekOzelligi o, std::uint32_t d) override;
  ortak::Sonuc<void> akisi_baslat() override;
  std::optional<std::vector<std::uint8_t>> sira_basligi() override;

 private:
  std::shared_ptr<Senaryo> s_;
  bool anahtar_ = false;
};

CiktiSonucu ornek(std::vector<std::uint8_t> veri, bool anahtar, std::optional<std::int64_t> zaman = 1230);

// Finds exactly the scripted encoder, under the given name.
KodlayiciBulucu sahte_bulucu(std::shared_ptr<Senaryo> s, std::string ad = "Sahte Kodlayıcı");

}  // namespace ekranwin::test
