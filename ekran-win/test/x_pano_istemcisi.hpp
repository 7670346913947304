#pragma once
// Other programs on a test's X display, for the X clipboard: an owner of CLIPBOARD that does what
// xclip cannot (several formats at once, answers in parts of a chosen size, on a schedule, that stop
// or never end, never answering, taking it again from the same window), a requestor that sees every
// detail of an answer, and xclip itself for the plain cases.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ekran-win/x11_baglanti.hpp"
#include "ortak/hata.hpp"
#include "ortak/test/alt_surec.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace ekranwin::test {

// One format an owner offers: the target's name, the bytes, the property type of the answer (the
// target's name when empty), whether it is listed but refused, and the answer's format (8 or 32).
struct XBicim {
  std::string hedef;
  std::string veri;
  std::string tur;
  bool reddet = false;
  std::uint8_t bicim = 8;
};

struct XSahipAyari {
  bool sessiz = false;    // takes requests and never answers
  std::size_t parca = 0;  // answers longer than this go by INCR in parts of this size; 0: never
  // The size an INCR answer announces; none: the answer's own. (The size is only a lower bound.)
  std::optional<std::uint32_t> duyurulan;
  // An answer in parts never ends: after its last part the next starts from its beginning again.
  bool bitmez = false;
  // Each part after the first is sent this long after the requestor took the last one; 0: at once.
  std::chrono::milliseconds aralik{0};
  // After this many parts the owner sends no more, and keeps the requestor waiting.
  std::optional<std::size_t> durdugu_parca;
};

// Owns CLIPBOARD from one window of its own and answers on its own thread until it is destroyed.
class XSahibi {
 public:
  using Ayar = XSahipAyari;

  static ortak::Sonuc<std::unique_ptr<XSahibi>> baglan(const std::string& gorunum);
  ~XSahibi();
  XSahibi(const XSahibi&) = delete;
  XSahibi& operator=(const XSahibi&) = delete;

  // Takes CLIPBOARD (again, when it has it) with these formats; whether the server made it owner.
  bool sahiplen(std::vector<XBicim> bicimler, Ayar ayar = {});
  // Requests it has had so far, answered or not.
  int istek_sayisi() const { return istekler_.load(); }

 private:
  XSahibi() = default;
  void dongu();
  void cevapla(const xcb_selection_request_event_t* e);
  xcb_atom_t atom(std::string_view ad);

  using Bicimler = std::shared_ptr<const std::vector<XBicim>>;

  struct Aktarim {
    xcb_window_t pencere;
    xcb_atom_t ozellik, tur;
    Bicimler kaynak;  // keeps `veri` alive without a copy, which a test of the heap would count
    std::string_view veri;
    std::size_t parca;
    bool bitmez;
    std::chrono::milliseconds aralik;
    std::optional<std::size_t> durdugu_parca;
    std::size_t konum = 0;
    std::size_t gonderilen = 0;  // parts sent, the announcement not counted
    // When the requestor has taken the last part: the time the next one is due.
    std::optional<std::chrono::steady_clock::time_point> siradaki;
  };
  // Sends the parts that are due; the time the next one is, if any is waiting.
  std::optional<std::chrono::steady_clock::time_point> parcalari_gonder();

  ekranwin::XBaglantisi b_;
  xcb_window_t pencere_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0;
  int dur_ = -1;  // eventfd
  std::mutex kilit_;
  Bicimler bicimler_ = std::make_shared<const std::vector<XBicim>>();
  Ayar ayar_;
  std::vector<Aktarim> aktarimlar_;  // the thread's own
  std::atomic<int> istekler_{0};
  std::thread is_;
};

// Asks the owner of CLIPBOARD for formats, one request at a time on the caller's thread.
class XIsteyici {
 public:
  struct Cevap {
    std::string tur;  // the property type's name
    int bicim = 0;    // 8, 16 or 32
    std::string veri;
    bool parcali = false;  // came by INCR
  };

  static ortak::Sonuc<std::unique_ptr<XIsteyici>> baglan(const std::string& gorunum);

  // The answer for `hedef`, INCR followed to its end; none when refused or not answered in 5 s.
  std::optional<Cevap> iste(const std::string& hedef);
  // The answer for TARGETS as names.
  std::vector<std::string> hedefler();
  // MULTIPLE with one property per target: the answer of each, none where the owner refused it,
  // or none at all when it refused MULTIPLE itself.
  std::optional<std::vector<std::optional<std::string>>> coklu_iste(const std::vector<std::string>& hedefler);
  // Starts an answer by INCR, takes its first part, and closes the connection without taking the
  // rest; whether the answer came by INCR. The requestor is unusable after it.
  bool parcali_istegi_yarida_birak(const std::string& hedef);

  xcb_atom_t atom(std::string_view ad);
  std::string atom_adi(xcb_atom_t a);
  // The 32 bytes of the owner's last SelectionNotify as they arrived.
  const std::array<std::uint8_t, 32>& son_bildirim() const { return son_bildirim_; }

 private:
  XIsteyici() = default;
  // Converts and waits for the owner's notice; the property it answered into, XCB_NONE when refused.
  std::optional<xcb_atom_t> donustur(xcb_atom_t hedef, xcb_atom_t ozellik);
  // Waits up to 5 s for the next event that `kosul` accepts; others are dropped.
  template <class F>
  xcb_generic_event_t* bekle(F kosul);

  ekranwin::XBaglantisi b_;
  xcb_window_t pencere_ = 0;
  xcb_atom_t clipboard_ = 0, incr_ = 0;
  std::array<std::uint8_t, 32> son_bildirim_{};
};

// xclip owning CLIPBOARD with `veri` as `hedef` (its default, UTF8_STRING, when empty), in the
// foreground; ended by the destructor.
class XclipKopyasi {
 public:
  static ortak::Sonuc<XclipKopyasi> baslat(const std::string& gorunum, std::string_view veri,
                                           const std::string& hedef = {});

 private:
  XclipKopyasi() = default;
  std::unique_ptr<ortak::test::GeciciKlasor> klasor_;
  std::optional<ortak::test::AltSurec> surec_;
};

// What `xclip -o -selection clipboard` prints (for `hedef` when given); none when it fails.
std::optional<std::string> xclip_oku(const std::string& gorunum, const std::string& hedef = {});

}  // namespace ekranwin::test
