/*
 * Turns known-device records into JSON text and back. SonKip and Panel travel as fixed-length
 * arrays in member order; the other records go through the generic json::yaz and json::oku. Of the
 * two file readers, taninanlar_oku refuses everything on one bad record, while
 * taninanlar_kayit_kayit_oku keeps the good ones.
 */
#include "ekran/ayar_json.hpp"

namespace ortak::json {

Sonuc<ekran::SonKip> Bicim<ekran::SonKip>::oku(const Deger& d) {
  ekran::SonKip k;
  // A wrong length comes back as the helper's error unchanged, e.g. [1, 2] gives "invalid length
  // 2, expected a tuple of size 3".
  if (auto r = demete_oku(d, k.genislik, k.yukseklik, k.hz); !r) return std::unexpected(r.error());
  return k;
}

nlohmann::ordered_json Bicim<ekran::SonKip>::yaz(const ekran::SonKip& k) {
  return demet_yaz(k.genislik, k.yukseklik, k.hz);
}

Sonuc<ekran::Panel> Bicim<ekran::Panel>::oku(const Deger& d) {
  ekran::Panel p;
  if (auto r = demete_oku(d, p.genislik, p.yukseklik, p.hz, p.yogunluk); !r) return std::unexpected(r.error());
  return p;
}

nlohmann::ordered_json Bicim<ekran::Panel>::yaz(const ekran::Panel& p) {
  return demet_yaz(p.genislik, p.yukseklik, p.hz, p.yogunluk);
}

}  // namespace ortak::json

namespace ekran {

namespace json = ortak::json;

std::string taninanlar_metni(const std::vector<Taninan>& liste) { return json::dosya_metni(json::yaz(liste)); }

ortak::Sonuc<std::vector<Taninan>> taninanlar_oku(std::string_view metin) {
  return json::metinden_oku<std::vector<Taninan>>(metin);
}

TaninanlarOkumasi taninanlar_kayit_kayit_oku(std::string_view metin) {
  TaninanlarOkumasi o;
  auto ekle = [&](ortak::Sonuc<Taninan> t) {
    if (t) o.cihazlar.push_back(std::move(*t));
    else ++o.atlanan;
  };
  if (auto d = json::ayristir(metin)) {
    auto* dizi = d->al<json::Deger::Dizi>();
    // Valid JSON that is not an array keeps nothing: the result is incomplete, with nothing
    // skipped.
    o.tam = dizi != nullptr;
    if (dizi)
      for (auto& e : *dizi) ekle(json::oku<Taninan>(e));
  } else {
    // Text the parser refused as a whole: each record on its own.
    auto p = json::dizi_parcalari(metin);
    o.tam = false;
    for (auto oge : p.ogeler) ekle(json::metinden_oku<Taninan>(oge));
  }
  // Any skipped record clears tam, even when the text parsed whole.
  if (o.atlanan) o.tam = false;
  return o;
}

std::string arayuz_metni(const CihazAyari& ayar) { return json::sikisik_metin(json::yaz(ayar)); }

ortak::Sonuc<CihazAyari> cihaz_ayari_oku(const json::Deger& d) { return json::oku<CihazAyari>(d); }

}  // namespace ekran
