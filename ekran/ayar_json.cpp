#include "ekran/ayar_json.hpp"

namespace ortak::json {

namespace {

template <class T>
Sonuc<> sirayla(std::span<const Deger> e, std::size_t i, T& hedef) {
  auto x = Bicim<T>::oku(e[i]);
  if (!x) return std::unexpected(std::move(x.error()));
  hedef = *x;
  return {};
}

}  // namespace

Sonuc<ekran::SonKip> Bicim<ekran::SonKip>::oku(const Deger& d) {
  auto e = demet_oku(d, 3);
  if (!e) return std::unexpected(std::move(e.error()));
  ekran::SonKip k;
  if (auto r = sirayla(*e, 0, k.genislik); !r) return std::unexpected(r.error());
  if (auto r = sirayla(*e, 1, k.yukseklik); !r) return std::unexpected(r.error());
  if (auto r = sirayla(*e, 2, k.hz); !r) return std::unexpected(r.error());
  return k;
}

nlohmann::ordered_json Bicim<ekran::SonKip>::yaz(const ekran::SonKip& k) {
  return nlohmann::ordered_json::array({k.genislik, k.yukseklik, k.hz});
}

Sonuc<ekran::Panel> Bicim<ekran::Panel>::oku(const Deger& d) {
  auto e = demet_oku(d, 4);
  if (!e) return std::unexpected(std::move(e.error()));
  ekran::Panel p;
  if (auto r = sirayla(*e, 0, p.genislik); !r) return std::unexpected(r.error());
  if (auto r = sirayla(*e, 1, p.yukseklik); !r) return std::unexpected(r.error());
  if (auto r = sirayla(*e, 2, p.hz); !r) return std::unexpected(r.error());
  if (auto r = sirayla(*e, 3, p.yogunluk); !r) return std::unexpected(r.error());
  return p;
}

nlohmann::ordered_json Bicim<ekran::Panel>::yaz(const ekran::Panel& p) {
  return nlohmann::ordered_json::array({p.genislik, p.yukseklik, p.hz, p.yogunluk});
}

}  // namespace ortak::json

namespace ekran {

namespace json = ortak::json;

std::string taninanlar_metni(const std::vector<Taninan>& liste) { return json::dosya_metni(json::yaz(liste)); }

ortak::Sonuc<std::vector<Taninan>> taninanlar_oku(std::string_view metin) {
  return json::metinden_oku<std::vector<Taninan>>(metin);
}

std::string arayuz_metni(const CihazAyari& ayar) { return json::sikisik_metin(json::yaz(ayar)); }

ortak::Sonuc<CihazAyari> cihaz_ayari_oku(const json::Deger& d) { return json::oku<CihazAyari>(d); }

}  // namespace ekran
