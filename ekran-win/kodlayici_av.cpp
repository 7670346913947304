// The encoders of libavcodec behind the transform interface: each input is encoded at once and every
// access unit it yields is announced as output, followed by the next input request.
#include <malloc.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "ekran-win/av_odunc.hpp"
#include "ekran-win/is_parcacigi.hpp"
#include "ekran-win/kodlayici_aygiti.hpp"
#include "ekran-win/vaapi.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace ekranwin {

namespace {

std::string av_metni(int e) {
  char t[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, t, sizeof t);
  return t;
}

struct Silici {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVFrame* f) const { av_frame_free(&f); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};
template <class T>
using Av = std::unique_ptr<T, Silici>;

enum class Tur { X264, X265, Vaapi };

class AvKodlayici final : public KodlayiciAygiti {
 public:
  AvKodlayici(const AVCodec* kodek, Tur tur, const KodlayiciTurleri& t, Av<AVBufferRef> donanim)
      : kodek_(kodek), tur_(tur), turler_(t), donanim_(std::move(donanim)) {
    bit_s_ = t.bit_s;
  }

  // libx265 frees thousands of blocks below the mapping threshold when it closes; glibc keeps their
  // pages in its arenas (it gives back only an arena's top, and any block still in use above them
  // pins them), so every session would leave a few hundred KB resident. Trimming hands the free pages
  // of every arena back to the system, once a session (some 20 ms at 2732×2048); not for an encoder
  // that never opened (a candidate tried at a session's start).
  ~AvKodlayici() override {
    const bool acildi = ctx_ != nullptr;
    if (tur_ == Tur::X265) kapanis_karesi();
    ctx_.reset();
    kare_.reset();
    duzlem_.reset();
    paket_.reset();
    if (acildi) malloc_trim(0);
  }

  ortak::Sonuc<std::optional<AygitOlayi>> olay_al() override {
    if (olaylar_.empty()) return std::optional<AygitOlayi>{};
    auto o = olaylar_.front();
    olaylar_.pop_front();
    return std::optional<AygitOlayi>{o};
  }

  ortak::Sonuc<void> akisi_baslat() override {
    Av<AVCodecContext> c(avcodec_alloc_context3(kodek_));
    if (!c) return ortak::hata("kodlayıcı bağlamı yok");
    c->width = static_cast<int>(turler_.genislik);
    c->height = static_cast<int>(turler_.yukseklik);
    c->time_base = AVRational{1, 10'000'000};  // sample times are in 100 ns units
    c->framerate = AVRational{static_cast<int>(turler_.fps), 1};
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->max_b_frames = b_kare_;
    hiz_ayarla(c.get());
    AVDictionary* s = nullptr;
    switch (tur_) {
      case Tur::X264:
        c->pix_fmt = AV_PIX_FMT_NV12;
        c->gop_size = -1;  // the keyint below rules
        // Slices of one picture on several threads: a picture is done when its call returns, where
        // frame threads would hold each picture back by a frame per extra thread.
        c->thread_count = static_cast<int>(medya_is_parcacigi());
        c->thread_type = FF_THREAD_SLICE;
        av_dict_set(&s, "preset", "ultrafast", 0);
        if (dusuk_gecikme_) av_dict_set(&s, "tune", "zerolatency", 0);
        av_dict_set(&s, "profile", "high", 0);
        av_dict_set(&s, "forced-idr", "1", 0);
        av_dict_set(&s, "x264-params", fmt::format("keyint={}:scenecut=0:bframes={}", gop_metni(), b_kare_).c_str(), 0);
        break;
      case Tur::X265:
        c->pix_fmt = AV_PIX_FMT_YUV420P;  // libx265 takes planar chroma only
        av_dict_set(&s, "preset", "ultrafast", 0);
        if (dusuk_gecikme_) av_dict_set(&s, "tune", "zerolatency", 0);
        av_dict_set(&s, "profile", "main", 0);
        av_dict_set(&s, "forced-idr", "1", 0);
        // libx265 takes no thread count from libavcodec: left alone it starts a pool as large as the
        // machine. One frame thread (no frame of delay); the pool, which runs the rows of a picture
        // in a wavefront, gets as many threads as the x264 slices.
        // The sample adaptive offset filter runs on key frames only (ultrafast turns it off; on every
        // picture it costs two thirds more time): see kapanis_karesi.
        av_dict_set(&s, "x265-params",
                    fmt::format("log-level=error:keyint={}:scenecut=0:bframes={}:repeat-headers=1:info=0:"
                                "frame-threads=1:pools={}:lookahead-slices=0:sao=1:selective-sao=1",
                                gop_ == 0x7FFFFFFF ? -1 : static_cast<std::int64_t>(gop_), b_kare_, medya_is_parcacigi())
                        .c_str(),
                    0);
        break;
      case Tur::Vaapi: {
        c->pix_fmt = AV_PIX_FMT_VAAPI;
        c->gop_size = static_cast<int>(std::min<std::uint32_t>(gop_, 0x7FFFFFFF));
        Av<AVBufferRef> cerceveler(av_hwframe_ctx_alloc(donanim_.get()));
        if (!cerceveler) return ortak::hata("VAAPI çerçeve havuzu yok");
        auto* fc = reinterpret_cast<AVHWFramesContext*>(cerceveler->data);
        fc->format = AV_PIX_FMT_VAAPI;
        fc->sw_format = AV_PIX_FMT_NV12;
        fc->width = c->width;
        fc->height = c->height;
        fc->initial_pool_size = 8;
        if (int e = av_hwframe_ctx_init(cerceveler.get()); e < 0) return ortak::hata(av_metni(e));
        c->hw_frames_ctx = av_buffer_ref(cerceveler.get());
        av_dict_set(&s, "rc_mode", "CBR", 0);
        av_dict_set(&s, "profile", turler_.hevc ? "main" : "high", 0);
        break;
      }
    }
    const int e = avcodec_open2(c.get(), kodek_, &s);
    av_dict_free(&s);
    if (e < 0) return ortak::hata(av_metni(e));
    ctx_ = std::move(c);
    kare_.reset(av_frame_alloc());
    paket_.reset(av_packet_alloc());
    if (!kare_ || !paket_) return ortak::hata(av_metni(AVERROR(ENOMEM)));
    olaylar_.push_back(AygitOlayi::GirdiIste);
    return {};
  }

