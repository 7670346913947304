/*
 * Provides X programs for clipboard tests. XSahibi owns CLIPBOARD from an unmapped window of its
 * own and answers SelectionRequests on its own thread; an answer longer than the part size goes by
 * INCR, one part after each deletion of the property by the requestor. XIsteyici makes one
 * conversion at a time on the caller's thread, waiting up to 5 s for each notice, and follows INCR
 * to its end. sahiplen swaps the owner's formats and settings under a mutex, and the thread copies
 * them for each request; the list of running transfers is touched only by the thread.
 */
#include "ekran-win/test/x_pano_istemcisi.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ekran-win/x11_olay.hpp"
#include "sistem/calistirici.hpp"

namespace ekranwin::test {

namespace {

// Applies to each bekle call separately, so an INCR answer with many parts can take longer than 5
// s in total.
constexpr auto BEKLEME = std::chrono::seconds(5);
const char* const XCLIP = "/usr/bin/xclip";

template <class T>
struct Serbest {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, Serbest<T>>;

xcb_atom_t atom_al(xcb_connection_t* c, std::string_view ad) {
  Yanit<xcb_intern_atom_reply_t> y(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr));
  // only_if_exists is 0, so the server creates the atom when it is missing; XCB_NONE comes back
  // only when no reply arrives.
  return y ? y->atom : XCB_NONE;
}

// A 1×1 window that is never shown, with property changes reported.
xcb_window_t pencere_ac(xcb_connection_t* c) {
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t w = xcb_generate_id(c);
  const std::uint32_t maske = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // An InputOnly window is never mapped. It receives PropertyNotify for its own properties, which
  // the requestor relies on to see each INCR part arrive.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &maske);
  return w;
}

}  // namespace

// --- the owner ---

ortak::Sonuc<std::unique_ptr<XSahibi>> XSahibi::baglan(const std::string& gorunum) {
  auto b = ekranwin::x_baglan(gorunum);
  if (!b) return ortak::hata(b.error());
  auto s = std::unique_ptr<XSahibi>(new XSahibi);
  s->b_ = std::move(*b);
  xcb_connection_t* c = s->b_.get();
  s->clipboard_ = atom_al(c, "CLIPBOARD");
  s->targets_ = atom_al(c, "TARGETS");
  s->incr_ = atom_al(c, "INCR");
  s->pencere_ = pencere_ac(c);
  xcb_flush(c);
  // The stop signal: the destructor writes to this eventfd, which makes it readable, and the
  // thread's poll returns.
  s->dur_ = eventfd(0, EFD_CLOEXEC);
  // Started last, once every field the thread reads has been set. The thread holds a raw pointer,
  // so the destructor must join it before any member is destroyed.
  s->is_ = std::thread([p = s.get()] { p->dongu(); });
  return s;
}

XSahibi::~XSahibi() {
  std::uint64_t bir = 1;
  [[maybe_unused]] auto n = write(dur_, &bir, sizeof bir);
  // Joined before the eventfd is closed, so the thread never polls a closed descriptor.
  is_.join();
  close(dur_);
}

xcb_atom_t XSahibi::atom(std::string_view ad) { return atom_al(b_.get(), ad); }

bool XSahibi::sahiplen(std::vector<XBicim> bicimler, Ayar ayar) {
  {
    std::lock_guard k(kilit_);
    // A shared pointer to a const vector lets a transfer still running keep the old bytes alive
    // after a new sahiplen replaces them.
    bicimler_ = std::make_shared<const std::vector<XBicim>>(std::move(bicimler));
    ayar_ = ayar;
  }
  xcb_connection_t* c = b_.get();
  // The owner is set from the caller's thread while dongu reads the same connection; xcb
  // connections may be shared between threads. Asking for the owner afterwards is a round trip
  // confirming what the server decided.
  xcb_set_selection_owner(c, pencere_, clipboard_, XCB_CURRENT_TIME);
  Yanit<xcb_get_selection_owner_reply_t> y(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
  return y && y->owner == pencere_;
}

void XSahibi::dongu() {
  xcb_connection_t* c = b_.get();
  pollfd p[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {dur_, POLLIN, 0}};
  for (;;) {
    // Every queued event is handled before polling, because poll sees only the socket and not
    // events xcb has already read into its queue.
    while (xcb_generic_event_t* o = xcb_poll_for_event(c)) {
      const std::uint8_t tur = o->response_type & 0x7F;
      if (tur == XCB_SELECTION_REQUEST) {
        ++istekler_;
        cevapla(reinterpret_cast<xcb_selection_request_event_t*>(o));
      } else if (tur == XCB_PROPERTY_NOTIFY) {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(o);
        for (auto& a : aktarimlar_) {
          // Only the deletion of the transfer's own property on the requestor's window counts; it
          // means the requestor has taken the announcement or the last part.
          if (e->state != XCB_PROPERTY_DELETE || a.pencere != e->window || a.ozellik != e->atom) continue;
          // The first part follows the announcement at once.
          a.siradaki = std::chrono::steady_clock::now() + (a.gonderilen == 0 ? std::chrono::milliseconds(0) : a.aralik);
          break;
        }
      }
      std::free(o);
    }
    if (xcb_connection_has_error(c)) return;
    const auto siradaki = parcalari_gonder();
    xcb_flush(c);
    p[0].revents = p[1].revents = 0;
    // -1 waits until X data or the stop signal arrives. When a part is waiting, the timeout is the
    // time left, rounded up and never negative: a part due in 2.3 ms gives 3.
    int bekleme = -1;
    if (siradaki)
      bekleme = std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                                 *siradaki - std::chrono::steady_clock::now())
                                                 .count()));
    poll(p, 2, bekleme);
    // The stop signal is checked after poll, so it ends the loop even when X data arrived at the
    // same moment.
    if (p[1].revents) return;
  }
}

