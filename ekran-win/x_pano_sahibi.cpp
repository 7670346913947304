// The owner's side of the X clipboard: answering other programs' requests for the host's item,
// large answers in parts (INCR).
#include <algorithm>

#include "ekran-win/x11_olay.hpp"
#include "ekran-win/x_pano_dongusu.hpp"

namespace ekranwin::xpano {

void Dongu::istek_cevapla(const xcb_selection_request_event_t* e) {
  // A requestor that names no property is an old one: the answer goes into the target's name.
  const xcb_atom_t ozellik = e->property == XCB_NONE ? e->target : e->property;
  bool tamam = false;
  // A request from before the host took the selection is not for this item.
  if (e->selection == a_.clipboard && e->owner == pencere_ && sahip_ &&
      (e->time == XCB_CURRENT_TIME || e->time >= sahip_zamani_)) {
    if (e->target == a_.multiple)
      tamam = e->property != XCB_NONE && coklu_cevapla(e->requestor, ozellik);
    else
      tamam = cevapla(e->requestor, e->target, ozellik);
  }
  ekranwin::x_secim_bildir(c_, *e, tamam ? ozellik : XCB_NONE);
}

bool Dongu::cevapla(xcb_window_t pencere, xcb_atom_t hedef, xcb_atom_t ozellik) {
  if (hedef == a_.targets) {
    std::vector<xcb_atom_t> v{a_.targets, a_.timestamp, a_.multiple};
    for (auto& c : cevaplar_) v.push_back(c.hedef);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pencere, ozellik, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(v.size()), v.data());
    return true;
  }
  if (hedef == a_.timestamp) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pencere, ozellik, XCB_ATOM_INTEGER, 32, 1, &sahip_zamani_);
    return true;
  }
  auto c = std::find_if(cevaplar_.begin(), cevaplar_.end(), [&](const Cevap& c) { return c.hedef == hedef; });
  if (c == cevaplar_.end()) return false;
  ozellik_yaz(pencere, ozellik, c->tur, c->veri);
  return true;
}

bool Dongu::coklu_cevapla(xcb_window_t pencere, xcb_atom_t ozellik) {
  // The requestor's property holds (target, property) pairs; a pair that cannot be answered gets
  // None for its target, and the pairs go back into the property.
  Yanit<xcb_get_property_reply_t> y(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, pencere, ozellik, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16), nullptr));
  if (!y || y->format != 32) return false;
  auto* p = static_cast<const xcb_atom_t*>(xcb_get_property_value(y.get()));
  std::vector<xcb_atom_t> ciftler(p, p + xcb_get_property_value_length(y.get()) / 4);
  ciftler.resize(ciftler.size() / 2 * 2);
  for (std::size_t i = 0; i < ciftler.size(); i += 2) {
    const bool tamam =
        ciftler[i] != a_.multiple && ciftler[i + 1] != XCB_NONE && cevapla(pencere, ciftler[i], ciftler[i + 1]);
    if (!tamam) ciftler[i] = XCB_NONE;
  }
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pencere, ozellik, y->type, 32,
                      static_cast<std::uint32_t>(ciftler.size()), ciftler.data());
  return true;
}

void Dongu::ozellik_yaz(xcb_window_t pencere, xcb_atom_t ozellik, xcb_atom_t tur, const PaylasilanBaytlar& veri) {
  if (veri->size() <= parca_) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pencere, ozellik, tur, 8, static_cast<std::uint32_t>(veri->size()),
                        veri->data());
    return;
  }
  // In parts: the size first; each part follows once the requestor has deleted the one before,
  // and an empty part ends it.
  for (std::size_t i = aktarimlar_.size(); i-- > 0;)
    if (aktarimlar_[i].pencere == pencere && aktarimlar_[i].ozellik == ozellik)
      aktarimlar_.erase(aktarimlar_.begin() + i);
  const std::uint32_t maske = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, pencere, XCB_CW_EVENT_MASK, &maske);
  const auto boy = static_cast<std::uint32_t>(std::min<std::size_t>(veri->size(), UINT32_MAX));
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pencere, ozellik, a_.incr, 32, 1, &boy);
  aktarimlar_.push_back({pencere, ozellik, tur, veri, 0, Saat::now() + ayar_.parca_suresi});
}

void Dongu::aktarim_ilerlet(const xcb_property_notify_event_t* e) {
  if (e->state != XCB_PROPERTY_DELETE) return;
  for (std::size_t i = 0; i < aktarimlar_.size(); ++i) {
    auto& a = aktarimlar_[i];
    if (a.pencere != e->window || a.ozellik != e->atom) continue;
    const std::size_t n = std::min(parca_, a.veri->size() - a.konum);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, a.pencere, a.ozellik, a.tur, 8, static_cast<std::uint32_t>(n),
                        a.veri->data() + a.konum);
    if (n == 0) {
      aktarim_bitti(i);
    } else {
      a.konum += n;
      a.son = Saat::now() + ayar_.parca_suresi;
    }
    return;
  }
}

void Dongu::aktarimlari_birak(xcb_window_t pencere) {
  std::erase_if(aktarimlar_, [&](const Aktarim& a) { return a.pencere == pencere; });
}

void Dongu::aktarim_bitti(std::size_t i) {
  const xcb_window_t pencere = aktarimlar_[i].pencere;
  aktarimlar_.erase(aktarimlar_.begin() + static_cast<std::ptrdiff_t>(i));
  if (std::any_of(aktarimlar_.begin(), aktarimlar_.end(), [&](const Aktarim& a) { return a.pencere == pencere; }))
    return;
  // No more events from the requestor's window; one that is gone answers with an error, ignored.
  const std::uint32_t maske = XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(c_, pencere, XCB_CW_EVENT_MASK, &maske);
}

}  // namespace ekranwin::xpano
