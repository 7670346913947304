/*
 * Captures one screen of an X display using DAMAGE, XFIXES and MIT-SHM. ac connects, picks the
 * screen by number and checks its depth. It then sets up damage tracking, cursor-change notices
 * and root resize events, and attaches one shared-memory segment holding the whole screen image.
 * Each kare_al drains events and queries the pointer. When damage is pending, it takes the damaged
 * rows and fetches only those rows into the shared image. The pointer shape is re-read and
 * un-premultiplied only after a cursor notice. XYakalamaSistemi lays the screens out side by side
 * and opens a duplicator from the number after the last dot in a screen name.
 */
#include "ekran-win/cogaltma_x11.hpp"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include "ekran-win/x11_baglanti.hpp"

namespace ekranwin {

namespace {

using Saat = std::chrono::steady_clock;
constexpr auto IMLEC_YOKLAMA = std::chrono::milliseconds(4);  // pointer moves have no event of their own

template <class T>
struct CFree {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Yanit = std::unique_ptr<T, CFree<T>>;

class XCogaltici final : public Cogaltici {
 public:
  // The segment was marked for removal when it was attached, so this detach releases it.
  ~XCogaltici() override {
    if (adres_) shmdt(adres_);
  }

  // ekran_no counts from 0; a number past the last screen leaves rem at zero and fails. Only
  // depths 24 and 32 are accepted, because the image is read as 4 bytes per pixel. The extensions
  // must be set up before shared memory, since the image fetches use both.
  static ortak::Sonuc<std::unique_ptr<XCogaltici>> ac(const std::string& gorunum, int ekran_no) {
    auto b = x_baglan(gorunum);
    if (!b) return ortak::hata(b.error());
    auto x = std::unique_ptr<XCogaltici>(new XCogaltici);
    x->b_ = std::move(*b);
    xcb_connection_t* c = x->b_.get();
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < ekran_no && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return ortak::hata("X ekranı yok");
    x->kok_ = it.data->root;
    x->genislik_ = it.data->width_in_pixels;
    x->yukseklik_ = it.data->height_in_pixels;
    if (it.data->root_depth != 24 && it.data->root_depth != 32)
      return ortak::hata(fmt::format("desteklenmeyen renk derinliği: {}", it.data->root_depth));

    if (auto s = x->eklentileri_kur(); !s) return ortak::hata(s.error());
    if (auto s = x->paylasimli_bellek_kur(); !s) return ortak::hata(s.error());
    return x;
  }

  // Each turn of the loop drains events, queries the pointer and compares it with the last one
  // reported. It stops on changed rows or a pointer change. Otherwise it waits on the connection
  // for at most 4 ms, so that pointer moves, which raise no event, are still seen before the
  // deadline.
  ortak::Sonuc<std::optional<CogaltmaKaresi>> kare_al(std::uint32_t bekleme_ms) override {
    const auto son = Saat::now() + std::chrono::milliseconds(bekleme_ms);
    xcb_query_pointer_reply_t imlec{};
    bool fare_degisti = false;
    SatirKumesi degisen;
    Saat::time_point bulundu;
    for (;;) {
      bulundu = Saat::now();
      if (auto s = olaylari_isle(); !s) return ortak::hata(s.error());
      Yanit<xcb_query_pointer_reply_t> y(xcb_query_pointer_reply(b_.get(), xcb_query_pointer(b_.get(), kok_), nullptr));
      if (!y) return ortak::hata(baglanti_hatasi());
      imlec = *y;
      // The first acquire and a pending shape change always count as pointer changes. same_screen
      // serves as the visibility flag.
      fare_degisti = ilk_ || sekil_degisti_ || imlec.root_x != son_x_ || imlec.root_y != son_y_ ||
                     bool(imlec.same_screen) != son_gorunur_;
      if (hasarli_) {
        // The flag is cleared before the damage is taken. Damage that arrives afterwards raises a
        // fresh notice and is caught on a later turn.
        hasarli_ = false;
        auto h = hasari_al();
        if (!h) return ortak::hata(h.error());
        degisen = std::move(*h);
      }
      if (!degisen.bos() || fare_degisti) break;
      const auto simdi = Saat::now();
      if (simdi >= son) return std::optional<CogaltmaKaresi>{};
      // Rounding up keeps a remainder such as 2.3 ms from becoming a zero-length poll that would
      // spin; it waits 3 ms.
      const auto kalan = std::min<Saat::duration>(son - simdi, IMLEC_YOKLAMA);
      pollfd p{xcb_get_file_descriptor(b_.get()), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kalan).count()));
    }
    ilk_ = false;
    // This is the time of the turn that found the change, before any image was fetched, made odd
    // so it is never zero.
    const std::int64_t zaman = bulundu.time_since_epoch().count() | 1;