std::optional<std::chrono::steady_clock::time_point> XSahibi::parcalari_gonder() {
  xcb_connection_t* c = b_.get();
  const auto simdi = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> en_yakin;
  for (auto a = aktarimlar_.begin(); a != aktarimlar_.end();) {
    // Skips a transfer whose requestor has not yet taken the last part, and one that has reached
    // durdugu_parca; the latter stays in the list for as long as the owner exists, keeping its
    // requestor waiting.
    if (!a->siradaki || (a->durdugu_parca && a->gonderilen >= *a->durdugu_parca)) {
      ++a;
      continue;
    }
    if (*a->siradaki > simdi) {
      if (!en_yakin || *a->siradaki < *en_yakin) en_yakin = a->siradaki;
      ++a;
      continue;
    }
    // In an endless transfer the position wraps to the start, so a zero-length part is never sent
    // and the transfer is never erased.
    if (a->bitmez && a->konum == a->veri.size()) a->konum = 0;
    // n is 0 only once the data is used up, and that empty write is INCR's end marker. 10 bytes in
    // parts of 4 give 4, 4, 2 and then 0, and gonderilen ends at 4.
    std::size_t n = std::min(a->parca, a->veri.size() - a->konum);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, a->pencere, a->ozellik, a->tur, 8, static_cast<std::uint32_t>(n),
                        a->veri.data() + a->konum);
    a->konum += n;
    ++a->gonderilen;
    // Cleared so the next part waits for the requestor's next deletion.
    a->siradaki.reset();
    // erase returns the element after the erased one, so the loop continues from it without
    // advancing again.
    a = n == 0 ? aktarimlar_.erase(a) : a + 1;
  }
  return en_yakin;
}

