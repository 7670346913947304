/*
 * Holds entries in a deque in increasing number order. `gonderilen_` is the highest number handed
 * out: entries above it are unsent, and acknowledgements pop from the front up to it. `bayt_`
 * follows every insert and removal as the total body size.
 */
#include "masaustu/olay_kuyrugu.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace masaustu {

void OlayKuyrugu::ekle(Tur tur, std::string govde) {
  // Merges only into the newest entry while it is still unsent; the new entry still takes a fresh
  // number, so three merged durums are sent as number 3.
  if (tur == Tur::Durum && !girdiler_.empty() && girdiler_.back().tur == Tur::Durum &&
      girdiler_.back().sira > gonderilen_) {
    bayt_ -= girdiler_.back().govde.size();
    girdiler_.pop_back();
  }
  bayt_ += govde.size();
  girdiler_.push_back({++son_sira_, tur, std::move(govde)});
  sinira_indir();
}

void OlayKuyrugu::sinira_indir() {
  while (girdiler_.size() > sinir_) {
    auto it = std::find_if(girdiler_.begin(), girdiler_.end(), [](const Girdi& g) { return g.tur != Tur::Yanit; });
    // Only answers remain, so the queue may stay over the bound.
    if (it == girdiler_.end()) return;
    bayt_ -= it->govde.size();
    girdiler_.erase(it);
  }
}

bool OlayKuyrugu::cagri_kabul_edilir_mi(std::size_t yanitsiz_cagrilar) const {
  auto yanitlar = static_cast<std::size_t>(
      std::count_if(girdiler_.begin(), girdiler_.end(), [](const Girdi& g) { return g.tur == Tur::Yanit; }));
  // Strict: with bound 4 and one answer held, two pending calls pass (3 < 4) and three do not.
  return yanitlar + yanitsiz_cagrilar < sinir_;
}

std::string OlayKuyrugu::gonderilecekler() {
  std::string r;
  for (auto& g : girdiler_) {
    if (g.sira <= gonderilen_) continue;
    r += fmt::format("{{\"sira\":{},", g.sira);
    r += g.govde;
    r += '\n';
  }
  gonderilen_ = son_sira_;
  return r;
}

void OlayKuyrugu::onayla(std::uint64_t sira) {
  // Clamped so that numbers never handed out are not dropped.
  sira = std::min(sira, gonderilen_);
  while (!girdiler_.empty() && girdiler_.front().sira <= sira) {
    bayt_ -= girdiler_.front().govde.size();
    girdiler_.pop_front();
  }
}

void OlayKuyrugu::yeniden_baglan(std::uint64_t sira) {
  onayla(sira);
  // Counts only up to `sira` as sent, so the next `gonderilecekler` repeats the rest.
  gonderilen_ = std::min(sira, son_sira_);
}

void OlayKuyrugu::sifirla() {
  girdiler_.clear();
  son_sira_ = 0;
  gonderilen_ = 0;
  bayt_ = 0;
}

}  // namespace masaustu
