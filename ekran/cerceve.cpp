/*
 * Turns control messages, frame headers and file headers into binary bodies and back, and moves
 * message bodies over streams behind a 4-byte big-endian length prefix. Writing goes cerceve_yaz →
 * mesaj_kodla → kodla, which runs Kodlayici twice (size, then write), and then
 * cerceve_govdesi_yaz. Reading goes cerceve_oku → cerceve_govdesi_oku → mesaj_coz, with Cozucu
 * reading fields back. Kodlayici and Cozucu must keep the same field order and the same variant
 * indices, or bodies decode into the wrong fields.
 */
#include "ekran/cerceve.hpp"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "ekran/ikili.hpp"

namespace ekran {

namespace {

using ikili::Okuyucu;
using ortak::Sonuc;

// Gives an enumerator's underlying value as the 32-bit index used on the wire and as a decode
// bound.
template <class E>
constexpr std::uint32_t sira(E e) {
  return static_cast<std::uint32_t>(e);
}

// Writes records field by field in wire order. `Y` is ikili::Yazici, or ikili::Olcer to size the
// buffer first so each body costs one allocation.
template <class Y>
struct Kodlayici {
  // The writer is held by reference, so the copies made by std::visit(*this, ...) all write into
  // the same buffer.
  Y& y;

  // An enumeration goes as its variant index.
  template <class E>
    requires std::is_enum_v<E>
  void operator()(E e) { y.sira(sira(e)); }

  // Writes the alternative's index before its fields. Cozucu's switch case numbers therefore equal
  // the variant's alternative order, and reordering the variant changes the wire format.
  template <class... T>
  void operator()(const std::variant<T...>& v) {
    y.sira(static_cast<std::uint32_t>(v.index()));
    std::visit(*this, v);
  }

  void operator()(const TabletBilgisi& t) {
    y.u32(t.genislik);
    y.u32(t.yukseklik);
    y.u32(t.hz);
    y.u16(t.dpi);
    y.uzunluk(t.kodekler.size());
    // Each codec is written as its enumeration index after the count, so the reader knows how many
    // to read.
    for (auto k : t.kodekler) (*this)(k);
    (*this)(t.tur);
    y.bayt(t.akis_sayisi);
    y.mantik(t.dokunmatik);
  }

  void operator()(const EkranAyari& e) {
    y.u32(e.genislik);
    y.u32(e.yukseklik);
    y.u32(e.hz);
    (*this)(e.codec);
    y.mantik(e.retina);
    y.bayt(e.akis_sayisi);
    y.mantik(e.serit);
    y.mantik(e.girdi);
    (*this)(e.kip);
    y.mantik(e.pano);
  }

  void operator()(const girdi::FareMutlak& g) { y.u16(g.x), y.u16(g.y); }
  void operator()(const girdi::FareTusu& g) { y.bayt(g.tus), y.mantik(g.basili); }
  void operator()(const girdi::Tekerlek& g) { y.i16(g.yatay), y.i16(g.dikey); }
  void operator()(const girdi::Tus& g) { y.u16(g.tarama), y.mantik(g.genis), y.mantik(g.basili); }
  void operator()(const girdi::FareGoreli& g) { y.i16(g.dx), y.i16(g.dy); }
  void operator()(const girdi::Kisayol& g) { (*this)(g.komut); }
  void operator()(const girdi::Kalem& g) {
    y.u16(g.x), y.u16(g.y), y.u16(g.basinc);
    y.i8(g.egim_x), y.i8(g.egim_y);
    (*this)(g.evre);
  }

  void operator()(const pano::Metin& p) { y.metin(p.metin); }
  void operator()(const pano::Gorsel& p) { y.baytlar(p.png); }