  ortak::Sonuc<void> girdi_ver(const Nv12Doku& r, std::int64_t zaman_100ns, std::int64_t sure_100ns) override {
    if (!ctx_) return ortak::hata("kodlayıcı başlatılmadı");
    if (r.genislik != turler_.genislik || r.yukseklik != turler_.yukseklik)
      return ortak::hata(boyut_uyusmuyor(r.genislik, r.yukseklik, turler_.genislik, turler_.yukseklik));
    if (tur_ == Tur::X264 && bit_degisti_) {
      // libx264 takes new rate settings between pictures without a restart.
      hiz_ayarla(ctx_.get());
      bit_degisti_ = false;
    }
    auto k = kare_hazirla(r);
    if (!k) return ortak::hata(k.error());
    AVFrame* f = *k;
    f->pts = zaman_100ns;
    f->pkt_duration = sure_100ns;
    f->pict_type = anahtar_ ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    anahtar_ = false;
    int e = avcodec_send_frame(ctx_.get(), f);
    if (f == kare_.get()) av_frame_unref(f);  // the planar picture keeps its buffer
    if (e < 0) return ortak::hata(av_metni(e));
    for (;;) {
      e = avcodec_receive_packet(ctx_.get(), paket_.get());
      if (e == AVERROR(EAGAIN)) break;
      if (e < 0) return ortak::hata(av_metni(e));
      AygitOrnegi o;
      o.veri.assign(paket_->data, paket_->data + paket_->size);
      if (paket_->pts != AV_NOPTS_VALUE) o.zaman_100ns = paket_->pts;
      o.temiz_nokta = paket_->flags & AV_PKT_FLAG_KEY;
      son_anahtar_ = o.temiz_nokta;
      ciktilar_.push_back(std::move(o));
      olaylar_.push_back(AygitOlayi::CiktiVar);
      av_packet_unref(paket_.get());
    }
    olaylar_.push_back(AygitOlayi::GirdiIste);
    return {};
  }

  ortak::Sonuc<CiktiSonucu> cikti_al() override {
    CiktiSonucu c;
    if (ciktilar_.empty()) return c;
    c.tur = CiktiSonucu::Ornek;
    c.ornek = std::move(ciktilar_.front());
    ciktilar_.pop_front();
    return c;
  }

  ortak::Sonuc<void> cikti_turunu_yenile() override { return {}; }

  bool ozellik_yaz(KodekOzelligi o, std::uint32_t deger) override {
    switch (o) {
      case KodekOzelligi::AnahtarKareZorla:
        anahtar_ = deger != 0;
        return true;
      case KodekOzelligi::OrtalamaBitHizi:
        if (ctx_ && tur_ != Tur::X264) return false;  // only libx264 reconfigures a running stream
        bit_s_ = deger;
        bit_degisti_ = true;
        return true;
      case KodekOzelligi::DusukGecikme:
        if (ctx_) return false;
        dusuk_gecikme_ = deger != 0;
        return true;
      case KodekOzelligi::HizDenetimKipi:
        return !ctx_ && deger == 0;  // constant bitrate only
      case KodekOzelligi::GopBoyu:
        if (ctx_) return false;
        gop_ = deger;
        return true;
      case KodekOzelligi::BKareSayisi:
        if (ctx_ || deger > 16) return false;
        b_kare_ = static_cast<int>(deger);
        return true;
    }
    return false;
  }

