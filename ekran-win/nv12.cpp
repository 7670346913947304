#include "ekran-win/nv12.hpp"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "ekran-win/av_odunc.hpp"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ekranwin {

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
  av_opt_set_int(s, "threads", std::min(4u, std::max(1u, std::thread::hardware_concurrency() / 2)), 0);
  if (sws_init_context(s, nullptr, nullptr) < 0) return ortak::hata("renk dönüştürücü kurulamadı");
  // Full-range RGB in, BT.709 studio-range YCbCr out.
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(s, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  for (auto& y : d.yuvalar) y = std::make_shared<Nv12Doku>(Nv12Doku::yeni(cg, cy));
  return d;
}

ortak::Sonuc<std::shared_ptr<Nv12Doku>> nv12_donustur(Nv12Donusturucu& d, const Doku& kaynak) {
  if (kaynak.genislik != d.giris_genislik || kaynak.yukseklik != d.giris_yukseklik ||
      kaynak.veri.size() < kaynak.adim * kaynak.yukseklik)
    return ortak::hata(boyut_uyusmuyor(kaynak.genislik, kaynak.yukseklik, d.giris_genislik, d.giris_yukseklik));
  auto& hedef = d.yuvalar[d.sayac % d.yuvalar.size()];
  ++d.sayac;

  AVFrame* g = av_frame_alloc();
  AVFrame* c = av_frame_alloc();
  g->format = AV_PIX_FMT_BGRA;
  g->width = static_cast<int>(kaynak.genislik);
  g->height = static_cast<int>(kaynak.yukseklik);
  g->data[0] = const_cast<std::uint8_t*>(kaynak.veri.data());
  g->linesize[0] = static_cast<int>(kaynak.adim);
  g->buf[0] = av_odunc(kaynak.veri.data(), kaynak.veri.size());
  c->format = AV_PIX_FMT_NV12;
  c->width = static_cast<int>(hedef->genislik);
  c->height = static_cast<int>(hedef->yukseklik);
  c->data[0] = hedef->y.data();
  c->linesize[0] = static_cast<int>(hedef->y_adim);
  c->data[1] = hedef->uv.data();
  c->linesize[1] = static_cast<int>(hedef->uv_adim);
  c->buf[0] = av_odunc(hedef->y.data(), hedef->y.size());
  c->buf[1] = av_odunc(hedef->uv.data(), hedef->uv.size());
  const int sonuc = (g->buf[0] && c->buf[0] && c->buf[1]) ? sws_scale_frame(d.sws.get(), c, g) : AVERROR(ENOMEM);
  av_frame_free(&g);
  av_frame_free(&c);
  if (sonuc < 0) return ortak::hata("renk dönüşümü başarısız");
  return hedef;
}

}  // namespace ekranwin