  void operator()(const mesaj::Merhaba& m) { y.metin(m.ad), y.ham(m.acik), y.u16(m.surum); }
  void operator()(const mesaj::Imza& m) { y.baytlar(m.imza); }
  void operator()(const mesaj::TabletBilgisi& m) { (*this)(m.bilgi); }
  void operator()(const mesaj::EslesmeKodu& m) { y.metin(m.kod), y.u32(m.sure_sn); }
  void operator()(const mesaj::Karar& m) {
    y.mantik(m.kabul);
    // A presence flag comes before each optional value, and the value is written only when the
    // flag is true. Cozucu::kontrol_mesaji reads them the same way.
    y.secenek(m.neden.has_value());
    if (m.neden) y.metin(*m.neden);
    y.secenek(m.ekran.has_value());
    if (m.ekran) (*this)(*m.ekran);
  }
  // Messages with no fields produce only their variant index.
  void operator()(const mesaj::AnahtarKareIste&) {}
  void operator()(const mesaj::KareAlindi& m) { y.u32(m.sira); }
  void operator()(const mesaj::BitHizi& m) { y.u32(m.kbit); }
  void operator()(const mesaj::Ayril&) {}
  void operator()(const mesaj::SaatSor& m) { y.u64(m.tablet_us); }
  void operator()(const mesaj::SaatYanit& m) { y.u64(m.tablet_us), y.u64(m.bilgisayar_us); }
  void operator()(const mesaj::Girdi& m) { (*this)(m.girdi); }
  // The kind is a two-valued enumeration on the wire.
  void operator()(const mesaj::GirdiYaniti& m) { y.sira(m.yanit_turu), y.u16(m.yanit_degeri); }
  void operator()(const mesaj::Pil& m) { y.bayt(m.yuzde), y.mantik(m.sarj); }
  void operator()(const mesaj::Pano& m) { (*this)(m.oge); }

  void operator()(const KareBasligi& b) { y.u32(b.sira), y.u64(b.zaman_us), y.mantik(b.anahtar), y.mantik(b.ek); }
  void operator()(const DosyaBasligi& b) { y.metin(b.ad), y.u64(b.boyut); }
};

template <class T>
std::vector<std::uint8_t> kodla(const T& deger) {
  // The first pass only measures. The second pass writes into a buffer of exactly that size, so
  // each body is allocated once.
  ikili::Olcer olcer;
  Kodlayici<ikili::Olcer>{olcer}(deger);
  ikili::Yazici yazici(olcer.boyut());
  Kodlayici<ikili::Yazici>{yazici}(deger);
  return std::move(yazici).al();
}

// The mirror of Kodlayici. Braced initialisers evaluate in order, so fields read in wire order.
struct Cozucu {
  // Lambdas take Cozucu by value, but every copy reads through this same reference. Reads and the
  // fault flag are shared.
  Okuyucu& o;

  // Passes the value of Kodek::H264 to o.sira as the bound for the index it reads. The other enum
  // readers below do the same with their own enumerators.
  Kodek kodek() { return static_cast<Kodek>(o.sira(sira(Kodek::H264))); }
  CihazTuru cihaz_turu() { return static_cast<CihazTuru>(o.sira(sira(CihazTuru::Harmony))); }
  EkranKipi ekran_kipi() { return static_cast<EkranKipi>(o.sira(sira(EkranKipi::Dokunmatik))); }
  KalemEvresi kalem_evresi() { return static_cast<KalemEvresi>(o.sira(sira(KalemEvresi::Ayrildi))); }
  KisayolKomutu kisayol() { return static_cast<KisayolKomutu>(o.sira(sira(KisayolKomutu::Giris))); }

  TabletBilgisi tablet_bilgisi() {
    TabletBilgisi t;
    t.genislik = o.u32();
    t.yukseklik = o.u32();
    t.hz = o.u32();
    t.dpi = o.u16();
    auto n = o.liste_boyu();
    t.kodekler.reserve(n);
    // Stops early once the reader reports a fault, so a corrupt count does not drive a long loop
    // of failing reads.
    for (std::size_t i = 0; i < n && o.kusur() == ikili::Kusur::Yok; ++i) t.kodekler.push_back(kodek());
    t.tur = cihaz_turu();
    t.akis_sayisi = o.bayt();
    t.dokunmatik = o.mantik();
    return t;
  }

  // The braced list is evaluated left to right, matching Kodlayici's order: size, hz, codec,
  // retina, stream count, serit, input, mode, clipboard.
  EkranAyari ekran_ayari() {
    return EkranAyari{o.u32(), o.u32(), o.u32(), kodek(),     o.mantik(),
                      o.bayt(), o.mantik(), o.mantik(), ekran_kipi(), o.mantik()};
  }