  std::optional<std::vector<std::uint8_t>> sira_basligi() override {
    if (!ctx_ || ctx_->extradata_size <= 0) return std::nullopt;
    return std::vector<std::uint8_t>(ctx_->extradata, ctx_->extradata + ctx_->extradata_size);
  }

 private:
  // libx265 3.5 builds the offset filter's row buffers when it opens, and frees them when it closes
  // only if the last picture it started was filtered, which with the filter on key frames alone means
  // a key frame: a stream that ended on any other picture would leave them behind (0.5 MB at
  // 2732×2048). Such a stream is closed with one more key frame, of a black picture (about half the
  // time of the last picture again: some 80 ms at 2732×2048), whose packet is dropped. The last
  // packet out is the last picture started only without B-frames, as sessions encode.
  void kapanis_karesi() {
    if (!ctx_ || !duzlem_ || son_anahtar_ || av_frame_make_writable(duzlem_.get()) < 0) return;
    AVFrame* h = duzlem_.get();
    std::memset(h->data[0], 16, std::size_t(h->linesize[0]) * h->height);
    const std::size_t renk = std::size_t(h->linesize[1]) * ((h->height + 1) / 2);
    std::memset(h->data[1], 128, renk);
    std::memset(h->data[2], 128, renk);
    h->pict_type = AV_PICTURE_TYPE_I;
    ++h->pts;
    if (avcodec_send_frame(ctx_.get(), h) < 0) return;
    while (avcodec_receive_packet(ctx_.get(), paket_.get()) == 0) av_packet_unref(paket_.get());
  }

  std::string gop_metni() const { return gop_ >= 0x7FFFFFFF ? "infinite" : std::to_string(gop_); }

  void hiz_ayarla(AVCodecContext* c) const {
    c->bit_rate = bit_s_;
    c->rc_max_rate = bit_s_;
    // A quarter second of buffer: room for a key frame, little queueing.
    c->rc_buffer_size = static_cast<int>(std::min<std::uint64_t>(bit_s_ / 4, 0x7FFFFFFF));
  }

  ortak::Sonuc<AVFrame*> kare_hazirla(const Nv12Doku& r) {
    AVFrame* f = kare_.get();
    f->width = static_cast<int>(r.genislik);
    f->height = static_cast<int>(r.yukseklik);
    if (tur_ == Tur::X264) {
      // Borrowed planes: libx264 copies the picture while it encodes it, inside this call, so the
      // library need not copy it first (as it would a picture that owns no buffer).
      f->format = AV_PIX_FMT_NV12;
      f->data[0] = const_cast<std::uint8_t*>(r.y.data());
      f->linesize[0] = static_cast<int>(r.y_adim);
      f->data[1] = const_cast<std::uint8_t*>(r.uv.data());
      f->linesize[1] = static_cast<int>(r.uv_adim);
      f->buf[0] = av_odunc(r.y.data(), r.y.size());
      f->buf[1] = av_odunc(r.uv.data(), r.uv.size());
      if (!f->buf[0] || !f->buf[1]) return ortak::hata(av_metni(AVERROR(ENOMEM)));
      return f;
    }
    // One planar picture for the whole stream: the encoder takes its own copy while it is sent, so the
    // buffer is free again for the next picture (make_writable copies only if someone kept it).
    if (!duzlem_) {
      duzlem_.reset(av_frame_alloc());
      if (!duzlem_) return ortak::hata(av_metni(AVERROR(ENOMEM)));
      duzlem_->format = tur_ == Tur::Vaapi ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
      duzlem_->width = f->width;
      duzlem_->height = f->height;
      if (int e = av_frame_get_buffer(duzlem_.get(), 0); e < 0) return ortak::hata(av_metni(e));
    } else if (int e = av_frame_make_writable(duzlem_.get()); e < 0) {
      return ortak::hata(av_metni(e));
    }
    AVFrame* h = duzlem_.get();
    const std::uint32_t cw = (r.genislik + 1) / 2, ch = (r.yukseklik + 1) / 2;
    for (std::uint32_t y = 0; y < r.yukseklik; ++y)
      std::memcpy(h->data[0] + std::size_t(y) * h->linesize[0], r.y.data() + y * r.y_adim, r.genislik);
    for (std::uint32_t y = 0; y < ch; ++y) {
      const std::uint8_t* s = r.uv.data() + y * r.uv_adim;
      if (tur_ == Tur::Vaapi) {
        std::memcpy(h->data[1] + std::size_t(y) * h->linesize[1], s, std::size_t{cw} * 2);
        continue;
      }
      std::uint8_t* u = h->data[1] + std::size_t(y) * h->linesize[1];
      std::uint8_t* v = h->data[2] + std::size_t(y) * h->linesize[2];
      for (std::uint32_t x = 0; x < cw; ++x) {
        u[x] = s[2 * x];
        v[x] = s[2 * x + 1];
      }
    }
    if (tur_ == Tur::Vaapi) {
      if (int e = av_hwframe_get_buffer(ctx_->hw_frames_ctx, f, 0); e < 0) return ortak::hata(av_metni(e));
      if (int e = av_hwframe_transfer_data(f, h, 0); e < 0) return ortak::hata(av_metni(e));
      return f;
    }
    return h;
  }

