// The requestor's side of the X clipboard: fetching another program's item, the formats it
// offers first, within a time and size limit, large items in parts (INCR).
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "app/x_pano_dongusu.hpp"

namespace app::xpano {

namespace {

constexpr std::size_t HEDEF_SINIRI = 64 * 1024;  // bytes of the offered-formats list

}  // namespace

void Dongu::okuma_baslat(OkumaIstegi istek) {
  Okunan o;
  o.sira = ortak_->sira.load();
  // The selection cannot be asked of this loop while it runs: the host answers from its own item.
  if (sahip_) {
    if (sahip_->metin)
      o.metin = std::string(sahip_->metin->begin(), sahip_->metin->end());
    else
      o.png = sahip_->png;
    istek.sonuc.set_value(std::move(o));
    return;
  }
  okuma_.emplace();
  okuma_->sonuc = std::move(istek.sonuc);
  okuma_->okunan = std::move(o);
  okuma_->son = Saat::now() + ayar_.okuma_suresi;
  donustur(a_.targets);
}

void Dongu::donustur(xcb_atom_t hedef) {
  okuma_->hedef = hedef;
  okuma_->parcali = false;
  okuma_->veri.clear();
  xcb_delete_property(c_, pencere_, a_.ozellik);
  // Owners take CurrentTime from requestors; the change number tells which ownership was read.
  xcb_convert_selection(c_, pencere_, a_.clipboard, hedef, a_.ozellik, XCB_CURRENT_TIME);
}

std::size_t Dongu::okuma_siniri() const {
  if (okuma_->hedef == a_.targets) return HEDEF_SINIRI;
  if (okuma_->hedef == a_.png) return ayar_.png_siniri;
  return ayar_.metin_siniri;
}

void Dongu::okuma_secim(const xcb_selection_notify_event_t* e) {
  if (!okuma_ || e->requestor != pencere_ || e->selection != a_.clipboard || e->target != okuma_->hedef) return;
  if (e->property == XCB_NONE) {
    hedef_olmadi();
    return;
  }
  if (e->property != a_.ozellik) return;  // an answer to a read given up on
  auto y = ozellik_al(okuma_siniri() + 1);
  if (!y) {
    hedef_olmadi();
    return;
  }
  if (y->type == a_.incr) {
    // Deleting the size (done by the read above) asks for the first part.
    okuma_->parcali = true;
    return;
  }
  if (!parca_ekle(y.get())) {
    hedef_olmadi();
    return;
  }
  // Asked for one byte past the limit: more than that left on the server is past it too.
  hedef_tamam();
}

void Dongu::okuma_parcasi(const xcb_property_notify_event_t* e) {
  if (!okuma_ || !okuma_->parcali || e->atom != a_.ozellik || e->state != XCB_PROPERTY_NEW_VALUE) return;
  const std::size_t sinir = okuma_siniri();
  auto y = ozellik_al(sinir + 1 - std::min(sinir + 1, okuma_->veri.size()));
  if (!y) {
    ozellik_yenile();
    hedef_olmadi();
    return;
  }
  if (xcb_get_property_value_length(y.get()) == 0 && y->bytes_after == 0) {
    hedef_tamam();  // the empty part: all there is
    return;
  }
  if (!parca_ekle(y.get())) {
    ozellik_yenile();
    hedef_olmadi();
    return;
  }
  if (okuma_->veri.size() > sinir || y->bytes_after > 0) {
    // Past the limit: the rest is not fetched, and the owner's next part must not reach the next read.
    ozellik_yenile();
    hedef_tamam();
  }
}

Yanit<xcb_get_property_reply_t> Dongu::ozellik_al(std::size_t bayt) {
  const auto uzunluk = static_cast<std::uint32_t>((bayt + 3) / 4);
  return Yanit<xcb_get_property_reply_t>(xcb_get_property_reply(
      c_, xcb_get_property(c_, 1, pencere_, a_.ozellik, XCB_GET_PROPERTY_TYPE_ANY, 0, uzunluk), nullptr));
}

bool Dongu::parca_ekle(const xcb_get_property_reply_t* y) {
  const int bicim = okuma_->hedef == a_.targets ? 32 : 8;
  if (y->format != bicim) return false;
  auto* p = static_cast<const std::uint8_t*>(xcb_get_property_value(y));
  okuma_->veri.insert(okuma_->veri.end(), p, p + xcb_get_property_value_length(y));  // in bytes
  return true;
}

void Dongu::hedef_tamam() {
  auto& o = *okuma_;
  const std::size_t sinir = okuma_siniri();
  if (o.hedef == a_.targets) {
    std::vector<xcb_atom_t> sunulan(o.veri.size() / 4);
    std::memcpy(sunulan.data(), o.veri.data(), sunulan.size() * 4);
    auto var = [&](xcb_atom_t a) { return std::find(sunulan.begin(), sunulan.end(), a) != sunulan.end(); };
    // Text first, in the order of preference; an image only after every text has failed.
    for (xcb_atom_t h : {a_.utf8, a_.metin_utf8, xcb_atom_t{XCB_ATOM_STRING}, a_.png})
      if (var(h)) o.siradaki.push_back(h);
    siradakine_gec();
    return;
  }
  if (o.hedef == a_.png) {
    if (o.veri.size() > sinir) {
      hedef_olmadi();
      return;
    }
    o.okunan.png = std::make_shared<const Baytlar>(std::move(o.veri));
  } else {
    o.okunan.metin = x_metni(o.veri, o.hedef == XCB_ATOM_STRING, ayar_.metin_siniri);
  }
  okuma_bitti();
}

void Dongu::hedef_olmadi() {
  // Without the list of formats nothing is asked for.
  if (okuma_->hedef == a_.targets) {
    okuma_bitti();
    return;
  }
  siradakine_gec();
}

void Dongu::siradakine_gec() {
  auto& o = *okuma_;
  if (o.siradaki.empty()) {
    okuma_bitti();
    return;
  }
  auto h = o.siradaki.front();
  o.siradaki.pop_front();
  donustur(h);
}

void Dongu::okuma_bitti() {
  auto o = std::move(*okuma_);
  okuma_.reset();
  o.sonuc.set_value(std::move(o.okunan));
}

void Dongu::ozellik_yenile() {
  const auto ad = fmt::format("RAVEZ_PANO_{}", ++ozellik_no_);
  Yanit<xcb_intern_atom_reply_t> y(
      xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr));
  if (y) a_.ozellik = y->atom;
}

}  // namespace app::xpano
