/*
 * Turns peer input events into device calls for one output. Absolute pointer and pen positions are
 * first mapped from the peer's 0–65535 range into desktop pixels, and mouse positions are then
 * mapped into the virtual desktop's 0–65535 range. Key and button presses are tracked so that the
 * destructor can release whatever is still held. Pen samples go through a small state machine of
 * contact and range flags that picks the flags and button change for each sample, and it advances
 * only when the device accepts the sample.
 */
#include "ekran-win/girdi.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ekran/kisayol.hpp"
#include "ortak/ziyaretci.hpp"

namespace ekranwin {

namespace {

struct KalemGecisi {
  std::uint32_t bayraklar;
  std::uint32_t dugme;
};

// Picks the flags and button change from the previous contact state and the new phase: entering
// contact presses, leaving contact releases, and anything else is an update. For example, a pen
// that was in contact and is now Havada lifts and releases the first button while staying in
// range.
KalemGecisi kalem_gecisi(bool temasta, ekran::KalemEvresi evre) {
  using E = ekran::KalemEvresi;
  if (!temasta) {
    switch (evre) {
      case E::Havada: return {KALEM_GUNCELLE | KALEM_MENZILDE, DUGME_DEGISMEZ};
      case E::Temas: return {KALEM_BAS | KALEM_TEMASTA | KALEM_MENZILDE, ILK_DUGME_BAS};
      case E::Ayrildi: return {KALEM_GUNCELLE, DUGME_DEGISMEZ};
    }
  }
  switch (evre) {
    case E::Havada: return {KALEM_KALK | KALEM_MENZILDE, ILK_DUGME_BIRAK};
    case E::Temas: return {KALEM_GUNCELLE | KALEM_TEMASTA | KALEM_MENZILDE, DUGME_DEGISMEZ};
    case E::Ayrildi: return {KALEM_KALK, ILK_DUGME_BIRAK};
  }
  return {};
}

}  // namespace

// Compares in double before casting, because converting an out-of-range double to int32 is
// undefined; for example 3e9 gives 2147483647 and -2.5 gives -3.
std::int32_t yuvarla_doyur(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::pair<double, double> noktayi_esle(const EkranBilgisi& e, std::uint16_t x, std::uint16_t y) {
  // Scales by size minus one so that 65535 lands on the last pixel: with width 1920, 65535 maps to
  // x+1919. A zero or negative size collapses every point to the origin.
  const double w = std::max(std::int64_t{e.genislik} - 1, std::int64_t{0});
  const double h = std::max(std::int64_t{e.yukseklik} - 1, std::int64_t{0});
  return {e.x + x / 65535.0 * w, e.y + y / 65535.0 * h};
}

EkranGirdisi::EkranGirdisi(std::unique_ptr<GirdiAygiti> aygit, EkranBilgisi ekran, bool ctrl_komut)
    : aygit_(std::move(aygit)), ekran_(std::move(ekran)), ctrl_komut_(ctrl_komut) {}

EkranGirdisi::~EkranGirdisi() {
  // Releases each mouse button still held, then each key in reverse press order.
  for (auto [bas, birak] : {std::pair{FARE_SOL_BAS, FARE_SOL_BIRAK}, std::pair{FARE_SAG_BAS, FARE_SAG_BIRAK},
                            std::pair{FARE_ORTA_BAS, FARE_ORTA_BIRAK}}) {
    if (!(basili_dugmeler_ & bas)) continue;
    const FareGirdisi o{0, 0, 0, birak};
    aygit_->fare_gonder({&o, 1});
  }
  for (auto t = basili_tuslar_.rbegin(); t != basili_tuslar_.rend(); ++t)
    aygit_->klavye_gonder({t->first, TUS_TARAMA | TUS_BIRAK | (t->second ? TUS_GENIS : 0u)});
  if (kalem_var_) aygit_->kalem_aygiti_birak();
}

void EkranGirdisi::hedefi_yenile() {
  if (auto e = aygit_->ekran(ekran_.ad)) ekran_ = std::move(*e);
}

void EkranGirdisi::tusu_izle(const ekran::girdi::Tus& t) {
  const std::pair anahtar{t.tarama, t.genis};
  auto yer = std::ranges::find(basili_tuslar_, anahtar);
  if (t.basili && yer == basili_tuslar_.end()) basili_tuslar_.push_back(anahtar);  // repeats press once
  if (!t.basili && yer != basili_tuslar_.end()) basili_tuslar_.erase(yer);
}

void EkranGirdisi::dugmeyi_izle(const ekran::girdi::FareTusu& f) {
  // Any button number other than 0 or 1 counts as the middle button, as in uygula.
  const std::uint32_t bit = f.tus == 0 ? FARE_SOL_BAS : f.tus == 1 ? FARE_SAG_BAS : FARE_ORTA_BAS;
  basili_dugmeler_ = f.basili ? basili_dugmeler_ | bit : basili_dugmeler_ & ~bit;
}

std::optional<ekran::GirdiYanitiDegeri> EkranGirdisi::uygula(const ekran::Girdi& girdi) {
  namespace g = ekran::girdi;
  std::visit(
      ortak::Ziyaretci{
          [&](const g::FareMutlak& f) {
            hedefi_yenile();
            const auto [px, py] = noktayi_esle(ekran_, f.x, f.y);
            const SanalMasaustu m = aygit_->sanal_masaustu();
            // Renormalises the desktop pixel to 0–65535 across the whole virtual desktop, measured
            // from its left and top edges; below 3 pixels the divisor is 1, so it is never zero.
            // For example, with the desktop at x -1920 and width 4480, px 0 gives 1920*65535/4479,
            // about 28093.
            const double sx = m.genislik < 3 ? 1.0 : double(m.genislik) - 1;
            const double sy = m.yukseklik < 3 ? 1.0 : double(m.yukseklik) - 1;
            const FareGirdisi o{yuvarla_doyur((px - m.x) * 65535 / sx), yuvarla_doyur((py - m.y) * 65535 / sy), 0,
                                FARE_HAREKET | FARE_SANAL_MASAUSTU | FARE_MUTLAK};
            aygit_->fare_gonder({&o, 1});
          },
          [&](const g::FareTusu& f) {
            std::uint32_t b;
            switch (f.tus) {
              case 0: b = f.basili ? FARE_SOL_BAS : FARE_SOL_BIRAK; break;
              case 1: b = f.basili ? FARE_SAG_BAS : FARE_SAG_BIRAK; break;
              default: b = f.basili ? FARE_ORTA_BAS : FARE_ORTA_BIRAK; break;
            }
            const FareGirdisi o{0, 0, 0, b};
            aygit_->fare_gonder({&o, 1});
            dugmeyi_izle(f);
          },
          [&](const g::Tekerlek& t) {
            std::vector<FareGirdisi> v;
            // An axis at zero is skipped; when both are zero, an empty batch is sent.
            if (t.dikey != 0) v.push_back({0, 0, t.dikey, FARE_TEKERLEK});
            if (t.yatay != 0) v.push_back({0, 0, t.yatay, FARE_YATAY_TEKERLEK});
            aygit_->fare_gonder(v);
          },
          [&](const g::Tus& t) {
            aygit_->klavye_gonder(
                {t.tarama, TUS_TARAMA | (t.genis ? TUS_GENIS : 0u) | (t.basili ? 0u : TUS_BIRAK)});
            tusu_izle(t);
          },
          [&](const g::FareGoreli& f) {
            const FareGirdisi o{f.dx, f.dy, 0, FARE_HAREKET};
            aygit_->fare_gonder({&o, 1});
          },
          [&](const g::Kisayol& k) {
            // Expands the shortcut into key events and applies each one through this method, so
            // their presses are tracked too.
            for (auto& t : ekran::kisayol_olaylari(k.komut, false, ctrl_komut_)) uygula(ekran::Girdi{t});
          },
          [&](const g::Kalem& k) {
            hedefi_yenile();
            const auto [px, py] = noktayi_esle(ekran_, k.x, k.y);
            kalem_enjekte(yuvarla_doyur(px), yuvarla_doyur(py), k.basinc, k.egim_x, k.egim_y, k.evre);
          },
      },
      girdi);
  return std::nullopt;
}

void EkranGirdisi::kalem_enjekte(std::int32_t x, std::int32_t y, std::uint16_t basinc, std::int8_t egim_x,
                                 std::int8_t egim_y, ekran::KalemEvresi evre) {
  if (!kalem_var_) {
    // A failure loses this event; the next one tries again.
    if (!aygit_->kalem_aygiti_olustur()) return;
    kalem_var_ = true;
  }
  auto [bayraklar, dugme] = kalem_gecisi(temasta_, evre);
  // KALEM_YENI marks the first sample after the pen was out of range, unless that sample is itself
  // leaving.
  if (!menzilde_ && evre != ekran::KalemEvresi::Ayrildi) bayraklar |= KALEM_YENI;
  KalemOrnegi o;
  o.bayraklar = bayraklar;
  o.x = x;
  o.y = y;
  o.dugme = dugme;
  // Scales pressure from 0–65535 to 0–1024, keeping it at least 1 while in contact so that contact
  // never reports zero; for example 32768 gives 512.
  o.basinc = evre == ekran::KalemEvresi::Temas ? std::max<std::uint32_t>(1, std::uint32_t{basinc} * 1024 / 65535) : 0;
  // The pen's tilt range is ±90 degrees; the wire allows more.
  o.egim_x = std::clamp<std::int32_t>(egim_x, -90, 90);
  o.egim_y = std::clamp<std::int32_t>(egim_y, -90, 90);
  // The state follows only what the system took, so a lost sample does not skip a transition.
  if (!aygit_->kalem_gonder(o)) return;
  temasta_ = evre == ekran::KalemEvresi::Temas;
  menzilde_ = evre != ekran::KalemEvresi::Ayrildi;
}

}  // namespace ekranwin
