#include "ekran-win/yakalama.hpp"

#include <algorithm>
#include <cstring>

#include "ortak/utf8.hpp"

namespace ekranwin {

namespace {

// Ends an acquire on every path out of kare_yakala.
struct KareBirakici {
  Cogaltici& c;
  ~KareBirakici() { c.kare_birak(); }
};

std::uint8_t bayt(const std::vector<std::uint8_t>& b, std::size_t i) { return i < b.size() ? b[i] : 0; }

void satirlari_ekle(SatirKumesi& k, const Dikdortgen& d) {
  if (!d.bos()) k.ekle(d.ust, d.ust + d.yukseklik);
}

// Puts back what the pointer covered; the image is then the duplication's own again.
Dikdortgen imlec_altini_geri_koy(Yakalayici& y) {
  const Dikdortgen a = y.imlec_alti.alan;
  y.imlec_alti.alan = {};
  if (a.bos() || !y.goruntu) return {};
  const std::size_t satir = std::size_t{a.genislik} * 4;
  for (std::uint32_t r = 0; r < a.yukseklik; ++r)
    std::memcpy(y.goruntu->piksel(a.sol, a.ust + r), y.imlec_alti.pikseller.data() + r * satir, satir);
  return a;
}

// Keeps what the pointer will cover, then draws it.
Dikdortgen imleci_ciz(Yakalayici& y) {
  if (!y.goruntu || !y.imlec.gorunur || y.imlec.sekil.empty() || y.imlec.genislik == 0 || y.imlec.yukseklik == 0)
    return {};
  const Dikdortgen a = imlec_alani(y.imlec, y.ekran, y.goruntu->genislik, y.goruntu->yukseklik);
  if (a.bos()) return {};
  const std::size_t satir = std::size_t{a.genislik} * 4;
  y.imlec_alti.pikseller.resize(satir * a.yukseklik);
  for (std::uint32_t r = 0; r < a.yukseklik; ++r)
    std::memcpy(y.imlec_alti.pikseller.data() + r * satir, y.goruntu->piksel(a.sol, a.ust + r), satir);
  y.imlec_alti.alan = a;
  imlec_ciz(y.imlec, y.ekran, *y.goruntu);
  return a;
}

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

ortak::Sonuc<std::optional<YakalananKare>> kare_yakala(Yakalayici& y, std::uint32_t bekleme_ms) {
  using Sonuc = std::optional<YakalananKare>;
  // The duplication may write into its image from here on: it gets it back as it handed it out.
  const Dikdortgen eski = imlec_altini_geri_koy(y);
  auto alinan = y.cogaltici->kare_al(bekleme_ms);
  if (!alinan) {
    satirlari_ekle(y.degisen, eski);
    return ortak::hata(ortak::Hata::sebepli("ekran karesi alınamadı", alinan.error()));
  }
  if (!*alinan) {
    imleci_ciz(y);  // nothing changed: the same pointer at the same place
    return Sonuc{};
  }
  KareBirakici birakici{*y.cogaltici};
  const CogaltmaKaresi& k = **alinan;
  // An image left without its pointer differs from the last frame where the pointer was.
  auto hatali = [&](ortak::Hata h) {
    satirlari_ekle(y.degisen, eski);
    return ortak::hata(std::move(h));
  };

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
    if (!k.masaustu) return hatali({"kare yok"});
    const DokuAlani& m = *k.masaustu;
    // The image size is fixed for a capture: a different one is refused, never drawn past its end.
    const bool bozuk = m.veri == nullptr || m.adim < std::size_t{m.genislik} * 4;
    if (bozuk || (y.goruntu && (m.genislik != y.goruntu->genislik || m.yukseklik != y.goruntu->yukseklik))) {
      const std::uint32_t bg = y.goruntu ? y.goruntu->genislik : m.genislik;
      const std::uint32_t by = y.goruntu ? y.goruntu->yukseklik : m.yukseklik;
      return hatali(boyut_uyusmuyor(m.genislik, m.yukseklik, bg, by));
    }
    // The first image is new everywhere, whatever the duplication says.
    y.degisen.ekle(k.degisen && y.goruntu ? *k.degisen : SatirKumesi::tumu(m.yukseklik));
    y.goruntu = m;
  } else if (k.son_fare == 0 || !y.goruntu) {
    imleci_ciz(y);
    return Sonuc{};
  }

  const Dikdortgen yeni = imleci_ciz(y);
  // A pointer that stayed as it was is drawn again over the same pixels, or over rows that changed
  // anyway: only a pointer that changed adds rows of its own.
  if (k.son_fare != 0 || k.sekil_boyu != 0) {
    satirlari_ekle(y.degisen, eski);
    satirlari_ekle(y.degisen, yeni);
  }
  Sonuc kare = YakalananKare{y.goruntu->gorunum(), std::move(y.degisen)};
  y.degisen.temizle();
  return kare;
}

Dikdortgen imlec_alani(const ImlecDurumu& im, const EkranBilgisi& ekran, std::uint32_t genislik,
                       std::uint32_t yukseklik) {
  // 64-bit so that no position or size from the display system can overflow the clipping.
  const std::int64_t sol = std::max<std::int64_t>(im.x, 0);
  const std::int64_t ust = std::max<std::int64_t>(im.y, 0);
  const std::int64_t sag =
      std::min<std::int64_t>({std::int64_t{im.x} + im.genislik, std::int64_t{ekran.genislik}, std::int64_t{genislik}});
  const std::int64_t alt = std::min<std::int64_t>(
      {std::int64_t{im.y} + im.yukseklik, std::int64_t{ekran.yukseklik}, std::int64_t{yukseklik}});
  if (sag - sol <= 0 || alt - ust <= 0) return {};
  return {static_cast<std::uint32_t>(sol), static_cast<std::uint32_t>(ust), static_cast<std::uint32_t>(sag - sol),
          static_cast<std::uint32_t>(alt - ust)};
}

void imlec_ciz(const ImlecDurumu& im, const EkranBilgisi& ekran, const DokuAlani& kare) {
  const Dikdortgen a = imlec_alani(im, ekran, kare.genislik, kare.yukseklik);
  if (a.bos()) return;
  const auto& s = im.sekil;
  const std::size_t adim = im.adim;
  // The shape is read from where the clipped rectangle starts inside it.
  const std::int64_t sol_fark = std::int64_t{a.sol} - im.x, ust_fark = std::int64_t{a.ust} - im.y;

  for (std::uint32_t r = 0; r < a.yukseklik; ++r) {
    const auto sr = static_cast<std::size_t>(r + ust_fark);
    for (std::uint32_t c = 0; c < a.genislik; ++c) {
      const auto sc = static_cast<std::size_t>(c + sol_fark);
      std::uint8_t* d = kare.piksel(a.sol + c, a.ust + r);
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
            const unsigned a8 = k[3];
            for (int i = 0; i < 3; ++i) d[i] = static_cast<std::uint8_t>((d[i] * (255 - a8) + k[i] * a8) / 255);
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
