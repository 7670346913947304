#include "ekran-win/nv12.hpp"

#include <algorithm>
#include <cerrno>

#include "ekran-win/av_odunc.hpp"
#include "ekran-win/is_parcacigi.hpp"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ekranwin {

namespace {

struct KareSilici {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using AvKare = std::unique_ptr<AVFrame, KareSilici>;

// The output rows that input rows [ust, alt) reach. Scaling filters reach a few rows beyond, chroma
// (half height) twice as far: a margin on both sides keeps the result identical to a whole
// conversion. `hiza`: the alignment the scaler wants for output slices.
SatirAraligi cikis_araligi(SatirAraligi g, std::uint32_t gy, std::uint32_t cy, std::uint32_t hiza) {
  std::int64_t ust = g.ust, alt = g.alt;
  if (gy != cy) {
    const std::int64_t pay = 2 * ((std::int64_t{gy} + cy - 1) / cy) + 2;
    ust = (std::max<std::int64_t>(ust - pay, 0) * cy) / gy - 2;
    alt = ((alt + pay) * cy + gy - 1) / gy + 2;
  }
  ust = std::max<std::int64_t>(ust, 0) / hiza * hiza;
  alt = std::min<std::int64_t>((alt + hiza - 1) / hiza * hiza, cy);
  // The scaler refuses a slice of unaligned height even at the bottom, unless it is the whole image.
  if (alt == cy && (alt - ust) % hiza != 0) ust = 0;
  return {static_cast<std::uint32_t>(ust), static_cast<std::uint32_t>(std::max(alt, ust))};
}

}  // namespace

void Nv12Donusturucu::SwsSilici::operator()(SwsContext* s) const { sws_freeContext(s); }

ortak::Sonuc<Nv12Donusturucu> nv12_donusturucu_kur(std::uint32_t gg, std::uint32_t gy, std::uint32_t cg,
                                                   std::uint32_t cy) {
  if (gg == 0 || gy == 0 || cg == 0 || cy == 0 || gg > 16384 || gy > 16384 || cg > 16384 || cy > 16384)
    return ortak::hata(fmt::format("geçersiz boyut ({}×{} → {}×{})", gg, gy, cg, cy));
  Nv12Donusturucu d;
  d.giris_genislik = gg;
  d.giris_yukseklik = gy;
  SwsContext* s = sws_alloc_context();
  if (!s) return ortak::hata("renk dönüştürücü kurulamadı");
  d.sws.reset(s);
  const int esit = gg == cg && gy == cy;
  av_opt_set_int(s, "srcw", gg, 0);
  av_opt_set_int(s, "srch", gy, 0);
  av_opt_set_int(s, "src_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(s, "dstw", cg, 0);
  av_opt_set_int(s, "dsth", cy, 0);
  av_opt_set_int(s, "dst_format", AV_PIX_FMT_NV12, 0);
  av_opt_set_int(s, "sws_flags", esit ? SWS_POINT : SWS_BILINEAR, 0);
  // Slices of the picture are converted in parallel: the conversion sits on the latency path.
  av_opt_set_int(s, "threads", medya_is_parcacigi(), 0);
  if (sws_init_context(s, nullptr, nullptr) < 0) return ortak::hata("renk dönüştürücü kurulamadı");
  // Full-range RGB in, BT.709 studio-range YCbCr out.
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(s, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  for (auto& y : d.yuvalar) y = std::make_shared<Nv12Doku>(Nv12Doku::yeni(cg, cy));
  for (auto& e : d.eskimis) e = SatirKumesi::tumu(gy);
  return d;
}

ortak::Sonuc<std::shared_ptr<Nv12Doku>> nv12_donustur(Nv12Donusturucu& d, const DokuGorunumu& kaynak,
                                                      const std::optional<SatirKumesi>& degisen) {
  if (kaynak.genislik != d.giris_genislik || kaynak.yukseklik != d.giris_yukseklik || kaynak.veri == nullptr ||
      kaynak.adim < std::size_t{kaynak.genislik} * 4)
    return ortak::hata(boyut_uyusmuyor(kaynak.genislik, kaynak.yukseklik, d.giris_genislik, d.giris_yukseklik));
  for (auto& e : d.eskimis) e.ekle(degisen ? *degisen : SatirKumesi::tumu(kaynak.yukseklik));
  const std::size_t yuva = d.sayac % d.yuvalar.size();
  ++d.sayac;
  auto& hedef = d.yuvalar[yuva];
  if (d.eskimis[yuva].bos()) return hedef;

  SwsContext* s = d.sws.get();
  const std::uint32_t hiza = std::max(1u, sws_receive_slice_alignment(s));
  AvKare g(av_frame_alloc()), c(av_frame_alloc());
  if (!g || !c) return ortak::hata("renk dönüşümü başarısız");
  g->format = AV_PIX_FMT_BGRA;
  g->width = static_cast<int>(kaynak.genislik);
  g->height = static_cast<int>(kaynak.yukseklik);
  g->data[0] = const_cast<std::uint8_t*>(kaynak.veri);
  g->linesize[0] = static_cast<int>(kaynak.adim);
  g->buf[0] = av_odunc(kaynak.veri, kaynak.adim * kaynak.yukseklik);
  c->format = AV_PIX_FMT_NV12;
  c->width = static_cast<int>(hedef->genislik);
  c->height = static_cast<int>(hedef->yukseklik);
  c->data[0] = hedef->y.data();
  c->linesize[0] = static_cast<int>(hedef->y_adim);
  c->data[1] = hedef->uv.data();
  c->linesize[1] = static_cast<int>(hedef->uv_adim);
  c->buf[0] = av_odunc(hedef->y.data(), hedef->y.size());
  c->buf[1] = av_odunc(hedef->uv.data(), hedef->uv.size());
  if (!g->buf[0] || !c->buf[0] || !c->buf[1]) return ortak::hata("renk dönüşümü başarısız");

  // The scaler reads the whole input but writes only the rows asked for.
  SatirKumesi cikis;
  for (const auto& a : d.eskimis[yuva].araliklar()) {
    const auto o = cikis_araligi(a, d.giris_yukseklik, hedef->yukseklik, hiza);
    cikis.ekle(o.ust, o.alt);
  }
  int sonuc = sws_frame_start(s, c.get(), g.get());
  if (sonuc >= 0) sonuc = sws_send_slice(s, 0, kaynak.yukseklik);
  for (const auto& o : cikis.araliklar()) {
    if (sonuc < 0) break;
    sonuc = sws_receive_slice(s, o.ust, o.alt - o.ust);
  }
  sws_frame_end(s);
  if (sonuc < 0) return ortak::hata("renk dönüşümü başarısız");
  d.eskimis[yuva].temizle();
  return hedef;
}

}  // namespace ekranwin
