#include "ekran-win/kalem_uinput.hpp"

#include <linux/input.h>
#include <linux/uinput.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

namespace ekranwin {

namespace {

struct Eksen {
  std::uint16_t kod;
  std::int32_t en_az, en_cok, cozunurluk;
};

std::array<Eksen, 5> eksenler(const SanalMasaustu& m) {
  auto kirp = [](std::int64_t v) {
    using S = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, S::min(), S::max()));
  };
  // Every axis spans at least two values: an empty desktop still makes a device.
  const std::int32_t sag = kirp(std::int64_t{m.x} + std::max<std::int64_t>(std::int64_t{m.genislik} - 1, 1));
  const std::int32_t alt = kirp(std::int64_t{m.y} + std::max<std::int64_t>(std::int64_t{m.yukseklik} - 1, 1));
  return {{{ABS_X, m.x, sag, KALEM_PIKSEL_MM},
           {ABS_Y, m.y, alt, KALEM_PIKSEL_MM},
           {ABS_PRESSURE, 0, KALEM_BASINC_UST, 0},
           {ABS_TILT_X, -KALEM_EGIM_SINIRI, KALEM_EGIM_SINIRI, KALEM_DERECE_RADYAN},
           {ABS_TILT_Y, -KALEM_EGIM_SINIRI, KALEM_EGIM_SINIRI, KALEM_DERECE_RADYAN}}};
}

template <class T>
std::uintptr_t adres(T& t) {
  return reinterpret_cast<std::uintptr_t>(&t);
}

ortak::Sonuc<> istek(UinputDosyasi& d, unsigned long i, std::uintptr_t arg, std::string_view ad) {
  if (const int e = d.ioctl(i, arg)) return ortak::hata(ad, ortak::sistem_hatasi(e));
  return {};
}

ortak::Sonuc<> hepsini_yaz(UinputDosyasi& d, std::span<const std::byte> veri, std::string_view ad) {
  const std::int64_t n = d.yaz(veri);
  if (n < 0) return ortak::hata(ad, ortak::sistem_hatasi(static_cast<int>(-n)));
  // uinput takes a whole record or refuses it.
  if (static_cast<std::size_t>(n) != veri.size()) return ortak::hata(ad, ortak::sistem_hatasi(EIO));
  return {};
}

// One tablet, from UI_DEV_CREATE until it is dropped.
class UinputTableti {
 public:
  static ortak::Sonuc<std::unique_ptr<UinputTableti>> olustur(const UinputAcici& ac, const SanalMasaustu& m);
  // Lifts the pen, then removes the device; the file closes after it.
  ~UinputTableti();

  // False when the frame was not written; the device then holds what it held before.
  bool gonder(const KalemOrnegi& o);
  const SanalMasaustu& masaustu() const { return masaustu_; }

 private:
  // What the device holds. The kernel starts every axis at 0 with no key down, and drops an event
  // that repeats the value it holds: only changes are written, so what a reader gets is what we wrote.
  struct Hal {
    std::int32_t x = 0, y = 0, basinc = 0, egim_x = 0, egim_y = 0;
    bool arac = false, temas = false;  // BTN_TOOL_PEN (in range), BTN_TOUCH
  };

  UinputTableti(std::unique_ptr<UinputDosyasi> d, const SanalMasaustu& m) : dosya_(std::move(d)), masaustu_(m) {}
  static ortak::Sonuc<> kur(UinputDosyasi& d, const std::array<Eksen, 5>& eksen);
  bool yaz(const Hal& yeni);

  std::unique_ptr<UinputDosyasi> dosya_;
  SanalMasaustu masaustu_;
  Hal hal_;
};

