/*
 * Runs an X clipboard on a connection of its own. Other threads hand read and write requests to an
 * Ortak, which queues them under a lock and wakes the loop through an eventfd. Dongu::kur
 * connects, interns atoms and makes two input-only windows; Dongu::calistir polls the X socket and
 * the eventfd, runs one read or write at a time and ends expired deadlines between events. surdur
 * keeps a loop going and reconnects with growing waits after the connection drops; at the end
 * bitir refuses whatever is still queued. The shared counter sira rises with each owner change
 * seen.
 */
#include "ekran-win/x_pano_dongusu.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "ortak/utf8.hpp"

namespace ekranwin::xpano {

// --- between the clipboard and the thread ---

Ortak::Ortak() : uyandirma(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// The eventfd may have failed to open (-1), and then there is nothing to close.
Ortak::~Ortak() {
  if (uyandirma >= 0) ::close(uyandirma);
}

namespace {

// Adds 1 to the eventfd counter; a failed write on the non-blocking fd is ignored, since a nonzero
// counter already wakes the reader.
void uyandir(int fd) {
  std::uint64_t bir = 1;
  [[maybe_unused]] auto n = ::write(fd, &bir, sizeof bir);
}

}  // namespace

// Queues and wakes the loop until bitir has run; after that the request is refused at once,
// outside the lock, with the current sira.
void Ortak::gonder(Istek istek) {
  {
    std::lock_guard k(kilit_);
    if (!bitti_) {
      istekler_.push_back(std::move(istek));
      uyandir(uyandirma);
      return;
    }
  }
  reddet(istek, sira.load());
}

std::optional<Istek> Ortak::al() {
  std::lock_guard k(kilit_);
  if (istekler_.empty()) return std::nullopt;
  auto i = std::move(istekler_.front());
  istekler_.pop_front();
  return i;
}

// Takes the whole queue under the lock and refuses it outside. Unlike bitir, later requests are
// still queued.
void Ortak::bekleyenleri_reddet() {
  std::deque<Istek> kalan;
  {
    std::lock_guard k(kilit_);
    kalan.swap(istekler_);
  }
  for (auto& i : kalan) reddet(i, sira.load());
}

// False on timeout or poll error; otherwise the counter is read to zero so the next poll blocks
// again.
bool Ortak::uyandirmayi_bekle(std::chrono::milliseconds sure) {
  pollfd p{uyandirma, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(sure.count())) <= 0) return false;
  std::uint64_t n;
  [[maybe_unused]] auto r = ::read(uyandirma, &n, sizeof n);
  return true;
}

// The wake-up lets a loop blocked in poll or in uyandirmayi_bekle see dur_ at once.
void Ortak::durdur() {
  std::lock_guard k(kilit_);
  dur_ = true;
  uyandir(uyandirma);
}

bool Ortak::durmali() {
  std::lock_guard k(kilit_);
  return dur_;
}

void Ortak::bitir() {
  std::deque<Istek> kalan;
  {
    std::lock_guard k(kilit_);
    bitti_ = true;
    kalan.swap(istekler_);
  }
  for (auto& i : kalan) reddet(i, sira.load());
}

bool Ortak::bitti() {
  std::lock_guard k(kilit_);
  return bitti_;
}

// A refused read gets neither text nor data, only the given sira; a refused write gets false.
void reddet(Istek& istek, std::uint32_t sira) {
  if (auto* o = std::get_if<OkumaIstegi>(&istek))
    o->sonuc.set_value(Okunan{sira, std::nullopt, nullptr});
  else
    std::get<YazmaIstegi>(istek).sonuc.set_value(false);
}

// --- text ---

std::string x_metni(std::span<const std::uint8_t> ham, bool latin1, std::size_t sinir) {
  // Cut at the first zero byte; anything after it is dropped.
  ham = ham.first(std::find(ham.begin(), ham.end(), 0) - ham.begin());
  std::string s;
  if (latin1) {
    s.reserve(std::min(ham.size() * 2, sinir + 2));
    for (auto b : ham) {
      // Checked before each byte, so at most sinir+2 bytes are built before the final cut.
      if (s.size() > sinir) break;
      if (b < 0x80) {
        s.push_back(static_cast<char>(b));
      } else {
        // A byte above 0x7F becomes two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
        // 0x29).
        s.push_back(static_cast<char>(0xC0 | (b >> 6)));
        s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
    }
  } else {
    s = ortak::utf8_kayipli({reinterpret_cast<const char*>(ham.data()), ham.size()});
  }
  // A text that ran over keeps exactly sinir+1 bytes, which sets it apart from one of exactly
  // sinir.
  if (s.size() > sinir) s.resize(sinir + 1);
  return s;
}

// Any code point above U+00FF makes the whole text unconvertible rather than replaced.
std::optional<std::string> latin1_yaz(std::string_view utf8) {
  std::string s;
  s.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto k = ortak::utf8_kod_noktasi(utf8, i);
    // An invalid sequence reads as U+FFFD, which has no Latin-1 form either.
    if (k.deger > 0xFF) return std::nullopt;
    s.push_back(static_cast<char>(k.deger));
    i += k.boy;
  }
  return s;
}

// --- the loop ---

ortak::Sonuc<std::unique_ptr<Dongu>> Dongu::kur(const XPanoAyari& ayar, std::shared_ptr<Ortak> ortak) {
  int ekran_no = 0;
  auto b = ekranwin::x_baglan(ayar.gorunum, &ekran_no);
  if (!b) return ortak::hata(b.error());
  auto d = std::unique_ptr<Dongu>(new Dongu);
  d->ayar_ = ayar;
  d->ortak_ = std::move(ortak);
  d->b_ = std::move(*b);
  xcb_connection_t* c = d->c_ = d->b_.get();

  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen the display name picked; a number beyond the list leaves rem at 0.
  for (int i = 0; i < ekran_no && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return ortak::hata("X ekranı yok");
  const auto* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (!fixes || !fixes->present) return ortak::hata("X sunucusunda XFIXES yok");
  // XFIXES events arrive numbered from this base, which olay adds the subtype to.
  d->fixes_tabani_ = fixes->first_event;
  Yanit<xcb_xfixes_query_version_reply_t> surum(
      xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
  if (!surum) return ortak::hata("X sunucusunda XFIXES yok");

  // This array and hedefler must keep the same order: the atom named at i is stored through
  // hedefler[i].
  const std::string_view adlar[] = {"CLIPBOARD",  "TARGETS",          "TIMESTAMP",   "MULTIPLE",
                                    "INCR",       "UTF8_STRING",      "text/plain;charset=utf-8",
                                    "image/png",  "RAVEZ_PANO",       "RAVEZ_PANO_ZAMAN"};
  xcb_atom_t* hedefler[] = {&d->a_.clipboard, &d->a_.targets,    &d->a_.timestamp, &d->a_.multiple,
                            &d->a_.incr,      &d->a_.utf8,       &d->a_.metin_utf8,
                            &d->a_.png,       &d->a_.ozellik,    &d->a_.zaman};
  // Every intern request is sent before any reply is awaited, so the round trips overlap.
  xcb_intern_atom_cookie_t istekler[std::size(adlar)];
  for (std::size_t i = 0; i < std::size(adlar); ++i)
    istekler[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(adlar[i].size()), adlar[i].data());
  for (std::size_t i = 0; i < std::size(adlar); ++i) {
    Yanit<xcb_intern_atom_reply_t> y(xcb_intern_atom_reply(c, istekler[i], nullptr));
    if (!y) return ortak::hata("X bağlantısı koptu");
    *hedefler[i] = y->atom;
  }

  // The longest request, in bytes, less room for a property request's own fields; asking for it
  // also turns on BIG-REQUESTS where the server has them.
  const std::size_t en_cok = std::size_t{xcb_get_maximum_request_length(c)} * 4;
  // A maximum of 65535 four-byte words gives 262140 bytes, less 64: parts of 262076 bytes. A limit
  // of 1024 bytes or less is halved instead. A nonzero ayar.parca can only lower it.
  d->parca_ = en_cok > 1024 ? en_cok - 64 : en_cok / 2;
  if (ayar.parca != 0) d->parca_ = std::min(d->parca_, ayar.parca);

  d->kok_ = it.data->root;
  // pencere_ owns the selection and gets the time stamp; okuma_penceresi_ receives data being
  // read, so olay tells PropertyNotify events apart by window.
  d->pencere_ = d->pencere_ac();
  d->okuma_penceresi_ = d->pencere_ac();
  // Owner changes, destruction of the owner's window and the owner's client closing all reach
  // sahip_degisti.
  xcb_xfixes_select_selection_input(c, d->pencere_, d->a_.clipboard,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  // Changes from here on are counted once the server has the request.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (xcb_connection_has_error(c)) return ortak::hata("X bağlantısı koptu");
  return d;
}

void Dongu::calistir() {
  pollfd p[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {ortak_->uyandirma, POLLIN, 0}};
  for (;;) {
    // Every queued event is handled before anything else is checked.
    while (xcb_generic_event_t* o = xcb_poll_for_event(c_)) {
      olay(o);
      std::free(o);
      // An owner that sends each part as soon as the last is taken may never let the queue run
      // empty: the times are looked at between any two events too.
      sureleri_isle(Saat::now());
    }
    if (xcb_connection_has_error(c_) || ortak_->durmali()) break;
    // Whatever these send may bring events back: the queue is read again before waiting.
    if (sureleri_isle(Saat::now())) continue;
    // Only one read or write runs at a time; new requests wait in Ortak's queue until both are
    // finished.
    if (!okuma_ && !yazma_) {
      if (auto i = ortak_->al()) {
        if (auto* o = std::get_if<OkumaIstegi>(&*i))
          okuma_baslat(std::move(*o));
        else
          yazma_baslat(std::move(std::get<YazmaIstegi>(*i)));
        continue;
      }
    }
    xcb_flush(c_);
    p[0].revents = p[1].revents = 0;
    ::poll(p, 2, bekleme_ms(Saat::now()));
    // The counter is drained so the next poll does not return at once.
    if (p[1].revents & POLLIN) {
      std::uint64_t n;
      [[maybe_unused]] auto r = ::read(ortak_->uyandirma, &n, sizeof n);
    }
  }
  // Nothing more is answered: the selection goes with the connection.
  const auto sira = ortak_->sira.load();
  // A read or write cut short by the end still gets an answer, so no thread waiting on its future
  // is left hanging.
  if (okuma_) okuma_->sonuc.set_value(Okunan{sira, std::nullopt, nullptr});
  if (yazma_) yazma_->istek.sonuc.set_value(false);
  okuma_.reset();
  yazma_.reset();
}

void Dongu::olay(const xcb_generic_event_t* o) {
  // The top bit marks events sent with SendEvent; masked off, those are handled like the server's
  // own. Type 0 is an error.
  const std::uint8_t tur = o->response_type & 0x7F;
  if (tur == 0) {
    hata(reinterpret_cast<const xcb_generic_error_t*>(o));
    return;
  }
  if (tur == fixes_tabani_ + XCB_XFIXES_SELECTION_NOTIFY) {
    sahip_degisti(reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(o));
    return;
  }
  switch (tur) {
    case XCB_SELECTION_REQUEST:
      istek_cevapla(reinterpret_cast<const xcb_selection_request_event_t*>(o));
      break;
    case XCB_SELECTION_CLEAR:
      secim_kaybedildi(reinterpret_cast<const xcb_selection_clear_event_t*>(o));
      break;
    case XCB_SELECTION_NOTIFY:
      okuma_secim(reinterpret_cast<const xcb_selection_notify_event_t*>(o));
      break;
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(o);
      if (e->window == okuma_penceresi_) {
        okuma_parcasi(e);
      } else if (e->window == pencere_) {
        // The time stamp of the empty append made by yazma_baslat, used only while a write waits.
        if (e->atom == a_.zaman && yazma_) zaman_geldi(e->time);
      } else {
        // Any other window is taken for a requestor receiving a transfer in parts.
        aktarim_ilerlet(e);
      }
      break;
    }
    case XCB_DESTROY_NOTIFY:
      // A requestor's window being destroyed ends its transfers, as a window error does in hata.
      aktarimlari_birak(reinterpret_cast<const xcb_destroy_notify_event_t*>(o)->window);
      break;
    default:
      break;
  }
}

void Dongu::hata(const xcb_generic_error_t* h) {
  // A requestor that went away mid-answer: its parts are dropped.
  if (h->error_code == XCB_WINDOW) aktarimlari_birak(reinterpret_cast<const xcb_window_error_t*>(h)->bad_value);
}

// Ends each read, write and transfer whose deadline is at or before simdi. It returns true when
// any ended, and calistir then reads the queue again before waiting.
bool Dongu::sureleri_isle(Saat::time_point simdi) {
  bool is = false;
  if (okuma_ && simdi >= okuma_->son) {
    okuma_suresi_doldu(simdi);
    is = true;
  }
  if (yazma_ && simdi >= yazma_->son) {
    yazma_->istek.sonuc.set_value(false);
    yazma_.reset();
    is = true;
  }
  for (std::size_t i = aktarimlar_.size(); i-- > 0;) {
    if (simdi >= aktarimlar_[i].son) {
      aktarim_bitti(i);
      is = true;
    }
  }
  return is;
}

// Rounded up, so poll does not wake just before the deadline: 2.3 ms left gives 3. With no
// deadline it returns -1, and 0 once one has passed.
int Dongu::bekleme_ms(Saat::time_point simdi) const {
  std::optional<Saat::time_point> en_yakin;
  auto aday = [&](Saat::time_point t) {
    if (!en_yakin || t < *en_yakin) en_yakin = t;
  };
  if (okuma_) aday(okuma_->son);
  if (yazma_) aday(yazma_->son);
  for (auto& a : aktarimlar_) aday(a.son);
  if (!en_yakin) return -1;
  if (*en_yakin <= simdi) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*en_yakin - simdi).count());
}

// --- taking and losing the selection ---

void Dongu::yazma_baslat(YazmaIstegi istek) {
  // The write fails if the time stamp does not come back within cevap_suresi.
  yazma_ = Yazma{std::move(istek), Saat::now() + ayar_.cevap_suresi};
  // An empty append changes nothing but tells the server's present time, which the selection is
  // then taken with (taking it at CurrentTime would leave requestors no time to check against).
  xcb_change_property(c_, XCB_PROP_MODE_APPEND, pencere_, a_.zaman, XCB_ATOM_INTEGER, 32, 0, nullptr);
}

void Dongu::zaman_geldi(xcb_timestamp_t zaman) {
  auto y = std::move(*yazma_);
  yazma_.reset();
  // SetSelectionOwner gets no reply and has no effect when its time is older than the last owner
  // change, so ownership is checked by asking afterwards.
  xcb_set_selection_owner(c_, pencere_, a_.clipboard, zaman);
  if (sahip_penceresi() != pencere_) {
    y.istek.sonuc.set_value(false);
    return;
  }
  sahiplen(std::move(y.istek.oge), zaman);
  // Counted here, before the writer learns of it; the server's report of this same ownership,
  // already queued, is then passed over.
  ortak_->sira.fetch_add(1);
  y.istek.sonuc.set_value(true);
}

// A 1x1 input-only child of the root that reports only property changes.
xcb_window_t Dongu::pencere_ac() {
  const xcb_window_t w = xcb_generate_id(c_);
  const std::uint32_t maske = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, kok_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &maske);
  return w;
}