void XSahibi::cevapla(const xcb_selection_request_event_t* e) {
  Bicimler bicimler;
  Ayar ayar;
  {
    std::lock_guard k(kilit_);
    // Copied under the lock so a sahiplen in the middle of an answer cannot change it; the shared
    // pointer copy also keeps the vector alive.
    bicimler = bicimler_;
    ayar = ayar_;
  }
  // A silent owner writes no property and sends no notice, so the requestor waits until it times
  // out; the request has already been counted.
  if (ayar.sessiz) return;
  xcb_connection_t* c = b_.get();
  bool tamam = false;
  if (e->target == targets_) {
    // The list starts with TARGETS itself and then every format's target, including those marked
    // to be refused.
    std::vector<xcb_atom_t> v{targets_};
    for (auto& b : *bicimler) v.push_back(atom(b.hedef));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, e->requestor, e->property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(v.size()), v.data());
    tamam = true;
  } else {
    for (auto& b : *bicimler) {
      // The first format with a matching target answers; later formats with the same target are
      // never reached.
      if (atom(b.hedef) != e->target) continue;
      // Leaving with tamam still false makes the notice name no property, which is how a refusal
      // reaches the requestor.
      if (b.reddet) break;
      const xcb_atom_t tur = atom(b.tur.empty() ? b.hedef : b.tur);
      // INCR only when parca is nonzero and the data is strictly longer: 4 bytes with parts of 4
      // are answered directly.
      if (ayar.parca != 0 && b.veri.size() > ayar.parca) {
        const std::uint32_t maske = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Event masks are held per client, so selecting PropertyChange on the requestor's window
        // does not change what the requestor itself receives; it lets this thread see the
        // deletions.
        xcb_change_window_attributes(c, e->requestor, XCB_CW_EVENT_MASK, &maske);
        const auto boy = ayar.duyurulan.value_or(static_cast<std::uint32_t>(b.veri.size()));
        // The INCR property holds one 32-bit size, duyurulan when set; the parts themselves are
        // cut from the real data whatever this says.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, e->requestor, e->property, incr_, 32, 1, &boy);
        // The transfer starts with no due time, so its first part waits until the requestor
        // deletes the INCR property.
        aktarimlar_.push_back({e->requestor, e->property, tur, bicimler, b.veri, ayar.parca, ayar.bitmez, ayar.aralik,
                               ayar.durdugu_parca});
      } else {
        // The item count is in units of the format: 12 bytes at format 32 is 3 items, at format 8
        // it is 12.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, e->requestor, e->property, tur, b.bicim,
                            static_cast<std::uint32_t>(b.veri.size() / (b.bicim / 8)), b.veri.data());
      }
      tamam = true;
      break;
    }
  }
  // The notice names the property when an answer was written and XCB_NONE when the target is
  // unknown or refused.
  ekranwin::x_secim_bildir(c, *e, tamam ? e->property : XCB_NONE);
}

// --- the requestor ---

ortak::Sonuc<std::unique_ptr<XIsteyici>> XIsteyici::baglan(const std::string& gorunum) {
  auto b = ekranwin::x_baglan(gorunum);
  if (!b) return ortak::hata(b.error());
  auto i = std::unique_ptr<XIsteyici>(new XIsteyici);
  i->b_ = std::move(*b);
  i->clipboard_ = atom_al(i->b_.get(), "CLIPBOARD");
  i->incr_ = atom_al(i->b_.get(), "INCR");
  // Nothing is flushed here; the window's creation reaches the server with the first flush in
  // donustur.
  i->pencere_ = pencere_ac(i->b_.get());
  return i;
}

xcb_atom_t XIsteyici::atom(std::string_view ad) { return atom_al(b_.get(), ad); }

std::string XIsteyici::atom_adi(xcb_atom_t a) {
  Yanit<xcb_get_atom_name_reply_t> y(xcb_get_atom_name_reply(b_.get(), xcb_get_atom_name(b_.get(), a), nullptr));
  // An empty name stands for a failed lookup.
  if (!y) return {};
  return std::string(xcb_get_atom_name_name(y.get()), xcb_get_atom_name_name_length(y.get()));
}

template <class F>
xcb_generic_event_t* XIsteyici::bekle(F kosul) {
  xcb_connection_t* c = b_.get();
  // The deadline is fixed once, so events rejected by kosul do not extend it.
  const auto son = std::chrono::steady_clock::now() + BEKLEME;
  for (;;) {
    while (xcb_generic_event_t* o = xcb_poll_for_event(c)) {
      // The caller owns and frees the accepted event; rejected events are dropped and cannot be
      // seen by a later wait.
      if (kosul(o)) return o;
      std::free(o);
    }
    const auto kalan = son - std::chrono::steady_clock::now();
    if (kalan <= std::chrono::steady_clock::duration::zero() || xcb_connection_has_error(c)) return nullptr;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    // Rounding up keeps poll from spinning with a zero timeout while less than a millisecond
    // remains: 1.2 ms becomes 2.
    poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kalan).count()));
  }
}

