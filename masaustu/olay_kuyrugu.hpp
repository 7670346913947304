#pragma once
// One window's ordered queue of stream lines (answers, events, window requests), as the bridge
// keeps it for the page: numbered in order, held until the page acknowledges them so that a
// reconnect loses nothing, and bounded so that a page that stops reading costs the host a fixed
// amount of memory. Not thread-safe: the bridge guards it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace masaustu {

class OlayKuyrugu {
 public:
  enum class Tur { Yanit, Olay, Durum, Pencere };

  explicit OlayKuyrugu(std::size_t sinir = 1024) : sinir_(sinir) {}

  // Everything after "sira" in the line's object: `"tur":"olay",…}`. Answers are never dropped.
  // A "durum" event replaces an unsent "durum" event that is the newest entry. Past the bound,
  // the oldest event goes (a "durum" or another event; never an answer).
  void ekle(Tur tur, std::string govde);

  // Whether another call may be accepted: the entries held and the calls not yet answered stay
  // within the bound.
  bool cagri_kabul_edilir_mi(std::size_t yanitsiz_cagrilar) const;

  // The lines not yet handed out, each with its number and a line feed; from now on they count as
  // sent.
  std::string gonderilecekler();
  bool gonderilecek_var_mi() const { return gonderilen_ < son_sira_; }

  // The page has everything up to `sira`: those entries are forgotten.
  void onayla(std::uint64_t sira);
  // The page reconnects having received up to `sira`: that much is acknowledged, the rest is sent
  // again.
  void yeniden_baglan(std::uint64_t sira);
  // A new page load: everything is dropped and numbering starts again at 1.
  void sifirla();

  std::size_t boyut() const { return girdiler_.size(); }
  std::size_t bayt() const { return bayt_; }
  std::uint64_t son_sira() const { return son_sira_; }

 private:
  struct Girdi {
    std::uint64_t sira;
    Tur tur;
    std::string govde;
  };
  void sinira_indir();

  std::size_t sinir_;
  std::deque<Girdi> girdiler_;
  std::uint64_t son_sira_ = 0;
  std::uint64_t gonderilen_ = 0;
  std::size_t bayt_ = 0;
};

}  // namespace masaustu