    CogaltmaKaresi k;
    // The shape is read before the position is set, so the offset subtracted below is the new
    // shape's hot spot.
    if (sekil_degisti_) {
      sekil_degisti_ = false;
      if (auto s = sekli_oku(); !s) return ortak::hata(s.error());
      k.sekil_boyu = static_cast<std::uint32_t>(sekil_.size());
    }
    if (!degisen.bos()) {
      if (auto s = satirlari_al(degisen); !s) return ortak::hata(s.error());
      k.son_sunum = zaman;
      // The image is the shared segment itself, so rows that were not fetched keep their earlier
      // contents.
      k.masaustu = DokuAlani{genislik_, yukseklik_, std::size_t{genislik_} * 4, adres_};
      k.degisen = std::move(degisen);
    }
    if (fare_degisti) {
      son_x_ = imlec.root_x;
      son_y_ = imlec.root_y;
      son_gorunur_ = imlec.same_screen;
      k.son_fare = zaman;
      k.imlec_gorunur = son_gorunur_;
      // The reported position is the image's top-left, which is the pointer minus its hot spot.
      k.imlec_x = imlec.root_x - sicak_x_;
      k.imlec_y = imlec.root_y - sicak_y_;
    }
    return std::optional<CogaltmaKaresi>{k};
  }

  ortak::Sonuc<ImlecSekliBilgisi> imlec_sekli(std::span<std::uint8_t> tampon) override {
    if (tampon.size() < sekil_.size()) return ortak::hata("imleç arabelleği küçük");
    std::copy(sekil_.begin(), sekil_.end(), tampon.begin());
    return ImlecSekliBilgisi{ImlecRenkli, sekil_g_, sekil_y_, sekil_g_ * 4};
  }

  void kare_birak() override {}

 private:
  XCogaltici() = default;

  std::string baglanti_hatasi() const {
    return xcb_connection_has_error(b_.get()) ? "X bağlantısı koptu" : "X isteği başarısız";
  }