  Girdi girdi_olayi() {
    // The bound is the last alternative index. `default` covers that index (6, Kalem), so the case
    // numbers must follow Girdi's alternative order.
    switch (o.sira(std::variant_size_v<Girdi> - 1)) {
      case 0: return girdi::FareMutlak{o.u16(), o.u16()};
      case 1: return girdi::FareTusu{o.bayt(), o.mantik()};
      case 2: return girdi::Tekerlek{o.i16(), o.i16()};
      case 3: return girdi::Tus{o.u16(), o.mantik(), o.mantik()};
      case 4: return girdi::FareGoreli{o.i16(), o.i16()};
      case 5: return girdi::Kisayol{kisayol()};
      default: return girdi::Kalem{o.u16(), o.u16(), o.u16(), o.i8(), o.i8(), kalem_evresi()};
    }
  }

  PanoOgesi pano_ogesi() {
    // Index 0 is text. The only other index the bound permits is the image.
    if (o.sira(std::variant_size_v<PanoOgesi> - 1) == 0) return pano::Metin{o.metin()};
    return pano::Gorsel{o.baytlar()};
  }

  Mesaj kontrol_mesaji() {
    switch (o.sira(std::variant_size_v<Mesaj> - 1)) {
      case 0: {
        mesaj::Merhaba m;
        m.ad = o.metin();
        // `ham` fills the member in place, so this case is built step by step instead of with a
        // braced list.
        o.ham(m.acik);
        m.surum = o.u16();
        return m;
      }
      case 1: return mesaj::Imza{o.baytlar()};
      case 2: return mesaj::TabletBilgisi{tablet_bilgisi()};
      case 3: return mesaj::EslesmeKodu{o.metin(), o.u32()};
      case 4: {
        mesaj::Karar k;
        k.kabul = o.mantik();
        if (o.secenek()) k.neden = o.metin();
        if (o.secenek()) k.ekran = ekran_ayari();
        return k;
      }
      case 5: return mesaj::AnahtarKareIste{};
      case 6: return mesaj::KareAlindi{o.u32()};
      case 7: return mesaj::BitHizi{o.u32()};
      case 8: return mesaj::Ayril{};
      case 9: return mesaj::SaatSor{o.u64()};
      case 10: return mesaj::SaatYanit{o.u64(), o.u64()};
      case 11: return mesaj::Girdi{girdi_olayi()};
      // A bound of 1 limits the reply kind to 0 or 1.
      case 12: return mesaj::GirdiYaniti{static_cast<std::uint8_t>(o.sira(1)), o.u16()};
      case 13: return mesaj::Pil{o.bayt(), o.mantik()};
      // The default handles the last index, 14, which is the clipboard message.
      default: return mesaj::Pano{pano_ogesi()};
    }
  }

