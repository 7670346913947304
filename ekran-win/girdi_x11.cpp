#include "ekran-win/girdi_x11.hpp"

#include <algorithm>
#include <cstdlib>

#include <xcb/xtest.h>

#include "ekran-win/girdi_kaydi.hpp"
#include "ekran-win/tarama_kodu.hpp"
#include "ekran-win/x11_baglanti.hpp"

namespace ekranwin {

namespace {

constexpr std::uint8_t X_TUS_FARKI = 8;  // X key codes are Linux key codes plus 8

class XGirdiAygiti final : public GirdiAygiti {
 public:
  XGirdiAygiti(XBaglantisi b, std::string ad) : b_(std::move(b)), ad_(std::move(ad)) {
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(b_.get())).data;
    kok_ = s->root;
    genislik_ = s->width_in_pixels;
    yukseklik_ = s->height_in_pixels;
    // The connection's own view of the screen size is fixed at connect time; a resize (RandR) is
    // told by a configure event on the root window.
    const std::uint32_t maske = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(b_.get(), kok_, XCB_CW_EVENT_MASK, &maske);
    xcb_flush(b_.get());
  }
  // The events sent last (the releases of a session's end among them) are handled before the
  // connection goes.
  ~XGirdiAygiti() override { std::free(xcb_get_input_focus_reply(b_.get(), xcb_get_input_focus(b_.get()), nullptr)); }

  SanalMasaustu sanal_masaustu() override {
    boyutu_yenile();
    return {0, 0, genislik_, yukseklik_};
  }

  std::optional<EkranBilgisi> ekran(const std::string& ad) override {
    if (ad != ad_) return std::nullopt;
    boyutu_yenile();
    return EkranBilgisi{ad_, 0, 0, genislik_, yukseklik_, true};
  }

  void fare_gonder(std::span<const FareGirdisi> girdiler) override {
    for (auto& g : girdiler) fare(g);
    xcb_flush(b_.get());
  }

  void klavye_gonder(const KlavyeGirdisi& g) override {
    auto tus = tarama_kodundan_tus(g.tarama, g.bayraklar & TUS_GENIS);
    if (!tus || *tus + X_TUS_FARKI > 255) return;
    sahte(g.bayraklar & TUS_BIRAK ? XCB_KEY_RELEASE : XCB_KEY_PRESS, static_cast<std::uint8_t>(*tus + X_TUS_FARKI));
    xcb_flush(b_.get());
  }

  bool kalem_aygiti_olustur() override { return kalem_.olustur(); }
  bool kalem_gonder(const KalemOrnegi& o) override { return kalem_.gonder(o); }
  void kalem_aygiti_birak() override { kalem_.aygit_var = false; }

 private:
  // Takes the screen's size from the resizes announced so far; never waits.
  void boyutu_yenile() {
    while (auto* o = xcb_poll_for_event(b_.get())) {
      if ((o->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
        auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(o);
        if (c->window == kok_) {
          genislik_ = c->width;
          yukseklik_ = c->height;
        }
      }
      std::free(o);
    }
  }

  void sahte(std::uint8_t tur, std::uint8_t ayrinti, std::int16_t x = 0, std::int16_t y = 0) {
    xcb_test_fake_input(b_.get(), tur, ayrinti, XCB_CURRENT_TIME, tur == XCB_MOTION_NOTIFY ? kok_ : XCB_NONE, x, y, 0);
  }

  static std::int16_t kirp(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

  void tikla(std::uint8_t dugme) {
    sahte(XCB_BUTTON_PRESS, dugme);
    sahte(XCB_BUTTON_RELEASE, dugme);
  }

  // Wheel distance in notches of 120 becomes button clicks; a remainder waits for the next event.
  void tekerlek(std::int64_t& birikim, std::int32_t veri, std::uint8_t arti, std::uint8_t eksi) {
    birikim += veri;
    for (; birikim >= TEKERLEK_ADIMI; birikim -= TEKERLEK_ADIMI) tikla(arti);
    for (; birikim <= -std::int64_t{TEKERLEK_ADIMI}; birikim += TEKERLEK_ADIMI) tikla(eksi);
  }

  void fare(const FareGirdisi& g) {
    const std::uint32_t b = g.bayraklar;
    if (b & FARE_HAREKET) {
      if (b & FARE_MUTLAK) {
        boyutu_yenile();
        // Normalised 0..65535 across the virtual desktop back to pixels.
        const std::int64_t sx = genislik_ < 3 ? 1 : genislik_ - 1, sy = yukseklik_ < 3 ? 1 : yukseklik_ - 1;
        const std::int64_t x = (std::int64_t{g.dx} * sx + 32767) / 65535;
        const std::int64_t y = (std::int64_t{g.dy} * sy + 32767) / 65535;
        sahte(XCB_MOTION_NOTIFY, 0, kirp(x), kirp(y));
      } else {
        sahte(XCB_MOTION_NOTIFY, 1, kirp(g.dx), kirp(g.dy));
      }
    }
    if (b & FARE_SOL_BAS) sahte(XCB_BUTTON_PRESS, 1);
    if (b & FARE_SOL_BIRAK) sahte(XCB_BUTTON_RELEASE, 1);
    if (b & FARE_SAG_BAS) sahte(XCB_BUTTON_PRESS, 3);
    if (b & FARE_SAG_BIRAK) sahte(XCB_BUTTON_RELEASE, 3);
    if (b & FARE_ORTA_BAS) sahte(XCB_BUTTON_PRESS, 2);
    if (b & FARE_ORTA_BIRAK) sahte(XCB_BUTTON_RELEASE, 2);
    if (b & FARE_TEKERLEK) tekerlek(dikey_, g.veri, 4, 5);         // away from the user scrolls up
    if (b & FARE_YATAY_TEKERLEK) tekerlek(yatay_, g.veri, 7, 6);   // positive scrolls right
  }

  XBaglantisi b_;
  std::string ad_;  // the output name of the screen, as capture names it
  xcb_window_t kok_ = 0;
  std::int32_t genislik_ = 0, yukseklik_ = 0;
  std::int64_t dikey_ = 0, yatay_ = 0;
  KalemKaydi kalem_;
};

}  // namespace

ortak::Sonuc<std::unique_ptr<GirdiAygiti>> x11_girdi_aygiti(const std::string& gorunum) {
  auto b = x_baglan(gorunum);
  if (!b) return ortak::hata(b.error());
  xcb_connection_t* c = b->get();
  auto* v = xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr);
  if (!v) return ortak::hata("X sunucusunda XTEST yok");
  std::free(v);
  return std::unique_ptr<GirdiAygiti>(std::make_unique<XGirdiAygiti>(std::move(*b), x_ekran_adi(gorunum, 0)));
}

}  // namespace ekranwin