ortak::Sonuc<> UinputTableti::kur(UinputDosyasi& d, const std::array<Eksen, 5>& eksen) {
  using R = ortak::Sonuc<>;
  R r = istek(d, UI_SET_EVBIT, EV_KEY, "UI_SET_EVBIT");
  for (int kod : {BTN_TOOL_PEN, BTN_TOUCH})
    if (r) r = istek(d, UI_SET_KEYBIT, kod, "UI_SET_KEYBIT");
  if (r) r = istek(d, UI_SET_EVBIT, EV_ABS, "UI_SET_EVBIT");
  for (auto& e : eksen)
    if (r) r = istek(d, UI_SET_ABSBIT, e.kod, "UI_SET_ABSBIT");
  if (!r) return r;

  input_id kimlik{};
  kimlik.bustype = BUS_VIRTUAL;
  kimlik.version = 1;
  unsigned surum = 0;
  if (d.ioctl(UI_GET_VERSION, adres(surum)) == 0 && surum >= 5) {
    uinput_setup k{};
    k.id = kimlik;
    std::strncpy(k.name, KALEM_TABLETI_ADI, UINPUT_MAX_NAME_SIZE - 1);
    r = istek(d, UI_DEV_SETUP, adres(k), "UI_DEV_SETUP");
    for (auto& e : eksen) {
      if (!r) break;
      uinput_abs_setup a{};
      a.code = e.kod;
      a.absinfo.minimum = e.en_az;
      a.absinfo.maximum = e.en_cok;
      a.absinfo.resolution = e.cozunurluk;
      r = istek(d, UI_ABS_SETUP, adres(a), "UI_ABS_SETUP");
    }
  } else {
    // Kernels before 4.5 take the device as one record, with no axis resolution.
    uinput_user_dev k{};
    k.id = kimlik;
    std::strncpy(k.name, KALEM_TABLETI_ADI, UINPUT_MAX_NAME_SIZE - 1);
    for (auto& e : eksen) {
      k.absmin[e.kod] = e.en_az;
      k.absmax[e.kod] = e.en_cok;
    }
    r = hepsini_yaz(d, std::as_bytes(std::span{&k, 1}), "uinput_user_dev");
  }
  if (r) r = istek(d, UI_DEV_CREATE, 0, "UI_DEV_CREATE");
  return r;
}

ortak::Sonuc<std::unique_ptr<UinputTableti>> UinputTableti::olustur(const UinputAcici& ac, const SanalMasaustu& m) {
  auto d = ac();
  if (!d) return ortak::hata(d.error());
  if (auto k = kur(**d, eksenler(m)); !k) return ortak::hata(k.error());  // the file closes with `d`
  return std::unique_ptr<UinputTableti>(new UinputTableti(std::move(*d), m));
}

UinputTableti::~UinputTableti() {
  Hal kalkik = hal_;
  kalkik.basinc = 0;
  kalkik.arac = kalkik.temas = false;
  yaz(kalkik);
  (void)dosya_->ioctl(UI_DEV_DESTROY);
}

bool UinputTableti::gonder(const KalemOrnegi& o) {
  const bool menzilde = o.bayraklar & (KALEM_MENZILDE | KALEM_TEMASTA);
  // A pen out of range that stays out has nothing to tell.
  if (!menzilde && !hal_.arac) return true;
  const auto e = eksenler(masaustu_);
  Hal yeni;
  yeni.x = std::clamp(o.x, e[0].en_az, e[0].en_cok);
  yeni.y = std::clamp(o.y, e[1].en_az, e[1].en_cok);
  yeni.basinc = static_cast<std::int32_t>(std::min<std::uint32_t>(o.basinc, KALEM_BASINC_UST));
  yeni.egim_x = std::clamp(o.egim_x, -KALEM_EGIM_SINIRI, KALEM_EGIM_SINIRI);
  yeni.egim_y = std::clamp(o.egim_y, -KALEM_EGIM_SINIRI, KALEM_EGIM_SINIRI);
  yeni.arac = menzilde;
  yeni.temas = o.bayraklar & KALEM_TEMASTA;
  return yaz(yeni);
}

