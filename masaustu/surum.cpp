/*
 * Parses semantic version strings into AnlamsalSurum and orders them by precedence. Parsing peels
 * parts off from the right: the build after the first '+', then the pre-release after the first
 * '-' of what is left, then exactly three dot-separated numbers. Comparison reads only the numbers
 * and the pre-release list.
 */
#include "masaustu/surum.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace masaustu {

namespace {

bool rakam_mi(char c) { return c >= '0' && c <= '9'; }

bool sayi_mi(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), rakam_mi); }

bool tanimlayici_mi(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return rakam_mi(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool sayi_oku(std::string_view s, std::uint64_t& deger) {
  // "0" passes, "01" does not. from_chars fails on overflow, so "18446744073709551616" is
  // rejected.
  if (!sayi_mi(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [son, ec] = std::from_chars(s.data(), s.data() + s.size(), deger);
  return ec == std::errc{} && son == s.data() + s.size();
}

// Empty pieces are kept: "a..b" gives "a", "", "b", and "" gives one empty piece. tanimlayici_mi
// then rejects them.
std::vector<std::string_view> bol(std::string_view s, char ayrac) {
  std::vector<std::string_view> r;
  for (;;) {
    auto i = s.find(ayrac);
    r.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return r;
    s.remove_prefix(i + 1);
  }
}

}  // namespace

ortak::Sonuc<AnlamsalSurum> surum_oku(std::string_view metin) {
  auto gecersiz = [&] { return ortak::hata("geçersiz sürüm: " + std::string(metin)); };
  AnlamsalSurum s;
  auto govde = metin;
  // The build is split off first, because it may contain '-'. "1.0.0-rc.1+linux.x86-64" leaves
  // "1.0.0-rc.1" and the build "linux.x86-64".
  if (auto arti = govde.find('+'); arti != std::string_view::npos) {
    auto yapi = govde.substr(arti + 1);
    for (auto p : bol(yapi, '.'))
      if (!tanimlayici_mi(p)) return gecersiz();
    s.yapi = std::string(yapi);
    govde = govde.substr(0, arti);
  }
  // The first '-' starts the pre-release, since its identifiers may contain '-'. "-1.2.3" leaves
  // an empty body, which fails the three-number check.
  if (auto tire = govde.find('-'); tire != std::string_view::npos) {
    for (auto p : bol(govde.substr(tire + 1), '.')) {
      if (!tanimlayici_mi(p) || (sayi_mi(p) && p.size() > 1 && p[0] == '0')) return gecersiz();
      s.on_surum.emplace_back(p);
    }
    govde = govde.substr(0, tire);
  }
  auto sayilar = bol(govde, '.');
  if (sayilar.size() != 3 || !sayi_oku(sayilar[0], s.ana) || !sayi_oku(sayilar[1], s.ara) ||
      !sayi_oku(sayilar[2], s.yama))
    return gecersiz();
  return s;
}

std::strong_ordering surum_karsilastir(const AnlamsalSurum& a, const AnlamsalSurum& b) {
  if (auto c = std::tie(a.ana, a.ara, a.yama) <=> std::tie(b.ana, b.ara, b.yama); c != 0) return c;
  // A release ranks above any of its pre-releases.
  if (a.on_surum.empty() != b.on_surum.empty())
    return a.on_surum.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(a.on_surum.size(), b.on_surum.size()); ++i) {
    const auto &x = a.on_surum[i], &y = b.on_surum[i];
    bool xs = sayi_mi(x), ys = sayi_mi(y);
    if (xs && ys) {
      // Equal-length digit strings without leading zeros order as their values, also past 64 bits.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (xs != ys) {
      return xs ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, the longer list is greater: "alpha" < "alpha.1".
  return a.on_surum.size() <=> b.on_surum.size();
}

}  // namespace masaustu
