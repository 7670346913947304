/*
 * Test-side decoding: Cozucu owns one libavcodec H.264 or HEVC decoder context plus a reusable
 * frame and packet, all freed by Ic's destructor. coz copies each input into the packet and sends
 * it. It then drains every finished picture and converts each to BGRA with swscale, using BT.709
 * coefficients, so the result can be compared with the source. psnr scores two such images over
 * their colour bytes.
 */
#include "ekran-win/test/cozucu.hpp"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace ekranwin::test {

struct Cozucu::Ic {
  AVCodecContext* c = nullptr;
  AVFrame* f = nullptr;
  AVPacket* p = nullptr;
  ~Ic() {
    avcodec_free_context(&c);
    av_frame_free(&f);
    av_packet_free(&p);
  }
};

Cozucu::Cozucu(bool hevc) : ic_(std::make_unique<Ic>()) {
  const AVCodec* k = avcodec_find_decoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  ic_->c = avcodec_alloc_context3(k);
  // A single thread avoids frame-threading delay, so each packet's pictures come back from the
  // same coz call.
  ic_->c->thread_count = 1;
  avcodec_open2(ic_->c, k, nullptr);
  ic_->f = av_frame_alloc();
  ic_->p = av_packet_alloc();
}

Cozucu::~Cozucu() = default;

ortak::Sonuc<std::vector<CozulenKare>> Cozucu::coz(std::span<const std::uint8_t> paket) {
  if (av_new_packet(ic_->p, static_cast<int>(paket.size())) < 0) return ortak::hata("paket ayrılamadı");
  std::copy(paket.begin(), paket.end(), ic_->p->data);
  const int e = avcodec_send_packet(ic_->c, ic_->p);
  // Once the packet is sent, the decoder holds its own reference to the data, so the packet is
  // released at once and can be reused on the next call.
  av_packet_unref(ic_->p);
  if (e < 0) return ortak::hata("paket çözülemedi");
  std::vector<CozulenKare> kareler;
  while (avcodec_receive_frame(ic_->c, ic_->f) == 0) {
    AVFrame* f = ic_->f;
    CozulenKare k;
    k.anahtar = f->key_frame;
    k.bgra = Doku::yeni(static_cast<std::uint32_t>(f->width), static_cast<std::uint32_t>(f->height));
    // A new scaler is created for each picture, with the same size in and out. Point sampling
    // keeps filtering from altering the pixels being compared.
    SwsContext* s = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                   AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The arguments are: source range 0 (limited), destination range 1 (full), brightness 0, and
    // contrast and saturation of 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(s, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* hedef[4] = {k.bgra.veri.data(), nullptr, nullptr, nullptr};
    int adim[4] = {static_cast<int>(k.bgra.adim), 0, 0, 0};
    sws_scale(s, f->data, f->linesize, 0, f->height, hedef, adim);
    sws_freeContext(s);
    // The frame is cleared so the next avcodec_receive_frame can fill it.
    av_frame_unref(f);
    kareler.push_back(std::move(k));
  }
  return kareler;
}

double psnr(const Doku& a, const Doku& b) {
  // Images of different sizes score 0 instead of failing.
  if (a.genislik != b.genislik || a.yukseklik != b.yukseklik) return 0;
  double toplam = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < a.yukseklik; ++y)
    for (std::uint32_t x = 0; x < a.genislik; ++x)
      for (int i = 0; i < 3; ++i) {
        // Indexes 0 to 2 are the B, G and R bytes of a BGRA pixel; alpha is skipped.
        const double d = double(a.piksel(x, y)[i]) - double(b.piksel(x, y)[i]);
        toplam += d * d;
        ++n;
      }
  // Identical images would divide by zero, so 99 dB stands in for a perfect match.
  if (toplam == 0) return 99;
  // For example, a mean squared error of 6.5025 gives 10·log10(65025 / 6.5025) = 40 dB.
  return 10 * std::log10(255.0 * 255.0 / (toplam / double(n)));
}

}  // namespace ekranwin::test
