#include "ekran-win/yakalama.hpp"

#include <algorithm>

#include "ortak/utf8.hpp"

namespace ekranwin {

namespace {

// Ends an acquire on every path out of kare_yakala.
struct KareBirakici {
  Cogaltici& c;
  ~KareBirakici() { c.kare_birak(); }
};

std::uint8_t bayt(const std::vector<std::uint8_t>& b, std::size_t i) { return i < b.size() ? b[i] : 0; }

}  // namespace

ortak::Sonuc<std::vector<EkranBilgisi>> ekranlari_listele(YakalamaSistemi& sistem) {
  auto liste = sistem.ekranlar();
  if (!liste) return ortak::hata(liste.error());
  // The main screen is the output at the desktop origin; nothing else is consulted.
  for (auto& e : *liste) e.birincil = e.x == 0 && e.y == 0;
  return liste;
}

ortak::Sonuc<Yakalayici> yakalayici_ac(YakalamaSistemi& sistem, const std::optional<std::string>& ekran_adi) {
  auto liste = ekranlari_listele(sistem);
  if (!liste) return ortak::hata(liste.error());
  const EkranBilgisi* secilen = nullptr;
  for (auto& e : *liste) {
    if (ekran_adi ? ortak::ascii_esit(e.ad, *ekran_adi) : e.birincil) {
      secilen = &e;
      break;
    }
  }
  if (!secilen) return ortak::hata(fmt::format("monitör bulunamadı: {}", ekran_adi.value_or("birincil")));
  auto c = sistem.cogalt(*secilen);
  if (!c) return ortak::hata(ortak::Hata::sebepli(fmt::format("ekran çoğaltılamadı ({})", secilen->ad), c.error()));
  Yakalayici y;
  y.ekran = *secilen;
  y.cogaltici = std::move(*c);
  return y;
}

ortak::Sonuc<std::shared_ptr<Doku>> kare_yakala(Yakalayici& y, std::uint32_t bekleme_ms) {
  auto alinan = y.cogaltici->kare_al(bekleme_ms);
  if (!alinan) return ortak::hata(ortak::Hata::sebepli("ekran karesi alınamadı", alinan.error()));
  if (!*alinan) return std::shared_ptr<Doku>{};
  KareBirakici birakici{*y.cogaltici};
  const CogaltmaKaresi& k = **alinan;

  if (k.son_fare != 0) {
    y.imlec.gorunur = k.imlec_gorunur;
    y.imlec.x = k.imlec_x;
    y.imlec.y = k.imlec_y;
  }
  if (k.sekil_boyu != 0) {
    std::vector<std::uint8_t> tampon(k.sekil_boyu, 0);
    // A shape that cannot be read keeps the previous one; the frame goes on.
    if (auto bilgi = y.cogaltici->imlec_sekli(tampon)) {
      y.imlec.tur = bilgi->tur;
      y.imlec.genislik = bilgi->genislik;
      y.imlec.yukseklik = bilgi->tur == ImlecTekRenk ? bilgi->yukseklik >> 1 : bilgi->yukseklik;
      y.imlec.adim = bilgi->adim;
      y.imlec.sekil = std::move(tampon);
    }
  }

  if (k.son_sunum != 0) {
    if (!k.masaustu) return ortak::hata("kare yok");
    if (!y.temiz) y.temiz = Doku::yeni(k.masaustu->genislik, k.masaustu->yukseklik);
    if (auto s = doku_kopyala(*k.masaustu, *y.temiz); !s) return ortak::hata(s.error());
  } else if (k.son_fare == 0 || !y.temiz) {
    return std::shared_ptr<Doku>{};
  }

  if (!y.kare) y.kare = std::make_shared<Doku>(Doku::yeni(y.temiz->genislik, y.temiz->yukseklik));
  if (auto s = doku_kopyala(y.temiz->gorunum(), *y.kare); !s) return ortak::hata(s.error());
  if (y.imlec.gorunur && !y.imlec.sekil.empty() && y.imlec.genislik != 0 && y.imlec.yukseklik != 0)
    imlec_ciz(y.imlec, y.ekran, *y.kare);
  return y.kare;
}

void imlec_ciz(const ImlecDurumu& im, const EkranBilgisi& ekran, Doku& kare) {
  // 64-bit so that no position or size from the display system can overflow the clipping.
  const std::int64_t sol = std::max<std::int64_t>(im.x, 0);
  const std::int64_t ust = std::max<std::int64_t>(im.y, 0);
  const std::int64_t sag = std::min<std::int64_t>(
      {std::int64_t{im.x} + im.genislik, std::int64_t{ekran.genislik}, std::int64_t{kare.genislik}});
  const std::int64_t alt = std::min<std::int64_t>(
      {std::int64_t{im.y} + im.yukseklik, std::int64_t{ekran.yukseklik}, std::int64_t{kare.yukseklik}});
  if (sag - sol <= 0 || alt - ust <= 0) return;
  const std::int64_t w = sag - sol, h = alt - ust;
  const auto& s = im.sekil;
  const std::size_t adim = im.adim;

  for (std::int64_t r = 0; r < h; ++r) {
    const auto sr = static_cast<std::size_t>(r + (ust - im.y));
    for (std::int64_t c = 0; c < w; ++c) {
      const auto sc = static_cast<std::size_t>(c + (sol - im.x));
      std::uint8_t* d = kare.piksel(static_cast<std::uint32_t>(sol + c), static_cast<std::uint32_t>(ust + r));
      switch (im.tur) {
        case ImlecTekRenk: {
          const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (sc % 8));
          const bool ve = bayt(s, sr * adim + sc / 8) & bit;
          const bool xor_ = bayt(s, (sr + im.yukseklik) * adim + sc / 8) & bit;
          const std::uint8_t v = xor_ ? 0xFF : 0x00;
          for (int i = 0; i < 3; ++i) d[i] = ve ? static_cast<std::uint8_t>(d[i] ^ v) : v;
          break;
        }
        case ImlecRenkli:
        case ImlecMaskeli: {
          const std::size_t o = sr * adim + 4 * sc;
          if (o + 4 > s.size()) break;
          const std::uint8_t* k = s.data() + o;
          if (im.tur == ImlecRenkli) {
            const unsigned a = k[3];
            for (int i = 0; i < 3; ++i) d[i] = static_cast<std::uint8_t>((d[i] * (255 - a) + k[i] * a) / 255);
          } else if (k[3] == 0) {
            for (int i = 0; i < 3; ++i) d[i] = k[i];
          } else {
            for (int i = 0; i < 3; ++i) d[i] = static_cast<std::uint8_t>(d[i] ^ k[i]);
          }
          break;
        }
        default:
          return;
      }
    }
  }
}

}  // namespace ekranwin