std::optional<xcb_atom_t> XIsteyici::donustur(xcb_atom_t hedef, xcb_atom_t ozellik) {
  xcb_connection_t* c = b_.get();
  xcb_convert_selection(c, pencere_, clipboard_, hedef, ozellik, XCB_CURRENT_TIME);
  xcb_flush(c);
  // Matches on the target alone, the property the answer went into is read from the notice.
  Yanit<xcb_generic_event_t> o(bekle([&](xcb_generic_event_t* o) {
    return (o->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
           reinterpret_cast<xcb_selection_notify_event_t*>(o)->target == hedef;
  }));
  if (!o) return std::nullopt;
  // Copies the notice's first 32 bytes, the event as it came from the server, without xcb's extra
  // sequence field.
  std::memcpy(son_bildirim_.data(), o.get(), son_bildirim_.size());
  return reinterpret_cast<xcb_selection_notify_event_t*>(o.get())->property;
}

std::optional<XIsteyici::Cevap> XIsteyici::iste(const std::string& hedef) {
  xcb_connection_t* c = b_.get();
  const xcb_atom_t ozellik = atom("DENEME_CEVAP");
  auto p = donustur(atom(hedef), ozellik);
  if (!p || *p == XCB_NONE) return std::nullopt;
  auto al = [&]() -> Yanit<xcb_get_property_reply_t> {
    return Yanit<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 1, pencere_, *p, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
  };
  auto y = al();
  if (!y) return std::nullopt;
  Cevap cevap;
  // Any type other than INCR means the single reply is the whole answer.
  if (y->type != incr_) {
    cevap.tur = atom_adi(y->type);
    cevap.bicim = y->format;
    auto* v = static_cast<const char*>(xcb_get_property_value(y.get()));
    cevap.veri.assign(v, v + xcb_get_property_value_length(y.get()));
    return cevap;
  }
  // The read above deleted the INCR property, which prompts the owner to write the first part.
  cevap.parcali = true;
  for (;;) {
    Yanit<xcb_generic_event_t> o(bekle([&](xcb_generic_event_t* o) {
      auto* e = reinterpret_cast<xcb_property_notify_event_t*>(o);
      // Only new values count; the deletions caused by this client's own reads also produce
      // notices and are skipped.
      return (o->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && e->atom == *p && e->state == XCB_PROPERTY_NEW_VALUE;
    }));
    if (!o) return std::nullopt;
    auto parca = al();
    if (!parca) return std::nullopt;
    // Type and format come from each part, so the last values seen are those of the empty final
    // part.
    cevap.tur = atom_adi(parca->type);
    cevap.bicim = parca->format;
    const int n = xcb_get_property_value_length(parca.get());
    // An empty part marks the end of the INCR answer.
    if (n == 0) return cevap;
    auto* v = static_cast<const char*>(xcb_get_property_value(parca.get()));
    cevap.veri.append(v, v + n);
  }
}

std::vector<std::string> XIsteyici::hedefler() {
  std::vector<std::string> adlar;
  auto c = iste("TARGETS");
  // Atoms arrive as format 32 values in the client's byte order, 4 bytes each: 12 bytes give 3
  // names.
  if (!c || c->bicim != 32) return adlar;
  for (std::size_t i = 0; i + 4 <= c->veri.size(); i += 4) {
    xcb_atom_t a;
    std::memcpy(&a, c->veri.data() + i, 4);
    adlar.push_back(atom_adi(a));
  }
  return adlar;
}

std::optional<std::vector<std::optional<std::string>>> XIsteyici::coklu_iste(const std::vector<std::string>& hedefler) {
  xcb_connection_t* c = b_.get();
  // Target and property alternate: targets A and B give A, DENEME_COKLU_0, B, DENEME_COKLU_1.
  std::vector<xcb_atom_t> ciftler;
  for (std::size_t i = 0; i < hedefler.size(); ++i) {
    ciftler.push_back(atom(hedefler[i]));
    ciftler.push_back(atom("DENEME_COKLU_" + std::to_string(i)));
  }
  const xcb_atom_t ozellik = atom("DENEME_COKLU");
  // The pair list goes on the requestor's window under the property that is named in the MULTIPLE
  // request, where the owner reads it.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, pencere_, ozellik, atom("ATOM_PAIR"), 32,
                      static_cast<std::uint32_t>(ciftler.size()), ciftler.data());
  auto p = donustur(atom("MULTIPLE"), ozellik);
  if (!p || *p == XCB_NONE) return std::nullopt;
  auto oku = [&](xcb_atom_t a) {
    return Yanit<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 0, pencere_, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20), nullptr));
  };
  auto y = oku(ozellik);
  if (!y || y->format != 32) return std::nullopt;
  // The owner writes the pair list back into the same property, with the target of each refused
  // pair set to XCB_NONE.
  std::vector<xcb_atom_t> donen(xcb_get_property_value_length(y.get()) / 4);
  std::memcpy(donen.data(), xcb_get_property_value(y.get()), donen.size() * 4);
  std::vector<std::optional<std::string>> sonuc;
  // i + 1 < size stops at a trailing atom that has no partner.
  for (std::size_t i = 0; i + 1 < donen.size(); i += 2) {
    if (donen[i] == XCB_NONE) {
      sonuc.push_back(std::nullopt);
      continue;
    }
    auto v = oku(donen[i + 1]);
    if (!v) {
      sonuc.push_back(std::nullopt);
      continue;
    }
    auto* b = static_cast<const char*>(xcb_get_property_value(v.get()));
    // Each value is taken as it stands; an INCR value for a single target is not followed here.
    sonuc.push_back(std::string(b, b + xcb_get_property_value_length(v.get())));
  }
  return sonuc;
}

