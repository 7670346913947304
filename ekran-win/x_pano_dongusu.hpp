#pragma once
// The thread of the X clipboard (XPanosu): the requests it takes, the state it shares with the
// clipboard, its event loop over the connection it alone uses, and connecting again after the
// connection is lost. The owner's side (answering other programs) is in x_pano_sahibi.cpp, the
// requestor's side (fetching their items) in x_pano_okuma.cpp.
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ekran-win/x11_baglanti.hpp"
#include "ekran-win/x_panosu.hpp"
#include "ortak/hata.hpp"

namespace ekranwin::xpano {

using Saat = std::chrono::steady_clock;
using Baytlar = std::vector<std::uint8_t>;
using PaylasilanBaytlar = std::shared_ptr<const Baytlar>;

// A reply or event from xcb, freed with free().
struct Serbest {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, Serbest>;

// The host's item in the forms it is handed out in.
struct SahipOgesi {
  PaylasilanBaytlar metin;   // UTF-8
  PaylasilanBaytlar latin1;  // the same text in Latin-1, when every character has one
  PaylasilanBaytlar png;
};

// What a read found: a text, else the bytes of a PNG, else nothing, and then perhaps why an offered
// image was not read (`hata`). `sira` is the change number the read began at.
struct Okunan {
  std::uint32_t sira = 0;
  std::optional<std::string> metin;
  PaylasilanBaytlar png;
  std::optional<std::string> hata;
};

struct OkumaIstegi {
  std::promise<Okunan> sonuc;
};
struct YazmaIstegi {
  SahipOgesi oge;
  std::promise<bool> sonuc;  // whether the host owns the selection with it
};
using Istek = std::variant<OkumaIstegi, YazmaIstegi>;

// Between the clipboard and its thread.
struct Ortak {
  Ortak();
  ~Ortak();
  Ortak(const Ortak&) = delete;
  Ortak& operator=(const Ortak&) = delete;

  // Queues a request and wakes the thread; once the thread has ended it is refused at once.
  void gonder(Istek istek);
  // Thread side: the next request, none when there is none.
  std::optional<Istek> al();
  // Thread side: refuses what waits (there is no connection to answer it with).
  void bekleyenleri_reddet();
  // Thread side: waits up to `sure` for a request or for the stop; whether one came.
  bool uyandirmayi_bekle(std::chrono::milliseconds sure);
  // Asks the thread to end and wakes it.
  void durdur();
  bool durmali();
  // Thread side, on the way out: refuses what waits and what comes.
  void bitir();
  bool bitti();

  std::atomic<std::uint32_t> sira{0};  // raised by the thread only
  std::atomic<bool> bagli{false};      // whether the thread has a connection now
  const int uyandirma;                 // eventfd the thread polls beside its connection

 private:
  std::mutex kilit_;
  std::deque<Istek> istekler_;
  bool dur_ = false;
  bool bitti_ = false;
};

// A refused request: a read that found nothing, a write that failed.
void reddet(Istek& istek, std::uint32_t sira);

// Text bytes of another program as UTF-8: cut at a NUL, converted from Latin-1 (`latin1`, the
// STRING target) or with invalid sequences replaced by U+FFFD, and cut to `sinir + 1` bytes when
// longer than `sinir`, so a text read only in part still counts as too long.
std::string x_metni(std::span<const std::uint8_t> ham, bool latin1, std::size_t sinir);
// The text in Latin-1; none when a character has no Latin-1 form or the UTF-8 is invalid.
std::optional<std::string> latin1_yaz(std::string_view utf8);

class Dongu {
 public:
  // Connects and gets ready: the atoms, the unmapped windows, the reports of owner changes.
  // Error: no display, or no XFIXES on it.
  static ortak::Sonuc<std::unique_ptr<Dongu>> kur(const XPanoAyari& ayar, std::shared_ptr<Ortak> ortak);
  Dongu(const Dongu&) = delete;
  Dongu& operator=(const Dongu&) = delete;

  // Runs until asked to stop or until the connection breaks; then refuses the read and the write
  // it had in hand.
  void calistir();

 private:
  Dongu() = default;

  struct Atomlar {
    xcb_atom_t clipboard, targets, timestamp, multiple, incr, utf8, metin_utf8, png, ozellik, zaman;
  };

  // One format the host's item offers: the target, the property type of the answer and its bytes.
  struct Cevap {
    xcb_atom_t hedef, tur;
    PaylasilanBaytlar veri;
  };

  // An answer going in parts to one requestor's property.
  struct Aktarim {
    xcb_window_t pencere;
    xcb_atom_t ozellik, tur;
    PaylasilanBaytlar veri;
    std::size_t konum = 0;
    Saat::time_point son;  // dropped when the requestor has not taken the last part by then
  };

  // A read in progress: the formats still to try, the one asked for, what came of it so far.
  struct Okuma {
    std::promise<Okunan> sonuc;
    Okunan okunan;
    Saat::time_point tavan;  // the end of its whole time
    Saat::time_point son;    // given up on then: the owner's next answer is due, or the whole time is up
    std::deque<xcb_atom_t> siradaki;
    xcb_atom_t hedef = XCB_NONE;
    bool parcali = false;  // the owner sends it by INCR
    Baytlar veri;
  };

  // A write waiting for the server's time to take the selection with.
  struct Yazma {
    YazmaIstegi istek;
    Saat::time_point son;
  };

