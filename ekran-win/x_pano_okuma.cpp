// The requestor's side of the X clipboard: fetching another program's item, the formats it
// offers first, within a time and size limit, large items in parts (INCR).
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "ekran-win/x_pano_dongusu.hpp"

namespace ekranwin::xpano {

namespace {

constexpr std::size_t HEDEF_SINIRI = 64 * 1024;  // bytes of the offered-formats list

std::string sure_metni(std::chrono::milliseconds s) {
  return s.count() % 1000 == 0 ? fmt::format("{} sn", s.count() / 1000) : fmt::format("{} ms", s.count());
}

std::string bayt_metni(std::size_t n) {
  constexpr std::size_t MIB = 1u << 20;
  return n % MIB == 0 ? fmt::format("{} MiB", n / MIB) : fmt::format("{} bayt", n);
}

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
  okuma_->tavan = Saat::now() + ayar_.okuma_suresi;
  ilerledi();
  donustur(a_.targets);
}

void Dongu::ilerledi() { okuma_->son = std::min(Saat::now() + ayar_.cevap_suresi, okuma_->tavan); }

void Dongu::okuma_suresi_doldu(Saat::time_point simdi) {
  auto& o = *okuma_;
  if (o.hedef == a_.png) {
    o.okunan.hata = simdi >= o.tavan ? fmt::format("okuma {} içinde bitmedi ({} bayt gelmişti)",
                                                   sure_metni(ayar_.okuma_suresi), o.veri.size())
                                     : fmt::format("sahibi {} boyunca bir şey göndermedi ({} bayt gelmişti)",
                                                   sure_metni(ayar_.cevap_suresi), o.veri.size());
  }
  okumayi_birak();
}

void Dongu::okumayi_birak() {
  okuma_penceresi_yenile();
  okuma_bitti();
}

void Dongu::donustur(xcb_atom_t hedef) {
  okuma_->hedef = hedef;
  okuma_->parcali = false;
  okuma_->veri = Baytlar{};
  xcb_delete_property(c_, okuma_penceresi_, a_.ozellik);
  // Owners take CurrentTime from requestors; the change number tells which ownership was read.
  xcb_convert_selection(c_, okuma_penceresi_, a_.clipboard, hedef, a_.ozellik, XCB_CURRENT_TIME);
}

std::size_t Dongu::okuma_siniri() const {
  if (okuma_->hedef == a_.targets) return HEDEF_SINIRI;
  if (okuma_->hedef == a_.png) return ayar_.png_siniri;
  return ayar_.metin_siniri;
}

bool Dongu::siniri_asan_reddedilir() const { return okuma_->hedef == a_.png; }

void Dongu::sinirda_reddet() {
  okuma_->okunan.hata = fmt::format("PNG {} sınırını aşıyor", bayt_metni(okuma_siniri()));
  hedef_olmadi();
}

void Dongu::okuma_secim(const xcb_selection_notify_event_t* e) {
  if (!okuma_ || e->requestor != okuma_penceresi_ || e->selection != a_.clipboard || e->target != okuma_->hedef)
    return;
  ilerledi();
  if (e->property == XCB_NONE) {
    hedef_olmadi();
    return;
  }
  if (e->property != a_.ozellik) return;
  const std::size_t sinir = okuma_siniri();
  // The type and the length, with nothing of the value but an INCR size.
  auto bas = ozellik_al(4, false);
  if (!bas) {
    hedef_olmadi();
    return;
  }
  if (bas->type == a_.incr) {
    // The announced size is only a lower bound: the parts may bring more.
    std::uint32_t duyurulan = 0;
    if (bas->format == 32 && xcb_get_property_value_length(bas.get()) >= 4)
      std::memcpy(&duyurulan, xcb_get_property_value(bas.get()), 4);
    if (duyurulan > sinir && siniri_asan_reddedilir()) {
      // Refused unread: the size is left undeleted, and the owner waits on a window that goes.
      okuma_penceresi_yenile();
      sinirda_reddet();
      return;
    }
    // No size announced: room for all the read may take at once, whose pages become resident only
    // as they are written; growing to it part by part would copy what came so far.
    okuma_->veri.reserve(duyurulan == 0 ? sinir + 1 : kapasite(duyurulan));
    // Deleting the size asks for the first part.
    xcb_delete_property(c_, okuma_penceresi_, a_.ozellik);
    okuma_->parcali = true;
    return;
  }
  if (xcb_get_property_value_length(bas.get()) + std::size_t{bas->bytes_after} > sinir && siniri_asan_reddedilir()) {
    // Refused unread; the server's copy is dropped too.
    xcb_delete_property(c_, okuma_penceresi_, a_.ozellik);
    sinirda_reddet();
    return;
  }
  auto y = ozellik_al(sinir + 1);
  if (!y) {
    hedef_olmadi();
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
  ilerledi();
  const std::size_t sinir = okuma_siniri();
  auto y = ozellik_al(sinir + 1 - std::min(sinir + 1, okuma_->veri.size()));
  if (!y) {
    okuma_penceresi_yenile();
    hedef_olmadi();
    return;
  }
  if (xcb_get_property_value_length(y.get()) == 0 && y->bytes_after == 0) {
    hedef_tamam();  // the empty part: all there is
    return;
  }
  if (!parca_ekle(y.get())) {
    okuma_penceresi_yenile();
    hedef_olmadi();
    return;
  }
  if (okuma_->veri.size() > sinir || y->bytes_after > 0) {
    // Past the limit: the rest is not fetched, and the owner's next part must not reach the next read.
    okuma_penceresi_yenile();
    hedef_tamam();
  }
}

Yanit<xcb_get_property_reply_t> Dongu::ozellik_al(std::size_t bayt, bool sil) {
  const auto uzunluk = static_cast<std::uint32_t>((bayt + 3) / 4);
  return Yanit<xcb_get_property_reply_t>(xcb_get_property_reply(
      c_, xcb_get_property(c_, sil, okuma_penceresi_, a_.ozellik, XCB_GET_PROPERTY_TYPE_ANY, 0, uzunluk), nullptr));
}

bool Dongu::parca_ekle(const xcb_get_property_reply_t* y) {
  const int bicim = okuma_->hedef == a_.targets ? 32 : 8;
  if (y->format != bicim) return false;
  auto* p = static_cast<const std::uint8_t*>(xcb_get_property_value(y));
  auto& v = okuma_->veri;
  // Cut at one byte past the bound: the server hands out whole 32-bit units, so a value may bring
  // up to three bytes more than was asked for, which would make the full buffer grow once more.
  const std::size_t n = std::min<std::size_t>(xcb_get_property_value_length(y), okuma_siniri() + 1 - v.size());
  if (v.size() + n > v.capacity()) v.reserve(kapasite(v.size() + n));
  v.insert(v.end(), p, p + n);
  return true;
}

std::size_t Dongu::kapasite(std::size_t gereken) const {
  const std::size_t tavan = okuma_siniri() + 1;
  const std::size_t yeni = std::max(gereken, okuma_->veri.capacity() * 2);
  return yeni > tavan / 2 ? tavan : yeni;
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
      sinirda_reddet();
      return;
    }
    // A read that announced no size reserved room for the largest image: what is kept has its size.
    if (o.veri.capacity() / 2 > o.veri.size()) o.veri.shrink_to_fit();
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

void Dongu::okuma_penceresi_yenile() {
  xcb_destroy_window(c_, okuma_penceresi_);
  okuma_penceresi_ = pencere_ac();
}

}  // namespace ekranwin::xpano