  const AVCodec* kodek_;
  Tur tur_;
  KodlayiciTurleri turler_;
  Av<AVBufferRef> donanim_;
  Av<AVCodecContext> ctx_;
  Av<AVFrame> kare_;
  Av<AVFrame> duzlem_;  // the planar copy: libx265's input, or VAAPI's upload source
  Av<AVPacket> paket_;
  std::deque<AygitOlayi> olaylar_;
  std::deque<AygitOrnegi> ciktilar_;
  bool dusuk_gecikme_ = false;
  std::uint32_t bit_s_ = 0;
  bool bit_degisti_ = false;
  std::uint32_t gop_ = 250;
  int b_kare_ = 2;
  bool anahtar_ = false;
  bool son_anahtar_ = false;  // the last packet out was a key frame
};

KodlayiciAdayi aday(const char* kodek_adi, Tur tur, Av<AVBufferRef> donanim, std::string ad) {
  const AVCodec* kodek = avcodec_find_encoder_by_name(kodek_adi);
  if (!kodek) return {};
  auto paylasilan = std::make_shared<Av<AVBufferRef>>(std::move(donanim));
  return {std::move(ad), [kodek, tur, paylasilan](const KodlayiciTurleri& t)
                             -> ortak::Sonuc<std::unique_ptr<KodlayiciAygiti>> {
            Av<AVBufferRef> d(*paylasilan ? av_buffer_ref(paylasilan->get()) : nullptr);
            return std::unique_ptr<KodlayiciAygiti>(std::make_unique<AvKodlayici>(kodek, tur, t, std::move(d)));
          }};
}

// libx265 allocates its per-picture data (pictures, CU and analysis arrays, row buffers: from a few
// hundred KB to several MB each) on the threads that feed and run it. glibc maps blocks from 128 KiB
// up on their own at first, but freeing one raises that threshold to the block's size, so from the
// second session on the same blocks are carved out of the per-thread arenas, which keep freed memory:
// every ended HEVC session left tens to hundreds of MB behind. A threshold set explicitly is never
// raised: glibc's own starting value, fixed, keeps these blocks mappings of their own, given back to
// the system when the encoder is torn down.
constexpr int AYRI_ESLEME_ESIGI = 128 * 1024;

void buyuk_bloklari_ayri_esle() {
  static const bool ayarlandi = mallopt(M_MMAP_THRESHOLD, AYRI_ESLEME_ESIGI) == 1;
  (void)ayarlandi;
}

}  // namespace

std::vector<KodlayiciAdayi> av_kodlayicilari(bool hevc) {
  buyuk_bloklari_ayri_esle();
  av_log_set_level(AV_LOG_ERROR);
  std::vector<KodlayiciAdayi> liste;
  // A render node is required for VAAPI; without one the library would only print errors.
  if (std::filesystem::exists("/dev/dri/renderD128")) {
    AVBufferRef* ham = nullptr;
    if (av_hwdevice_ctx_create(&ham, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) == 0) {
      Av<AVBufferRef> d(ham);
      // A driver that opens may still not encode this codec (it may only decode it).
      if (vaapi_kodlar_mi(hevc, va_profilleri(d.get()))) {
        auto a = aday(hevc ? "hevc_vaapi" : "h264_vaapi", Tur::Vaapi, std::move(d), hevc ? "VAAPI HEVC" : "VAAPI H.264");
        if (a.etkinlestir) liste.push_back(std::move(a));
      }
    }
  }
  auto a = aday(hevc ? "libx265" : "libx264", hevc ? Tur::X265 : Tur::X264, nullptr, hevc ? "x265" : "x264");
  if (a.etkinlestir) liste.push_back(std::move(a));
  return liste;
}

}  // namespace ekranwin