  // --- the loop (x_pano_dongusu.cpp) ---
  void olay(const xcb_generic_event_t* o);
  void hata(const xcb_generic_error_t* h);
  // Ends reads, writes and parts whose time is up; whether it did anything.
  bool sureleri_isle(Saat::time_point simdi);
  int bekleme_ms(Saat::time_point simdi) const;
  void yazma_baslat(YazmaIstegi istek);
  void zaman_geldi(xcb_timestamp_t zaman);
  void sahip_degisti(const xcb_xfixes_selection_notify_event_t* e);
  void secim_kaybedildi(const xcb_selection_clear_event_t* e);
  void sahiplen(SahipOgesi oge, xcb_timestamp_t zaman);
  void birak();
  xcb_window_t sahip_penceresi();
  // A 1×1 input-only window that is never shown, with property changes reported.
  xcb_window_t pencere_ac();

  // --- the owner's side (x_pano_sahibi.cpp) ---
  void istek_cevapla(const xcb_selection_request_event_t* e);
  bool cevapla(xcb_window_t pencere, xcb_atom_t hedef, xcb_atom_t ozellik);
  bool coklu_cevapla(xcb_window_t pencere, xcb_atom_t ozellik);
  void ozellik_yaz(xcb_window_t pencere, xcb_atom_t ozellik, xcb_atom_t tur, const PaylasilanBaytlar& veri);
  void aktarim_ilerlet(const xcb_property_notify_event_t* e);
  void aktarimlari_birak(xcb_window_t pencere);
  void aktarim_bitti(std::size_t i);

  // --- the requestor's side (x_pano_okuma.cpp) ---
  void okuma_baslat(OkumaIstegi istek);
  // The owner has answered or sent a part: it has `cevap_suresi` again for the next, within the
  // read's whole time.
  void ilerledi();
  // The read's time is up (the owner stopped sending, or its whole time has passed): it ends with
  // nothing, and an image says why.
  void okuma_suresi_doldu(Saat::time_point simdi);
  // Gives the read in progress up: it ends with no item, and its owner's late answers go to a
  // window that is gone. Also when another program takes the selection meanwhile: the item read is
  // no longer on the clipboard, and the new one is read at the next read.
  void okumayi_birak();
  void donustur(xcb_atom_t hedef);
  void okuma_secim(const xcb_selection_notify_event_t* e);
  void okuma_parcasi(const xcb_property_notify_event_t* e);
  // Takes our property's value, at most `bayt` bytes of it (rounded up to whole 32-bit units), and
  // with `sil` deletes it once all of it is taken, which tells an INCR owner to send its next part.
  // None when the server refuses.
  Yanit<xcb_get_property_reply_t> ozellik_al(std::size_t bayt, bool sil = true);
  // The bytes of one property value appended, up to one byte past the bound; false when the value
  // is not what the target needs.
  bool parca_ekle(const xcb_get_property_reply_t* y);
  // The buffer's room for `gereken` bytes (at most one past the bound): doubling while that stays
  // within half the bound, else one byte past the bound at once. So a growth copies at most half the
  // bound, and a read never holds two copies of a large item: at most the bound and one part.
  std::size_t kapasite(std::size_t gereken) const;
  // How many bytes the present target may take. More are never fetched: the read asks for one
  // byte past it, and a text that long is cut, an image refused.
  std::size_t okuma_siniri() const;
  // Whether the present target is refused past its bound (an image) rather than cut (a text, whose
  // length after a NUL or a conversion is not known unread).
  bool siniri_asan_reddedilir() const;
  // An image refused at its bound: says so and moves on.
  void sinirda_reddet();
  void hedef_tamam();
  void hedef_olmadi();
  // The next offered format in the order of preference; none left: the read ends with nothing.
  void siradakine_gec();
  void okuma_bitti();
  // A new window for answers to come to, the old one destroyed: a late answer or part of an owner
  // given up on goes to a window that is gone, never into the next read. (A new property name
  // would do the same, but the server keeps every name ever interned.)
  void okuma_penceresi_yenile();

  XPanoAyari ayar_;
  std::shared_ptr<Ortak> ortak_;
  ekranwin::XBaglantisi b_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t kok_ = XCB_NONE;
  xcb_window_t pencere_ = XCB_NONE;          // owns the selection and takes the server's time
  xcb_window_t okuma_penceresi_ = XCB_NONE;  // where other programs' answers come to
  std::uint8_t fixes_tabani_ = 0;
  Atomlar a_{};
  std::size_t parca_ = 0;  // bytes of one answer's property

  std::optional<SahipOgesi> sahip_;
  xcb_timestamp_t sahip_zamani_ = 0;
  std::vector<Cevap> cevaplar_;
  std::vector<Aktarim> aktarimlar_;

  std::optional<Okuma> okuma_;
  std::optional<Yazma> yazma_;
};

// The thread's whole life: runs `ilk` (none: not connected yet), and after a loss says so once on
// `ayar.gunluk` and connects again, after a wait that grows to `ayar.yeniden_baglanma` and at once
// when a request comes; the change number is raised once for each new connection. Requests that
// come while there is none are refused. Ends `ortak` when asked to stop.
void surdur(const XPanoAyari& ayar, std::shared_ptr<Ortak> ortak, std::unique_ptr<Dongu> ilk);

}  // namespace ekranwin::xpano
