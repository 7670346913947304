/*
 * Drives an asynchronous encoder device one picture at a time. kodlayici_kur configures the first
 * candidate that opens. kodla waits for an input credit, which each GirdiIste event adds to
 * girdi_hakki, then submits the picture and polls events until a packet is queued or the wait
 * ends. cikti_isle turns each sample into a packet on the Kodlayici's queue, and every call drains
 * that queue, so output that arrives late comes back from a later call.
 */
#include "ekran-win/kodlama.hpp"

namespace ekranwin {

namespace {
using namespace std::chrono_literals;
constexpr auto GIRDI_BEKLEME = 50ms;
constexpr auto CIKTI_BEKLEME = 40ms;
constexpr auto GIRDI_YOKLAMA = 500us;
constexpr auto CIKTI_YOKLAMA = 300us;

// Moves every queued packet out in arrival order and leaves the queue empty for the next call.
std::vector<ekran::KodluPaket> kuyrugu_bosalt(Kodlayici& k) {
  std::vector<ekran::KodluPaket> v(std::make_move_iterator(k.kuyruk.begin()), std::make_move_iterator(k.kuyruk.end()));
  k.kuyruk.clear();
  return v;
}

ortak::Sonuc<void> cikti_isle(Kodlayici& k) {
  auto c = k.aygit->cikti_al();
  if (!c) return ortak::hata(ortak::Hata::sebepli("kodlayıcı çıktısı", c.error()));
  switch (c->tur) {
    // A stream change yields no packet; only the output type is refreshed.
    case CiktiSonucu::AkisDegisti:
      return k.aygit->cikti_turunu_yenile();
    case CiktiSonucu::DahaGirdi:
      return {};
    case CiktiSonucu::Ornek:
      break;
  }
  ekran::KodluPaket p;
  p.veri = std::move(c->ornek.veri);
  // Sample times come in 100 ns units and are divided by 10, so 10000 becomes 1000 µs; a sample
  // with no time gets 0.
  p.zaman_us = c->ornek.zaman_100ns ? static_cast<std::uint64_t>(*c->ornek.zaman_100ns / 10) : 0;
  p.anahtar = c->ornek.temiz_nokta;
  if (p.anahtar) {
    // The header is read only while the cache is empty; a failed read leaves it empty, so the next
    // key frame tries again.
    if (k.sira_basligi.empty()) {
      if (auto b = k.aygit->sira_basligi()) k.sira_basligi = std::move(*b);
    }
    if (!parametre_kumesi_var_mi(p.veri, k.hevc) && !k.sira_basligi.empty())
      p.veri.insert(p.veri.begin(), k.sira_basligi.begin(), k.sira_basligi.end());
  }
  k.kuyruk.push_back(std::move(p));
  return {};
}

}  // namespace

// 4294967 × 1000 = 4294967000 still fits in 32 bits; 4294968 × 1000 would wrap, so any larger
// value returns the maximum.
std::uint32_t bit_hizi(std::uint32_t kbit_s) {
  return kbit_s > 4294967u ? 4294967295u : kbit_s * 1000u;
}

void kodek_degeri_yaz(KodlayiciAygiti& a, KodekOzelligi ozellik, std::uint32_t deger) {
  (void)a.ozellik_yaz(ozellik, deger);  // a refusal leaves the encoder's own choice
}

bool parametre_kumesi_var_mi(std::span<const std::uint8_t> v, bool hevc) {
  if (v.size() < 4) return false;
  // Looks for the three-byte start code 00 00 01, which also ends a four-byte one, then tests the
  // NAL header byte after it: H.264 type 7 in the low five bits, or HEVC type 32 or 33, whose type
  // sits in bits 1 to 6, so the mask 0x7C drops the lowest type bit.
  for (std::size_t p = 0; p + 3 < v.size(); ++p) {
    if (v[p] != 0 || v[p + 1] != 0 || v[p + 2] != 1) continue;
    const std::uint8_t b = v[p + 3];
    if (hevc ? (b & 0x7C) == 0x40 : (b & 0x1F) == 7) return true;
  }
  return false;
}

namespace {

ortak::Sonuc<Kodlayici> adayi_ac(const KodlayiciAdayi& aday, bool hevc, std::uint32_t genislik,
                                 std::uint32_t yukseklik, std::uint32_t fps, std::uint32_t kbit_s,
                                 const ortak::Saat& saat) {
  if (!aday.etkinlestir) return ortak::hata("kodlayıcı yok");
  Kodlayici k;
  k.ad = aday.ad;
  k.hevc = hevc;
  // fps 0 becomes 1 so the sample duration 10'000'000 / fps in kodla never divides by zero.
  k.fps = fps == 0 ? 1 : fps;
  k.saat = &saat;
  auto a = aday.etkinlestir(KodlayiciTurleri{hevc, genislik, yukseklik, k.fps, bit_hizi(kbit_s)});
  if (!a) return ortak::hata(a.error());
  k.aygit = std::move(*a);
  // Properties are written after the device exists and before the stream starts; any refusal is
  // ignored.
  kodek_degeri_yaz(*k.aygit, KodekOzelligi::DusukGecikme, 1);
  kodek_degeri_yaz(*k.aygit, KodekOzelligi::HizDenetimKipi, 0);
  kodek_degeri_yaz(*k.aygit, KodekOzelligi::OrtalamaBitHizi, bit_hizi(kbit_s));
  kodek_degeri_yaz(*k.aygit, KodekOzelligi::GopBoyu, 0x7FFFFFFF);  // key frames only at start and on request
  kodek_degeri_yaz(*k.aygit, KodekOzelligi::BKareSayisi, 0);
  // On a start failure, k is dropped together with its device.
  if (auto s = k.aygit->akisi_baslat(); !s) return ortak::hata(s.error());
  return k;
}

}  // namespace

ortak::Sonuc<Kodlayici> kodlayici_kur(const KodlayiciBulucu& bulucu, bool hevc, std::uint32_t genislik,
                                      std::uint32_t yukseklik, std::uint32_t fps, std::uint32_t kbit_s,
                                      const ortak::Saat& saat) {
  auto adaylar = bulucu(hevc);
  if (adaylar.empty()) return ortak::hata(fmt::format("{} donanım kodlayıcısı yok", hevc ? "HEVC" : "H.264"));
  // Best first; one that cannot be opened for this stream (a driver that lists the codec but cannot
  // encode it, say) gives way to the next. When none opens, the last refusal is the answer.
  ortak::Hata son{"kodlayıcı yok"};
  for (auto& aday : adaylar) {
    auto k = adayi_ac(aday, hevc, genislik, yukseklik, fps, kbit_s, saat);
    if (k) return k;
    son = std::move(k.error());
  }
  return ortak::hata(std::move(son));
}

ortak::Sonuc<bool> kodlayici_olay_isle(Kodlayici& k) {
  auto o = k.aygit->olay_al();
  if (!o) return ortak::hata(ortak::Hata::sebepli("kodlayıcı olayı", o.error()));
  if (!*o) return false;
  switch (**o) {
    case AygitOlayi::GirdiIste:
      ++k.girdi_hakki;
      break;
    case AygitOlayi::CiktiVar:
      if (auto s = cikti_isle(k); !s) return ortak::hata(s.error());
      break;
    case AygitOlayi::Diger:
      break;
  }
  return true;
}

ortak::Sonuc<std::vector<ekran::KodluPaket>> kodla(Kodlayici& k, const Nv12Doku& resim, std::uint64_t zaman_us) {
  const ortak::Saat& saat = *k.saat;
  const auto girdi_sonu = saat.monoton() + GIRDI_BEKLEME;
  while (k.girdi_hakki == 0) {
    auto o = kodlayici_olay_isle(k);
    if (!o) return ortak::hata(o.error());
    // The deadline is checked only when no event is pending, so a steady run of events keeps the
    // loop going without sleeping.
    if (!*o) {
      // No credit in time: this picture is not encoded.
      if (saat.monoton() >= girdi_sonu) return kuyrugu_bosalt(k);
      saat.uyu(GIRDI_YOKLAMA);
    }
  }
  // Microseconds × 10 give the device's 100 ns units, as does the duration: at 30 fps, 10'000'000
  // / 30 = 333333.
  const auto zaman_100ns = static_cast<std::int64_t>(zaman_us * 10);
  if (auto s = k.aygit->girdi_ver(resim, zaman_100ns, 10'000'000 / k.fps); !s) return ortak::hata(s.error());
  --k.girdi_hakki;

  const auto cikti_sonu = saat.monoton() + CIKTI_BEKLEME;
  // Waits only until the first packet is queued, not for this picture's own output; an empty
  // result after 40 ms is not an error.
  while (k.kuyruk.empty() && saat.monoton() < cikti_sonu) {
    auto o = kodlayici_olay_isle(k);
    if (!o) return ortak::hata(o.error());
    if (!*o) saat.uyu(CIKTI_YOKLAMA);
  }
  return kuyrugu_bosalt(k);
}

}  // namespace ekranwin