  ortak::Sonuc<void> eklentileri_kur() {
    xcb_connection_t* c = b_.get();
    const auto* hasar_eki = xcb_get_extension_data(c, &xcb_damage_id);
    const auto* fixes_eki = xcb_get_extension_data(c, &xcb_xfixes_id);
    const auto* shm_eki = xcb_get_extension_data(c, &xcb_shm_id);
    // The event bases are kept because extension events arrive as codes offset from these values.
    if (!hasar_eki || !hasar_eki->present) return ortak::hata("X sunucusunda DAMAGE yok");
    if (!fixes_eki || !fixes_eki->present) return ortak::hata("X sunucusunda XFIXES yok");
    if (!shm_eki || !shm_eki->present) return ortak::hata("X sunucusunda MIT-SHM yok");
    hasar_tabani_ = hasar_eki->first_event;
    fixes_tabani_ = fixes_eki->first_event;
    // Both extensions refuse requests until the version is agreed.
    Yanit<xcb_xfixes_query_version_reply_t> fv(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    Yanit<xcb_damage_query_version_reply_t> dv(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!fv || !dv) return ortak::hata(baglanti_hatasi());
    hasar_ = xcb_generate_id(c);
    // At the NON_EMPTY level, only one notice comes when the damage region becomes non-empty.
    // hasari_al must subtract the damage to re-arm it.
    xcb_damage_create(c, hasar_, kok_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    bolge_ = xcb_generate_id(c);
    xcb_xfixes_create_region(c, bolge_, 0, nullptr);
    // Cursor notices signal shape changes; structure notices on the root let olaylari_isle see a
    // resize.
    xcb_xfixes_select_cursor_input(c, kok_, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    const std::uint32_t maske = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, kok_, XCB_CW_EVENT_MASK, &maske);
    xcb_flush(c);
    return {};
  }

  ortak::Sonuc<void> paylasimli_bellek_kur() {
    // A page of slack after the image: the converter's vector code reads whole blocks, a little past
    // the end of the last row.
    const std::size_t boy = std::size_t{genislik_} * yukseklik_ * 4 + 4096;
    const int kimlik = shmget(IPC_PRIVATE, boy, IPC_CREAT | 0600);
    if (kimlik < 0) return ortak::hata("paylaşılan bellek ayrılamadı", ortak::sistem_hatasi(errno));
    void* a = shmat(kimlik, nullptr, 0);
    // shmat reports failure as (void*)-1, not null; the unattached segment is removed before
    // returning.
    if (a == reinterpret_cast<void*>(-1)) {
      const int e = errno;
      shmctl(kimlik, IPC_RMID, nullptr);
      return ortak::hata("paylaşılan bellek bağlanamadı", ortak::sistem_hatasi(e));
    }
    adres_ = static_cast<std::uint8_t*>(a);
    segment_ = xcb_generate_id(b_.get());
    // The checked request waits for the server, so a failed attach shows up here rather than on a
    // later fetch.
    auto* h = xcb_request_check(b_.get(), xcb_shm_attach_checked(b_.get(), segment_, static_cast<std::uint32_t>(kimlik), 0));
    // The segment goes away with the last detach, also if this process dies.
    shmctl(kimlik, IPC_RMID, nullptr);
    if (h) {
      std::free(h);
      return ortak::hata("X sunucusu paylaşılan belleği bağlayamadı");
    }
    return {};
  }

  ortak::Sonuc<void> olaylari_isle() {
    while (xcb_generic_event_t* o = xcb_poll_for_event(b_.get())) {
      // The top bit only marks events sent by clients, so it is masked off before matching.
      const std::uint8_t tur = o->response_type & 0x7F;
      if (tur == hasar_tabani_ + XCB_DAMAGE_NOTIFY) {
        hasarli_ = true;
      } else if (tur == fixes_tabani_ + XCB_XFIXES_CURSOR_NOTIFY) {
        sekil_degisti_ = true;
      } else if (tur == XCB_CONFIGURE_NOTIFY) {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(o);
        // A size change of the root window sets a flag that stays set, so every later acquire
        // fails.
        if (e->window == kok_ && (e->width != genislik_ || e->height != yukseklik_)) erisim_kaybi_ = true;
      }
      std::free(o);
    }
    if (xcb_connection_has_error(b_.get())) return ortak::hata("X bağlantısı koptu");
    // The image size is fixed for the life of a duplication; a resized screen needs a new one.
    if (erisim_kaybi_) return ortak::hata("ekran erişimi kaybedildi");
    return {};
  }

  // Takes the damage gathered so far (changes after this show up as a new notification) and
  // returns its rows; every row the first time.
  ortak::Sonuc<SatirKumesi> hasari_al() {
    xcb_connection_t* c = b_.get();
    // Moves all gathered damage into bolge_ and clears it. The region is fetched even on the first
    // call, which then reports every row.
    xcb_damage_subtract(c, hasar_, XCB_NONE, bolge_);
    Yanit<xcb_xfixes_fetch_region_reply_t> y(xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, bolge_), nullptr));
    if (!y) return ortak::hata(baglanti_hatasi());
    if (tamami_) {
      tamami_ = false;
      return SatirKumesi::tumu(yukseklik_);
    }
    SatirKumesi k;
    const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(y.get());
    const int n = xcb_xfixes_fetch_region_rectangles_length(y.get());
    for (int i = 0; i < n; ++i) {
      // Rectangles are clipped to the image rows. For example, y = -5 with height 20 becomes rows
      // 0 to 15, and rectangles that end up empty are dropped.
      const std::int32_t ust = std::max<std::int32_t>(r[i].y, 0);
      const std::int32_t alt = std::min<std::int32_t>(std::int32_t{r[i].y} + r[i].height, yukseklik_);
      if (alt > ust) k.ekle(static_cast<std::uint32_t>(ust), static_cast<std::uint32_t>(alt));
    }
    return k;
  }

  // Fetches whole rows into the shared image, in place: the other rows keep what they showed.
  ortak::Sonuc<void> satirlari_al(const SatirKumesi& satirlar) {
    xcb_connection_t* c = b_.get();
    const std::uint32_t satir = std::uint32_t{genislik_} * 4;
    std::vector<xcb_shm_get_image_cookie_t> istekler;
    for (const auto& a : satirlar.araliklar()) {
      // Each row range becomes one full-width request, written at its own row offset in the
      // segment. All requests are sent before any reply is awaited, so the round trips overlap.
      istekler.push_back(xcb_shm_get_image(c, kok_, 0, static_cast<std::int16_t>(a.ust), genislik_,
                                           static_cast<std::uint16_t>(a.alt - a.ust), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                           segment_, a.ust * satir));
    }
    bool tamam = true;
    // Every reply is read and freed, even after a failure, so no reply is left queued on the
    // connection.
    for (auto istek : istekler) {
      Yanit<xcb_shm_get_image_reply_t> g(xcb_shm_get_image_reply(c, istek, nullptr));
      tamam = tamam && g;
    }
    if (!tamam) return ortak::hata(baglanti_hatasi());
    return {};
  }

