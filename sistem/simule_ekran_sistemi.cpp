/*
 * Turns the simulated machine's state into the display outputs the platform sees. Reads take a
 * snapshot through oku() and show pending mode changes that are due, without storing them.
 * kip_degistir changes the state under degistir's lock: a fixed screen takes the new position and
 * size at once, while a virtual display device gets a pending mode that bekleyen_kipi_uygula
 * applies once the machine's mode delay has passed.
 */
#include "sistem/simule_ekran_sistemi.hpp"

#include <algorithm>

#include "ortak/utf8.hpp"

namespace sistem {

using ortak::hata;
using ortak::Sonuc;

namespace {

// Device names come in a buffer of 32 units.
constexpr std::size_t AD_TAMPONU = 32;

// Output names are a fixed 32-unit buffer; resize pads a short name with nulls or cuts a long one
// to 31 units, and the final unit is always null. For example, "\\.\DISPLAY2" (12 units) comes
// back as those 12 units followed by 20 nulls.
std::u16string ad_tamponu(std::string_view ad) {
  auto r = ortak::utf16_yaz(ad);
  r.resize(AD_TAMPONU - 1);
  r.push_back(u'\0');
  return r;
}

}  // namespace

Sonuc<std::vector<Cikis>> SimuleEkranSistemi::cikislar() {
  auto d = makine_.oku();
  if (!d) return hata(d.error());
  std::vector<Cikis> r;
  for (auto& c : d->cikislar(makine_.simdi_ms())) r.push_back({ad_tamponu(c.ad), c.masaustu, c.hz});
  return r;
}

// The primary output is the one whose desktop starts at 0,0, so its right and bottom edges are its
// width and height; a read error or no such output gives 0,0.
std::pair<std::int32_t, std::int32_t> SimuleEkranSistemi::birincil_boyut() {
  auto d = makine_.oku();
  if (!d) return {0, 0};
  for (auto& c : d->cikislar(makine_.simdi_ms()))
    if (c.masaustu.sol == 0 && c.masaustu.ust == 0) return {c.masaustu.sag, c.masaustu.alt};
  return {0, 0};
}

// The union of all output rectangles, e.g. {0,0,1920,1080} and {1920,0,4480,1600} give
// {0,0,4480,1600}; no outputs or a read error give an empty rectangle.
Dikdortgen SimuleEkranSistemi::sanal_masaustu() {
  auto d = makine_.oku();
  if (!d) return {};
  auto cikislar = d->cikislar(makine_.simdi_ms());
  if (cikislar.empty()) return {};
  Dikdortgen r = cikislar.front().masaustu;
  for (auto& c : cikislar) {
    r.sol = std::min(r.sol, c.masaustu.sol);
    r.ust = std::min(r.ust, c.masaustu.ust);
    r.sag = std::max(r.sag, c.masaustu.sag);
    r.alt = std::max(r.alt, c.masaustu.alt);
  }
  return r;
}

std::int32_t SimuleEkranSistemi::kip_degistir(std::u16string_view ad, const Kip& kip) {
  // The name is taken up to its first null, as the buffers from cikislar carry padding.
  auto metin = ortak::utf16_oku(ad.substr(0, ad.find(u'\0')));
  auto simdi = makine_.simdi_ms();
  std::int32_t sonuc = KIP_BASARILI;
  auto r = makine_.degistir([&](MakineDurumu& d) -> Sonuc<> {
    if (d.ayarlar.kip_sonucu != 0) {
      sonuc = d.ayarlar.kip_sonucu;
      return {};
    }
    auto gorunen = d.cikislar(simdi);
    // Names compare with ASCII case ignored, so "\\.\display2" finds DISPLAY2.
    auto c = std::ranges::find_if(gorunen, [&](auto& c) { return ortak::ascii_esit(c.ad, metin); });
    if (c == gorunen.end()) {
      sonuc = KIP_HATALI_PARAMETRE;
      return {};
    }
    if (c->aygit.empty()) {
      auto& e = *std::ranges::find_if(d.ekranlar, [&](auto& e) { return e.ad == c->ad; });
      auto& m = e.masaustu;
      // Width and height are taken before the position moves, so a move alone keeps the size:
      // moving {0,0,1920,1080} to 100,50 gives {100,50,2020,1130}.
      auto w = m.sag - m.sol, h = m.alt - m.ust;
      if (kip.alanlar & KIP_KONUM) m.sol = kip.x, m.ust = kip.y;
      if (kip.alanlar & KIP_GENISLIK) w = static_cast<std::int32_t>(kip.genislik);
      if (kip.alanlar & KIP_YUKSEKLIK) h = static_cast<std::int32_t>(kip.yukseklik);
      if (kip.alanlar & KIP_HZ) e.hz = kip.hz;
      m.sag = m.sol + w;
      m.alt = m.ust + h;
      return {};
    }
    auto& a = *d.aygit(c->aygit);
    // A change that is already due is applied first, so the target starts from the mode now shown,
    // not an older one.
    d.bekleyen_kipi_uygula(a, simdi);
    SimKip hedef = a.kip;
    if (kip.alanlar & KIP_GENISLIK) hedef.genislik = kip.genislik;
    if (kip.alanlar & KIP_YUKSEKLIK) hedef.yukseklik = kip.yukseklik;
    if (kip.alanlar & KIP_HZ) hedef.hz = kip.hz;
    // All three fields must match an offered mode together; a size offered only at 120 Hz is
    // refused while the output runs at 60 Hz.
    if (std::ranges::find(a.kipler, hedef) == a.kipler.end()) {
      sonuc = KIP_GECERSIZ;
      return {};
    }
    a.kip_bekliyor = true;
    a.bekleyen_kip = kip;
    a.kip_ms = simdi + d.ayarlar.kip_ms;
    // With a mode delay of 0 the change is already due and shows at once.
    d.bekleyen_kipi_uygula(a, simdi);
    return {};
  });
  // The refusal codes are set inside a callback that still succeeds, so the state is stored and
  // sonuc is returned; only a failure to read or write the state gives KIP_BASARISIZ.
  return r ? sonuc : KIP_BASARISIZ;
}

}  // namespace sistem
