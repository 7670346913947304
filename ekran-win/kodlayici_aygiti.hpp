#pragma once
// The encoder below the encoding logic, shaped as an asynchronous transform: it announces by events
// when it wants input and when output is ready, takes one picture per input request, and hands out
// one access unit per output. Settings are written as properties; a refused one is simply refused.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ekran-win/doku.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

enum class AygitOlayi { GirdiIste, CiktiVar, Diger };

struct AygitOrnegi {
  std::vector<std::uint8_t> veri;          // Annex-B
  std::optional<std::int64_t> zaman_100ns;  // the input's sample time
  bool temiz_nokta = false;                // key frame
};

struct CiktiSonucu {
  enum Tur { Ornek, AkisDegisti, DahaGirdi } tur = DahaGirdi;
  AygitOrnegi ornek;
};

enum class KodekOzelligi {
  DusukGecikme,      // 1: low-latency mode
  HizDenetimKipi,    // 0: constant bitrate
  OrtalamaBitHizi,   // bit/s
  GopBoyu,           // frames between periodic key frames
  BKareSayisi,       // B-frames
  AnahtarKareZorla,  // 1: the next picture is a key frame
};

// The stream the encoder is opened for (its output and input types).
struct KodlayiciTurleri {
  bool hevc = false;
  std::uint32_t genislik = 0, yukseklik = 0, fps = 1;
  std::uint32_t bit_s = 0;
};

// Used by the one frame thread that owns it.
class KodlayiciAygiti {
 public:
  virtual ~KodlayiciAygiti() = default;
  // Never waits; none when no event is pending.
  virtual ortak::Sonuc<std::optional<AygitOlayi>> olay_al() = 0;
  virtual ortak::Sonuc<void> girdi_ver(const Nv12Doku& resim, std::int64_t zaman_100ns, std::int64_t sure_100ns) = 0;
  virtual ortak::Sonuc<CiktiSonucu> cikti_al() = 0;
  // After AkisDegisti: take the encoder's new output type.
  virtual ortak::Sonuc<void> cikti_turunu_yenile() = 0;
  virtual bool ozellik_yaz(KodekOzelligi ozellik, std::uint32_t deger) = 0;  // false: refused
  // Starts streaming with the properties written so far.
  virtual ortak::Sonuc<void> akisi_baslat() = 0;
  // The parameter sets of the output type, where the encoder keeps them apart from the stream.
  virtual std::optional<std::vector<std::uint8_t>> sira_basligi() = 0;
};

struct KodlayiciAdayi {
  std::string ad;  // shown to the user; may be empty
  std::function<ortak::Sonuc<std::unique_ptr<KodlayiciAygiti>>(const KodlayiciTurleri&)> etkinlestir;
};

// The encoders for a codec, best first.
using KodlayiciBulucu = std::function<std::vector<KodlayiciAdayi>(bool hevc)>;

// libavcodec: VAAPI where a render node answers and its driver encodes the codec, then libx264 or
// libx265.
std::vector<KodlayiciAdayi> av_kodlayicilari(bool hevc);

}  // namespace ekranwin