  ortak::Sonuc<void> sekli_oku() {
    Yanit<xcb_xfixes_get_cursor_image_reply_t> y(
        xcb_xfixes_get_cursor_image_reply(b_.get(), xcb_xfixes_get_cursor_image(b_.get()), nullptr));
    if (!y) return ortak::hata(baglanti_hatasi());
    const std::uint32_t* p = xcb_xfixes_get_cursor_image_cursor_image(y.get());
    const std::size_t n = std::size_t{y->width} * y->height;
    // The reply must hold at least width×height pixels before they are read.
    if (static_cast<std::size_t>(xcb_xfixes_get_cursor_image_cursor_image_length(y.get())) < n)
      return ortak::hata("imleç görüntüsü eksik");
    sekil_g_ = y->width;
    sekil_y_ = y->height;
    sicak_x_ = y->xhot;
    sicak_y_ = y->yhot;
    // XFixes hands out premultiplied ARGB; the drawing expects straight alpha in B, G, R, A order.
    sekil_.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t v = p[i];
      const unsigned a = v >> 24;
      std::uint8_t* d = sekil_.data() + i * 4;
      for (int k = 0; k < 3; ++k) {
        const unsigned kanal = (v >> (8 * k)) & 0xFF;
        // Un-premultiplies with rounding and clamps at 255; fully transparent pixels become zero.
        // For example, channel 64 with alpha 128 gives (16320 + 64) / 128 = 128. Shifts 0, 8 and
        // 16 take the blue, green and red bytes in that order.
        d[k] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (kanal * 255 + a / 2) / a));
      }
      d[3] = static_cast<std::uint8_t>(a);
    }
    return {};
  }

  XBaglantisi b_;
  xcb_window_t kok_ = 0;
  std::uint16_t genislik_ = 0, yukseklik_ = 0;
  xcb_damage_damage_t hasar_ = 0;
  xcb_xfixes_region_t bolge_ = 0;  // where the damage taken is read from
  std::uint8_t hasar_tabani_ = 0, fixes_tabani_ = 0;
  xcb_shm_seg_t segment_ = 0;
  std::uint8_t* adres_ = nullptr;

  bool ilk_ = true;
  bool hasarli_ = true;       // the first acquire always hands out the current image
  bool tamami_ = true;        // ... all of it
  bool sekil_degisti_ = true;
  bool erisim_kaybi_ = false;
  std::int16_t son_x_ = 0, son_y_ = 0;
  bool son_gorunur_ = false;
  std::vector<std::uint8_t> sekil_;
  std::uint32_t sekil_g_ = 0, sekil_y_ = 0;
  std::int32_t sicak_x_ = 0, sicak_y_ = 0;
};

class XYakalamaSistemi final : public YakalamaSistemi {
 public:
  explicit XYakalamaSistemi(std::string gorunum) : gorunum_(std::move(gorunum)) {}

  ortak::Sonuc<std::vector<EkranBilgisi>> ekranlar() override {
    auto b = x_baglan(gorunum_);
    if (!b) return ortak::hata(b.error());
    std::vector<EkranBilgisi> liste;
    std::int32_t x = 0;
    int i = 0;
    // Screens of one display have no common desktop; they are laid side by side.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(b->get())); it.rem; xcb_screen_next(&it), ++i) {
      EkranBilgisi e;
      e.ad = x_ekran_adi(gorunum_, i);
      e.x = x;
      e.genislik = it.data->width_in_pixels;
      e.yukseklik = it.data->height_in_pixels;
      e.birincil = x == 0;
      x += e.genislik;
      liste.push_back(std::move(e));
    }
    return liste;
  }

  ortak::Sonuc<std::unique_ptr<Cogaltici>> cogalt(const EkranBilgisi& ekran) override {
    // A name without a dot names no screen. The number after the last dot selects the screen
    // passed to ac.
    auto nokta = ekran.ad.rfind('.');
    if (nokta == std::string::npos) return ortak::hata("X ekranı yok");
    const int no = std::atoi(ekran.ad.c_str() + nokta + 1);
    auto c = XCogaltici::ac(gorunum_, no);
    if (!c) return ortak::hata(c.error());
    return std::unique_ptr<Cogaltici>(std::move(*c));
  }

 private:
  std::string gorunum_;
};

}  // namespace

std::unique_ptr<YakalamaSistemi> x11_yakalama_sistemi(std::string gorunum) {
  return std::make_unique<XYakalamaSistemi>(std::move(gorunum));
}

}  // namespace ekranwin
