/*
 * Keeps the list of approved devices in memory and mirrors it to its file: yukle reads it once,
 * and each changing call edits the vector and then rewrites the whole list through kaydet. Every
 * lookup goes through bul, which compares the key's hex text with each record's stored text and
 * takes the first match. The current network key, set by ag_ayarla and never saved, is handed to
 * Taninan::gecerli_ayar whenever settings are read or replaced, so it chooses between a network
 * profile and the base settings.
 */
#include "ekran/taninan_deposu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "ekran/ayar_json.hpp"
#include "ortak/onaltilik.hpp"

namespace ekran {

namespace {

constexpr const char* kTaninmiyor = "cihaz tanınmıyor";
constexpr const char* kAgYok = "bilgisayar bir ağa bağlı değil";

// Records are matched on the lower-case key text; a record written in upper case matches nothing.
std::string anahtar_metni(const AcikAnahtar& acik) { return ortak::onaltilik_yaz(acik); }

}  // namespace

TaninanDeposu TaninanDeposu::yukle(ortak::DosyaYeri yol) {
  TaninanDeposu d(std::move(yol));
  // The argument is the count text used when the file cannot be read as a whole, as the link
  // case's warning shows; an empty result leaves the store with no devices.
  auto metin = d.dosya_.oku("0 cihaz okundu");
  if (!metin) return d;
  auto okunan = taninanlar_kayit_kayit_oku(*metin);
  d.cihazlar_ = std::move(okunan.cihazlar);
  // The records that did read are kept either way; only a partial read sets the original aside,
  // e.g. 2 read and 1 skipped gives "2 cihaz okundu, 1 kayıt atlandı", and the skipped part is
  // left out when it is zero.
  if (!okunan.tam) {
    auto sonuc = fmt::format("{} cihaz okundu", d.cihazlar_.size());
    if (okunan.atlanan) sonuc += fmt::format(", {} kayıt atlandı", okunan.atlanan);
    d.dosya_.bozuk(*metin, sonuc);
  }
  return d;
}

ortak::Sonuc<> TaninanDeposu::kaydet() { return dosya_.yaz(taninanlar_metni(cihazlar_)); }

Taninan* TaninanDeposu::bul(const AcikAnahtar& acik) {
  auto metin = anahtar_metni(acik);
  // A plain text comparison, so the first of any duplicate records wins.
  auto it = std::find_if(cihazlar_.begin(), cihazlar_.end(), [&](const Taninan& t) { return t.acik == metin; });
  return it == cihazlar_.end() ? nullptr : &*it;
}

const Taninan* TaninanDeposu::bul(const AcikAnahtar& acik) const {
  // Reuses the non-const search; the record is handed back as const, so nothing is changed through
  // it.
  return const_cast<TaninanDeposu*>(this)->bul(acik);
}

bool TaninanDeposu::taniniyor_mu(const AcikAnahtar& acik) const { return bul(acik) != nullptr; }

ortak::Sonuc<> TaninanDeposu::ekle(std::string ad, const AcikAnahtar& acik) {
  if (auto* t = bul(acik)) {
    t->ad = std::move(ad);
  } else {
    Taninan yeni;
    yeni.ad = std::move(ad);
    yeni.acik = anahtar_metni(acik);
    cihazlar_.push_back(std::move(yeni));
  }
  // Saves even when the name is unchanged; a failed save still leaves the change in memory.
  return kaydet();
}

CihazAyari TaninanDeposu::ayar_al(const AcikAnahtar& acik) const {
  auto* t = bul(acik);
  return t ? t->gecerli_ayar(gecerli_ag_) : CihazAyari{};
}

ortak::Sonuc<> TaninanDeposu::son_durumu_yaz(const AcikAnahtar& acik, CihazTuru tur, SonKip son, Panel panel) {
  auto* t = bul(acik);
  if (!t) return ortak::hata(kTaninmiyor);
  // Nothing differs: success without rewriting the file, the only call here that can skip the
  // save.
  if (t->tur == tur && t->son == son && t->panel == panel) return {};
  t->tur = tur;
  t->son = son;
  t->panel = panel;
  return kaydet();
}

ortak::Sonuc<> TaninanDeposu::ayar_yaz(const AcikAnahtar& acik, const CihazAyari& ayar) {
  auto* t = bul(acik);
  if (!t) return ortak::hata(kTaninmiyor);
  t->gecerli_ayar(gecerli_ag_) = ayar;  // whole, no merging of members
  return kaydet();
}

ortak::Sonuc<> TaninanDeposu::ag_profili(const AcikAnahtar& acik, bool acik_mi) {
  if (!gecerli_ag_) return ortak::hata(kAgYok);
  auto* t = bul(acik);
  if (!t) return ortak::hata(kTaninmiyor);
  if (acik_mi) {
    // try_emplace leaves an existing profile untouched, so switching on twice keeps any edits; a
    // new profile starts as a copy of the base settings.
    t->yerler.try_emplace(*gecerli_ag_, t->ayar);
  } else {
    // Erasing a missing profile is no error, and both branches still save.
    t->yerler.erase(*gecerli_ag_);
  }
  return kaydet();
}

ortak::Sonuc<> TaninanDeposu::unut(const AcikAnahtar& acik) {
  auto metin = anahtar_metni(acik);
  // Removes every duplicate with the key, and still saves when nothing matched.
  std::erase_if(cihazlar_, [&](const Taninan& t) { return t.acik == metin; });
  return kaydet();
}

void TaninanDeposu::ag_ayarla(std::optional<std::string> ag) { gecerli_ag_ = std::move(ag); }

}  // namespace ekran
