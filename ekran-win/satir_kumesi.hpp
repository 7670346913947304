#pragma once
// The rows of an image that changed, as a few disjoint ranges: capture reports them, conversion
// redoes only them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ekranwin {

// Rows [ust, alt).
struct SatirAraligi {
  std::uint32_t ust = 0, alt = 0;
  bool operator==(const SatirAraligi&) const = default;
};

// Sorted, disjoint ranges that do not touch. Past EN_COK_ARALIK ranges the two closest are joined
// (with the rows between them), so the set stays small and never loses a row.
class SatirKumesi {
 public:
  static constexpr std::size_t EN_COK_ARALIK = 8;

  // Every row of an image `yukseklik` rows high.
  static SatirKumesi tumu(std::uint32_t yukseklik);

  void ekle(std::uint32_t ust, std::uint32_t alt);  // an empty range adds nothing
  void ekle(const SatirKumesi& diger);
  void temizle() { araliklar_.clear(); }

  bool bos() const { return araliklar_.empty(); }
  std::uint32_t satir_sayisi() const;
  const std::vector<SatirAraligi>& araliklar() const { return araliklar_; }
  bool operator==(const SatirKumesi&) const = default;

 private:
  std::vector<SatirAraligi> araliklar_;
};

}  // namespace ekranwin
