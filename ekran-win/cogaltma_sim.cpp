/*
 * Draws a simulated desktop in memory and hands it out at a fixed refresh rate. SimCogaltici
 * paints a background of colour ramps and a 64-pixel checker once. Each kare_al then waits for the
 * next refresh tick and moves a bar by repainting only its old and new columns. It reports the
 * whole image, with a pointer that steps along the middle row. The pointer shape is announced only
 * on the first frame. SimYakalamaSistemi holds the output list, rate and clock, and builds one
 * duplicator per output.
 */
#include "ekran-win/cogaltma_sim.hpp"

#include <algorithm>

namespace ekranwin {

namespace {

constexpr std::uint32_t IMLEC = 12;

class SimCogaltici final : public Cogaltici {
 public:
  // hz is clamped to at least 1, so 60 gives 16'666'666 ns between frames. Sizes are clamped to at
  // least one pixel. sonraki_ starts at now, so the first acquire does not wait.
  SimCogaltici(const EkranBilgisi& e, std::uint32_t hz, const ortak::Saat& saat)
      : saat_(saat),
        aralik_(std::chrono::nanoseconds(1'000'000'000) / std::max<std::uint32_t>(hz, 1)),
        sonraki_(saat.monoton()),
        resim_(Doku::yeni(static_cast<std::uint32_t>(std::max(e.genislik, 1)),
                          static_cast<std::uint32_t>(std::max(e.yukseklik, 1)))) {
    for (std::uint32_t y = 0; y < resim_.yukseklik; ++y)
      for (std::uint32_t x = 0; x < resim_.genislik; ++x) zemin(x, y);
    // A white arrow-like triangle with a dark edge, straight alpha.
    sekil_.assign(IMLEC * IMLEC * 4, 0);
    for (std::uint32_t y = 0; y < IMLEC; ++y)
      for (std::uint32_t x = 0; x <= y; ++x) {
        std::uint8_t* p = sekil_.data() + (y * IMLEC + x) * 4;
        const std::uint8_t v = (x == 0 || x == y || y == IMLEC - 1) ? 0 : 255;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
  }

  // If the next tick is further off than bekleme_ms, the whole wait is slept and nothing is
  // returned. For example, a tick 20 ms away with a 16 ms wait sleeps 16 ms and returns none.
  // Otherwise it sleeps until the tick and draws.
  ortak::Sonuc<std::optional<CogaltmaKaresi>> kare_al(std::uint32_t bekleme_ms) override {
    const auto simdi = saat_.monoton();
    if (simdi < sonraki_) {
      const auto bekleme = std::chrono::milliseconds(bekleme_ms);
      if (sonraki_ - simdi > bekleme) {
        saat_.uyu(bekleme);
        return std::optional<CogaltmaKaresi>{};
      }
      saat_.uyu(sonraki_ - simdi);
    }
    // Taking the later of the planned tick and now stops a late caller from getting a burst of
    // catch-up frames. For example, with sonraki_ at 100 ms, a 16.7 ms interval and now at 200 ms,
    // the next tick becomes 200 ms.
    sonraki_ = std::max(sonraki_ + aralik_, saat_.monoton());
    ciz();
    ++sayac_;
    CogaltmaKaresi k;
    // OR-ing in 1 makes the reading odd, so it is never zero, which is what marks a frame as new.
    k.son_sunum = std::chrono::duration_cast<std::chrono::nanoseconds>(saat_.monoton().time_since_epoch()).count() | 1;
    k.masaustu = resim_.alan();  // the bar spans every row: no rows of its own
    k.son_fare = k.son_sunum;
    k.imlec_gorunur = true;
    const std::int32_t w = static_cast<std::int32_t>(resim_.genislik), h = static_cast<std::int32_t>(resim_.yukseklik);
    // The pointer moves 7 pixels a frame and wraps at the width: frame 300 on a 1920-wide screen
    // gives 2100 % 1920 = 180.
    k.imlec_x = static_cast<std::int32_t>((sayac_ * 7) % static_cast<std::uint64_t>(std::max(w, 1)));
    k.imlec_y = h / 2;
    if (sayac_ == 1) k.sekil_boyu = static_cast<std::uint32_t>(sekil_.size());
    return std::optional<CogaltmaKaresi>{k};
  }

  // The shape is a 12×12 colour image with 48 bytes per row. The first frame's sekil_boyu tells
  // the caller how large tampon must be.
  ortak::Sonuc<ImlecSekliBilgisi> imlec_sekli(std::span<std::uint8_t> tampon) override {
    if (tampon.size() < sekil_.size()) return ortak::hata("imleç arabelleği küçük");
    std::copy(sekil_.begin(), sekil_.end(), tampon.begin());
    return ImlecSekliBilgisi{ImlecRenkli, IMLEC, IMLEC, IMLEC * 4};
  }

  void kare_birak() override {}

 private:
  void zemin(std::uint32_t x, std::uint32_t y) {
    std::uint8_t* p = resim_.piksel(x, y);
    // Channel 0 ramps with x, channel 1 with y, and channel 2 alternates between two levels per
    // 64-pixel square. Alpha stays opaque; the bar never rewrites it.
    p[0] = static_cast<std::uint8_t>(x * 255 / resim_.genislik);
    p[1] = static_cast<std::uint8_t>(y * 255 / resim_.yukseklik);
    p[2] = ((x / 64 + y / 64) % 2) ? 160 : 60;
    p[3] = 255;
  }

  // Only the bar's old and new columns change: drawing stays cheap at any size.
  void ciz() {
    // The bar is 1/32 of the width, so 60 columns at 1920, and moves 8 columns a frame. The old
    // columns are restored before the new ones are drawn, so where they overlap the bar wins.
    const std::uint32_t w = resim_.genislik, bar = std::max<std::uint32_t>(w / 32, 1);
    const std::uint32_t eski = cubuk_, yeni = static_cast<std::uint32_t>((sayac_ * 8) % w);
    for (std::uint32_t y = 0; y < resim_.yukseklik; ++y) {
      for (std::uint32_t x = eski; x < std::min(eski + bar, w); ++x) zemin(x, y);
      for (std::uint32_t x = yeni; x < std::min(yeni + bar, w); ++x) {
        std::uint8_t* p = resim_.piksel(x, y);
        p[0] = static_cast<std::uint8_t>(y);
        p[1] = 240;
        p[2] = static_cast<std::uint8_t>(sayac_ * 3);
      }
    }
    cubuk_ = yeni;
  }

  const ortak::Saat& saat_;
  std::chrono::nanoseconds aralik_;
  ortak::MonotonZaman sonraki_;
  Doku resim_;
  std::vector<std::uint8_t> sekil_;
  std::uint64_t sayac_ = 0;
  std::uint32_t cubuk_ = 0;
};

class SimYakalamaSistemi final : public YakalamaSistemi {
 public:
  SimYakalamaSistemi(EkranListesi ekranlar, std::uint32_t hz, const ortak::Saat& saat)
      : ekranlar_(std::move(ekranlar)), hz_(hz), saat_(saat) {}
  ortak::Sonuc<std::vector<EkranBilgisi>> ekranlar() override { return ekranlar_(); }
  ortak::Sonuc<std::unique_ptr<Cogaltici>> cogalt(const EkranBilgisi& e) override {
    // Zero or negative sizes are refused here, before SimCogaltici's own clamping would hide them.
    if (e.genislik <= 0 || e.yukseklik <= 0) return ortak::hata("ekranın boyutu yok");
    return std::unique_ptr<Cogaltici>(std::make_unique<SimCogaltici>(e, hz_, saat_));
  }

 private:
  EkranListesi ekranlar_;
  std::uint32_t hz_;
  const ortak::Saat& saat_;
};

}  // namespace

std::unique_ptr<YakalamaSistemi> sim_yakalama_sistemi(EkranListesi ekranlar, std::uint32_t hz,
                                                      const ortak::Saat& saat) {
  return std::make_unique<SimYakalamaSistemi>(std::move(ekranlar), hz, saat);
}

EkranListesi tek_sim_ekrani() {
  // One output named SIM1 at the origin, 1920×1080, marked as the main screen.
  return [] { return ortak::Sonuc<std::vector<EkranBilgisi>>(std::vector{EkranBilgisi{"SIM1", 0, 0, 1920, 1080, true}}); };
}

}  // namespace ekranwin