bool XIsteyici::parcali_istegi_yarida_birak(const std::string& hedef) {
  xcb_connection_t* c = b_.get();
  const xcb_atom_t ozellik = atom("DENEME_YARIM");
  auto p = donustur(atom(hedef), ozellik);
  bool parcali = false;
  if (p && *p != XCB_NONE) {
    Yanit<xcb_get_property_reply_t> y(
        xcb_get_property_reply(c, xcb_get_property(c, 1, pencere_, *p, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    parcali = y && y->type == incr_;
    if (parcali) {
      // The first part, taken and deleted: the owner is then asked for the second, to nobody.
      Yanit<xcb_generic_event_t> o(bekle([&](xcb_generic_event_t* o) {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(o);
        return (o->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && e->atom == *p && e->state == XCB_PROPERTY_NEW_VALUE;
      }));
      // Taking the first part with delete asks the owner for the second, which it will write for a
      // connection that is about to close.
      std::free(xcb_get_property_reply(
          c, xcb_get_property(c, 1, pencere_, *p, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
    }
  }
  // Closing the connection makes the server destroy this client's window together with its
  // properties.
  b_.reset();
  return parcali;
}

// --- xclip ---

ortak::Sonuc<XclipKopyasi> XclipKopyasi::baslat(const std::string& gorunum, std::string_view veri,
                                                const std::string& hedef) {
  XclipKopyasi k;
  // The temporary folder holds the file xclip reads and is kept in the object so it lasts as long
  // as the process.
  k.klasor_ = std::make_unique<ortak::test::GeciciKlasor>();
  const auto dosya = k.klasor_->yol() / "icerik";
  {
    std::ofstream f(dosya, std::ios::binary);
    f.write(veri.data(), static_cast<std::streamsize>(veri.size()));
    // The stream is checked after writing and closed at the end of this block, before xclip is
    // started to read the file.
    if (!f) return ortak::hata("xclip'in dosyası yazılamadı");
  }
  // -quiet keeps it in the foreground, so the test owns the process and ends it.
  std::vector<std::string> argumanlar{"-i", "-selection", "clipboard", "-display", gorunum, "-quiet"};
  // Without a target xclip chooses its own default.
  if (!hedef.empty()) argumanlar.insert(argumanlar.end(), {"-t", hedef});
  argumanlar.push_back(dosya.string());
  auto s = ortak::test::AltSurec::baslat(XCLIP, argumanlar, ortak::test::AltSurec::Cikti::Sessiz);
  if (!s) return ortak::hata(s.error());
  k.surec_ = std::move(*s);
  return k;
}

std::optional<std::string> xclip_oku(const std::string& gorunum, const std::string& hedef) {
  std::vector<std::string> argumanlar{"-o", "-selection", "clipboard", "-display", gorunum};
  if (!hedef.empty()) argumanlar.insert(argumanlar.end(), {"-t", hedef});
  sistem::SurecCalistirici calistirici;
  auto s = calistirici.calistir({XCLIP, {}}, argumanlar, false);
  // A start failure and a nonzero exit both give no value.
  if (!s || s->cikis_kodu != 0) return std::nullopt;
  return s->cikti;
}

}  // namespace ekranwin::test