  KareBasligi kare_basligi() { return KareBasligi{o.u32(), o.u64(), o.mantik(), o.mantik()}; }
  DosyaBasligi dosya_basligi() { return DosyaBasligi{o.metin(), o.u64()}; }
};

template <class T, class F>
Sonuc<T> coz(std::span<const std::uint8_t> govde, std::string_view ne, F oku) {
  Okuyucu o(govde);
  // Success is judged only after the whole value is read. If the reader flagged a fault, the
  // partly filled value is discarded.
  T deger = oku(Cozucu{o});
  // The error carries `ne` as context plus the reader's fault text.
  if (o.kusur() != ikili::Kusur::Yok) return ortak::hata(ne, ikili::kusur_metni(o.kusur()));
  return deger;
}

// These prefixes are shared with bozuk_cerceve_mi, which recognises malformed-frame errors by
// their text.
constexpr std::string_view COK_BUYUK = "çerçeve çok büyük (";
constexpr std::string_view MESAJ_COZULEMEDI = "mesaj çözülemedi";

// For example, 20000000 gives COK_BUYUK followed by "20000000 bayt)".
std::string cok_buyuk(std::size_t uzunluk) { return fmt::format("{}{} bayt)", COK_BUYUK, uzunluk); }

}  // namespace

// Public entry points. Each one runs the two-pass kodla for its type.
std::vector<std::uint8_t> mesaj_kodla(const Mesaj& m) { return kodla(m); }
std::vector<std::uint8_t> kare_basligi_kodla(const KareBasligi& b) { return kodla(b); }
std::vector<std::uint8_t> dosya_basligi_kodla(const DosyaBasligi& b) { return kodla(b); }

Sonuc<Mesaj> mesaj_coz(std::span<const std::uint8_t> govde) {
  // Only control-message decode failures use MESAJ_COZULEMEDI, so bozuk_cerceve_mi can detect
  // them.
  return coz<Mesaj>(govde, MESAJ_COZULEMEDI, [](Cozucu c) { return c.kontrol_mesaji(); });
}
Sonuc<KareBasligi> kare_basligi_coz(std::span<const std::uint8_t> govde) {
  return coz<KareBasligi>(govde, "kare başlığı çözülemedi", [](Cozucu c) { return c.kare_basligi(); });
}
Sonuc<DosyaBasligi> dosya_basligi_coz(std::span<const std::uint8_t> govde) {
  return coz<DosyaBasligi>(govde, "dosya başlığı çözülemedi", [](Cozucu c) { return c.dosya_basligi(); });
}

std::array<std::uint8_t, 4> cerceve_oneki(std::uint32_t uzunluk) {
  // Big-endian layout: 0x00012345 becomes {0x00, 0x01, 0x23, 0x45}.
  return {static_cast<std::uint8_t>(uzunluk >> 24), static_cast<std::uint8_t>(uzunluk >> 16),
          static_cast<std::uint8_t>(uzunluk >> 8), static_cast<std::uint8_t>(uzunluk)};
}

tasima::awaitable<Sonuc<>> cerceve_govdesi_yaz(tasima::GonderAkisi& akis, std::span<const std::uint8_t> govde) {
  // The peer would reject it anyway; refusing here keeps the stream usable and says why.
  if (govde.size() > CERCEVE_SINIRI) co_return ortak::hata(cok_buyuk(govde.size()));
  // The size check above runs first, so the cast only sees lengths within CERCEVE_SINIRI.
  auto onek = cerceve_oneki(static_cast<std::uint32_t>(govde.size()));
  // If the prefix write fails, the body is never sent and the write error is returned.
  if (auto s = co_await akis.yaz(onek); !s) co_return s;
  co_return co_await akis.yaz(govde);
}

tasima::awaitable<Sonuc<>> cerceve_yaz(tasima::GonderAkisi& akis, const Mesaj& m) {
  auto govde = mesaj_kodla(m);
  co_return co_await cerceve_govdesi_yaz(akis, govde);
}

tasima::awaitable<Sonuc<std::vector<std::uint8_t>>> cerceve_govdesi_oku(tasima::AlAkisi& akis) {
  std::array<std::uint8_t, 4> onek{};
  if (auto s = co_await akis.tam_oku(onek); !s) co_return ortak::hata(std::move(s.error()));
  // Reassembles the big-endian prefix. For example, {0x00, 0x01, 0x23, 0x45} gives 74565.
  std::uint32_t uzunluk = static_cast<std::uint32_t>(onek[0]) << 24 | static_cast<std::uint32_t>(onek[1]) << 16 |
                          static_cast<std::uint32_t>(onek[2]) << 8 | onek[3];
  // Rejecting before the vector is built keeps a length sent by the peer from sizing an allocation
  // above the limit.
  if (uzunluk > CERCEVE_SINIRI) co_return ortak::hata(cok_buyuk(uzunluk));
  std::vector<std::uint8_t> govde(uzunluk);
  // `tam_oku` must fill the whole body. A failure here returns the transport error unchanged.
  if (auto s = co_await akis.tam_oku(govde); !s) co_return ortak::hata(std::move(s.error()));
  co_return std::move(govde);
}

tasima::awaitable<Sonuc<Mesaj>> cerceve_oku(tasima::AlAkisi& akis) {
  auto govde = co_await cerceve_govdesi_oku(akis);
  if (!govde) co_return ortak::hata(std::move(govde.error()));
  // Decode failures come back as MESAJ_COZULEMEDI errors, and transport failures keep their own
  // text.
  co_return mesaj_coz(*govde);
}

bool bozuk_cerceve_mi(const ortak::Hata& h) {
  // Counts oversize errors, and decode errors whose prefix is directly followed by ": ". A bare
  // prefix, header-decode errors and transport errors give false.
  return h.mesaj.starts_with(COK_BUYUK) ||
         (h.mesaj.starts_with(MESAJ_COZULEMEDI) && h.mesaj.substr(MESAJ_COZULEMEDI.size()).starts_with(": "));
}

}  // namespace ekran
