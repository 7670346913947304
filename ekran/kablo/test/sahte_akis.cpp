/*
 * Implements the scripted reader and the recording writer over state the test shares through
 * shared_ptr, each guarded by its own mutex and condition variable. Every change notifies that
 * condition variable, so a test can wait for reads, held writes or new pieces, at most SINIR each.
 * cerceve builds a frame in the four-byte header form that CerceveGozu parses.
 */
#include "ekran/kablo/test/sahte_akis.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ekran::kablo::test {

namespace {

constexpr auto SINIR = std::chrono::seconds(10);

class SenaryoOkuyucu final : public BaytOkuyucu {
 public:
  explicit SenaryoOkuyucu(std::shared_ptr<OkumaSenaryosu> s) : s_(std::move(s)) {}

  AkisSonucu<std::size_t> oku(std::span<std::uint8_t> tampon) override {
    std::unique_lock k(s_->kilit);
    // Counted and announced before waiting, so okumalari_bekle also sees a read that is still
    // blocked.
    ++s_->okuma_sayisi;
    s_->degisti.notify_all();
    s_->degisti.wait(k, [&] { return s_->durduruldu || !s_->parcalar.empty() || s_->son; });
    // No pieces after the wait means a stop or son, and both read as end of stream; since son
    // starts true, an empty script ends on the first read.
    if (s_->parcalar.empty()) return 0;
    auto& p = s_->parcalar.front();
    if (auto* e = std::get_if<std::error_code>(&p)) {
      auto hata = *e;
      s_->parcalar.pop_front();
      return std::unexpected(hata);
    }
    auto& baytlar = std::get<0>(p);
    // A piece larger than the room is handed out over several reads: 10 bytes into room for 4
    // gives 4, and 6 stay at the front.
    auto n = std::min(baytlar.size(), tampon.size());
    std::memcpy(tampon.data(), baytlar.data(), n);
    baytlar.erase(baytlar.begin(), baytlar.begin() + static_cast<std::ptrdiff_t>(n));
    if (baytlar.empty()) s_->parcalar.pop_front();
    return n;
  }

  std::function<void()> durdurucu() override {
    // Holds only a weak_ptr, so the stopper does not keep the scenario alive; clearing the pieces
    // makes any blocked or later read return 0.
    return [w = std::weak_ptr<OkumaSenaryosu>(s_)] {
      if (auto s = w.lock()) {
        std::lock_guard k(s->kilit);
        s->durduruldu = true;
        s->parcalar.clear();
        s->degisti.notify_all();
      }
    };
  }

 private:
  std::shared_ptr<OkumaSenaryosu> s_;
};

class KayitliYazici final : public BaytYazici {
 public:
  explicit KayitliYazici(std::shared_ptr<YazmaKaydi> k) : k_(std::move(k)) {}

  AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) override {
    std::unique_lock k(k_->kilit);
    k_->iceride = true;
    k_->degisti.notify_all();
    k_->degisti.wait(k, [&] { return !k_->tut; });
    k_->iceride = false;
    // Failed calls are not recorded, so once yazimlar reaches hata_yazimi every later call fails
    // too: with 2, calls 0 and 1 succeed and all after them fail.
    if (k_->hata_yazimi && k_->yazimlar.size() >= *k_->hata_yazimi) {
      return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    }
    auto n = std::min(veri.size(), k_->en_cok.value_or(veri.size()));
    k_->yazimlar.emplace_back(veri.begin(), veri.begin() + static_cast<std::ptrdiff_t>(n));
    k_->degisti.notify_all();
    return n;
  }

  AkisSonucu<> bosalt() override {
    std::lock_guard k(k_->kilit);
    ++k_->bosaltmalar;
    k_->degisti.notify_all();
    return {};
  }

 private:
  std::shared_ptr<YazmaKaydi> k_;
};

}  // namespace

void OkumaSenaryosu::ekle(Parca p) {
  std::lock_guard k(kilit);
  parcalar.push_back(std::move(p));
  degisti.notify_all();
}

bool OkumaSenaryosu::okumalari_bekle(std::size_t n) {
  std::unique_lock k(kilit);
  return degisti.wait_for(k, SINIR, [&] { return okuma_sayisi >= n; });
}

std::size_t OkumaSenaryosu::okumalar() {
  std::lock_guard k(kilit);
  return okuma_sayisi;
}

std::unique_ptr<BaytOkuyucu> senaryo_okuyucu(std::shared_ptr<OkumaSenaryosu> s) {
  return std::make_unique<SenaryoOkuyucu>(std::move(s));
}

std::vector<std::uint8_t> YazmaKaydi::hepsi() {
  std::lock_guard k(kilit);
  std::vector<std::uint8_t> v;
  for (auto& y : yazimlar) v.insert(v.end(), y.begin(), y.end());
  return v;
}

void YazmaKaydi::birak() {
  std::lock_guard k(kilit);
  tut = false;
  degisti.notify_all();
}

bool YazmaKaydi::iceride_bekle() {
  std::unique_lock k(kilit);
  return degisti.wait_for(k, SINIR, [&] { return iceride; });
}

std::unique_ptr<BaytYazici> kayitli_yazici(std::shared_ptr<YazmaKaydi> k) {
  return std::make_unique<KayitliYazici>(std::move(k));
}

std::vector<std::uint8_t> cerceve(std::span<const std::uint8_t> yuk) {
  std::vector<std::uint8_t> v(4 + yuk.size());
  v[0] = 0xDE;
  v[1] = 0x5D;
  v[2] = static_cast<std::uint8_t>(yuk.size() >> 8);
  v[3] = static_cast<std::uint8_t>(yuk.size());
  std::copy(yuk.begin(), yuk.end(), v.begin() + 4);
  return v;
}

}  // namespace ekran::kablo::test