// A round trip to the server; XCB_NONE when no reply comes.
xcb_window_t Dongu::sahip_penceresi() {
  Yanit<xcb_get_selection_owner_reply_t> y(
      xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, a_.clipboard), nullptr));
  return y ? y->owner : XCB_NONE;
}

// Only our own taking, known by window and by the time it was made at, is passed over; any other
// change raises sira.
void Dongu::sahip_degisti(const xcb_xfixes_selection_notify_event_t* e) {
  if (e->selection != a_.clipboard) return;
  const bool kendi = e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e->owner == pencere_ && sahip_ &&
                     e->selection_timestamp == sahip_zamani_;
  if (kendi) return;
  ortak_->sira.fetch_add(1);
  // A long read must not hold up the newer item: it is read at the next read.
  if (okuma_) okumayi_birak();
}

void Dongu::secim_kaybedildi(const xcb_selection_clear_event_t* e) {
  if (e->selection != a_.clipboard || !sahip_) return;
  // The notice may be older than a write that took the selection back since.
  if (sahip_penceresi() != pencere_) birak();
}

// Offers both UTF-8 names for the text, STRING only when a Latin-1 form exists, and PNG when there
// is an image.
void Dongu::sahiplen(SahipOgesi oge, xcb_timestamp_t zaman) {
  cevaplar_.clear();
  if (oge.metin) {
    cevaplar_.push_back({a_.utf8, a_.utf8, oge.metin});
    cevaplar_.push_back({a_.metin_utf8, a_.metin_utf8, oge.metin});
    if (oge.latin1) cevaplar_.push_back({XCB_ATOM_STRING, XCB_ATOM_STRING, oge.latin1});
  }
  if (oge.png) cevaplar_.push_back({a_.png, a_.png, oge.png});
  sahip_ = std::move(oge);
  sahip_zamani_ = zaman;
}