bool UinputTableti::yaz(const Hal& yeni) {
  std::vector<input_event> cerceve;
  auto ekle = [&](std::uint16_t tur, std::uint16_t kod, std::int32_t deger) {
    input_event o{};
    o.type = tur;
    o.code = kod;
    o.value = deger;
    cerceve.push_back(o);
  };
  auto eksen = [&](std::uint16_t kod, std::int32_t eski, std::int32_t deger) {
    if (eski != deger) ekle(EV_ABS, kod, deger);
  };
  eksen(ABS_X, hal_.x, yeni.x);
  eksen(ABS_Y, hal_.y, yeni.y);
  eksen(ABS_PRESSURE, hal_.basinc, yeni.basinc);
  eksen(ABS_TILT_X, hal_.egim_x, yeni.egim_x);
  eksen(ABS_TILT_Y, hal_.egim_y, yeni.egim_y);
  // The tool comes into range before it touches and leaves range after it lifts.
  if (yeni.arac && !hal_.arac) ekle(EV_KEY, BTN_TOOL_PEN, 1);
  if (yeni.temas != hal_.temas) ekle(EV_KEY, BTN_TOUCH, yeni.temas);
  if (!yeni.arac && hal_.arac) ekle(EV_KEY, BTN_TOOL_PEN, 0);
  if (cerceve.empty()) return true;
  ekle(EV_SYN, SYN_REPORT, 0);
  if (!hepsini_yaz(*dosya_, std::as_bytes(std::span{cerceve}), "input_event")) return false;
  hal_ = yeni;
  return true;
}

class UinputKalemliAygit final : public GirdiAygiti {
 public:
  UinputKalemliAygit(std::unique_ptr<GirdiAygiti> ic, UinputAcici ac, std::ostream& hata)
      : ic_(std::move(ic)), ac_(std::move(ac)), hata_(hata) {}

  SanalMasaustu sanal_masaustu() override { return ic_->sanal_masaustu(); }
  std::optional<EkranBilgisi> ekran(const std::string& ad) override { return ic_->ekran(ad); }
  void fare_gonder(std::span<const FareGirdisi> g) override { ic_->fare_gonder(g); }
  void klavye_gonder(const KlavyeGirdisi& g) override { ic_->klavye_gonder(g); }

  bool kalem_aygiti_olustur() override {
    if (kayitta_) return ic_->kalem_aygiti_olustur();
    return tablet_ || tableti_kur();
  }

  bool kalem_gonder(const KalemOrnegi& o) override {
    // The tablet spans the desktop it was made for: a desktop resized or moved needs a new one.
    if (tablet_ && ic_->sanal_masaustu() != tablet_->masaustu()) {
      tablet_.reset();
      tableti_kur();
    }
    if (kayitta_) return ic_->kalem_gonder(o);
    return tablet_ && tablet_->gonder(o);
  }

  void kalem_aygiti_birak() override {
    tablet_.reset();
    if (kayitta_) ic_->kalem_aygiti_birak();
  }

 private:
  // On failure the pen goes to `ic_` from here on.
  bool tableti_kur() {
    auto t = UinputTableti::olustur(ac_, ic_->sanal_masaustu());
    if (t) {
      tablet_ = std::move(*t);
      return true;
    }
    hata_ << ortak::Hata::sebepli("kalem tableti kurulamadı, kalem kaydediliyor", t.error()).mesaj << std::endl;
    kayitta_ = true;
    return ic_->kalem_aygiti_olustur();
  }

  std::unique_ptr<GirdiAygiti> ic_;
  UinputAcici ac_;
  std::ostream& hata_;
  bool kayitta_ = false;
  std::unique_ptr<UinputTableti> tablet_;  // dropped before `ic_`
};

}  // namespace

std::unique_ptr<GirdiAygiti> uinput_kalemli(std::unique_ptr<GirdiAygiti> ic, UinputAcici ac, std::ostream& hata) {
  return std::make_unique<UinputKalemliAygit>(std::move(ic), std::move(ac), hata);
}

}  // namespace ekranwin