void Dongu::birak() {
  sahip_.reset();
  cevaplar_.clear();
}

// --- connecting again ---

namespace {

// The first wait after a failed try; it doubles up to the setting's longest.
constexpr std::chrono::milliseconds ILK_BEKLEME{250};

}  // namespace

// Runs loops until durdur. After a lost connection, tries come 250 ms apart, then 250, 500, 1000
// and so on, each wait doubling up to yeniden_baglanma (at least 1 ms): with a 2 s limit the gaps
// are 250, 250, 500, 1000, 2000, 2000.
void surdur(const XPanoAyari& ayar, std::shared_ptr<Ortak> ortak, std::unique_ptr<Dongu> d) {
  auto gunluk = ayar.gunluk ? ayar.gunluk : [](std::string_view satir) { fmt::print(stderr, "{}\n", satir); };
  const auto en_cok = std::max(ayar.yeniden_baglanma, std::chrono::milliseconds{1});
  auto bekleme = std::min(ILK_BEKLEME, en_cok);
  auto sonraki = Saat::now() + bekleme;
  while (!ortak->durmali()) {
    if (d) {
      // bagli is true only while a loop runs.
      ortak->bagli = true;
      d->calistir();
      d.reset();
      ortak->bagli = false;
      if (ortak->durmali()) break;
      const char* ortam = std::getenv("DISPLAY");
      gunluk(fmt::format("X panosu kayboldu ({}): X bağlantısı koptu; ekran dönünce yeniden bağlanılacak",
                         !ayar.gorunum.empty() ? ayar.gorunum : ortam ? ortam : ""));
      bekleme = std::min(ILK_BEKLEME, en_cok);
      sonraki = Saat::now() + bekleme;
    }
    // Without a connection: a request or the time of the next try, whichever comes first.
    const auto kalan = std::chrono::ceil<std::chrono::milliseconds>(sonraki - Saat::now());
    // A request cuts the wait short: a connect is tried at once, and when it fails the queued
    // requests are refused rather than held.
    if (kalan.count() > 0) ortak->uyandirmayi_bekle(kalan);
    if (ortak->durmali()) break;
    if (auto y = Dongu::kur(ayar, ortak)) {
      d = std::move(*y);
      // Each new connection raises sira as an owner change would.
      ortak->sira.fetch_add(1);
      continue;
    }
    ortak->bekleyenleri_reddet();
    sonraki = Saat::now() + bekleme;
    bekleme = std::min(bekleme * 2, en_cok);
  }
  // Queued requests are refused, and any sent later are refused at once by gonder.
  ortak->bitir();
}

}  // namespace ekranwin::xpano
