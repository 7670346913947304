/*
 * Records what a window shows on the screen. The constructor connects to the X display, takes a
 * snapshot of the whole root window into ekran_, and then starts a thread that runs calistir. That
 * thread waits until the window is viewable, finding it by WM_CLASS through bul when a pattern was
 * given. It then calls oku about every 4 ms for `sure`, and under kilit_ it appends only frames
 * that differ from the one before. kareler waits on cv_ for bitti_, and it sets dur_ if the wait
 * times out. The destructor sets dur_ and joins the thread before disconnecting, because the
 * thread uses c_.
 */
#include "masaustu/test/kare_kaydi.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>

namespace masaustu::test {

namespace {

// xcb allocates its replies with malloc, so std::free releases them. A failed request gives a null
// pointer, which each caller checks.
template <class T>
using Yanit = std::unique_ptr<T, decltype(&std::free)>;

using Saat = std::chrono::steady_clock;

xcb_connection_t* baglan(const std::string& gorunum) {
  auto* c = xcb_connect(gorunum.c_str(), nullptr);
  // xcb_connect returns a connection object even when it fails, so that object is disconnected
  // before throwing.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    throw std::runtime_error("X ekranına bağlanılamadı");
  }
  return c;
}

xcb_atom_t atom(xcb_connection_t* c, std::string_view ad) {
  Yanit<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(ad.size()), ad.data()), nullptr),
      &std::free);
  // With no reply the atom is XCB_ATOM_NONE. ekrandaki_yeri then finds no usable extents and uses
  // 0 for the left and top edges.
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<xcb_window_t> cocuklar(xcb_connection_t* c, xcb_window_t w) {
  Yanit<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
  if (!r) return {};
  auto* v = xcb_query_tree_children(r.get());
  // The child ids are copied out before the reply is freed at scope end.
  return {v, v + xcb_query_tree_children_length(r.get())};
}

}  // namespace

KareKaydi::KareKaydi(const std::string& gorunum, xcb_window_t w, std::chrono::milliseconds sure)
    : c_(baglan(gorunum)), kok_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root), pencere_(w) {
  kenarlar_ = atom(c_, "_NET_FRAME_EXTENTS");
  // The snapshot is taken before the thread starts, so oku compares frames with the screen as it
  // was before the window was found.
  ekrani_oku();
  iplik_ = std::thread([this, sure] { calistir(sure); });
}

KareKaydi::KareKaydi(const std::string& gorunum, std::regex ad, bool yalniz_yeni, std::chrono::milliseconds sure)
    : c_(baglan(gorunum)), kok_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root), ad_(std::move(ad)) {
  kenarlar_ = atom(c_, "_NET_FRAME_EXTENTS");
  if (yalniz_yeni) {
    eskiler_ = cocuklar(c_, kok_);
    // n is fixed at the first size, so only two levels are gathered. If the root has children A
    // and B, and A has child C, the list is A, B, C and C's children are not visited. This reaches
    // client windows inside window-manager frames.
    for (std::size_t i = 0, n = eskiler_.size(); i < n; ++i)
      for (auto w : cocuklar(c_, eskiler_[i])) eskiler_.push_back(w);
  }
  ekrani_oku();
  iplik_ = std::thread([this, sure] { calistir(sure); });
}

KareKaydi::~KareKaydi() {
  // dur_ is set first so that both loops in calistir end and the join returns.
  dur_ = true;
  iplik_.join();
  xcb_disconnect(c_);
}

void KareKaydi::ekrani_oku() {
  const auto* ekran = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  Yanit<xcb_get_image_reply_t> r(
      xcb_get_image_reply(c_,
                          xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, kok_, 0, 0, ekran->width_in_pixels,
                                        ekran->height_in_pixels, ~0u),
                          nullptr),
      &std::free);
  const std::size_t n = std::size_t{ekran->width_in_pixels} * ekran->height_in_pixels;
  // Four bytes per pixel are needed; 1920x1080 needs 8,294,400 bytes. A shorter or failed reply
  // leaves ekran_ empty, and oku then reports onceki as false.
  if (!r || static_cast<std::size_t>(xcb_get_image_data_length(r.get())) < n * 4) return;
  ekran_genisligi_ = ekran->width_in_pixels;
  ekran_yuksekligi_ = ekran->height_in_pixels;
  ekran_.resize(n);
  std::memcpy(ekran_.data(), xcb_get_image_data(r.get()), n * 4);
}

bool KareKaydi::bul() {
  // A browser makes more than one window of the name (a leader never mapped among them): the one
  // that comes on the screen first. A window manager puts the windows it manages in frames of its own.
  auto adaylar = cocuklar(c_, kok_);
  for (std::size_t i = 0, n = adaylar.size(); i < n; ++i)
    for (auto w : cocuklar(c_, adaylar[i])) adaylar.push_back(w);
  for (auto w : adaylar) {
    // Windows recorded in eskiler_ at construction are never chosen.
    if (std::find(eskiler_.begin(), eskiler_.end(), w) != eskiler_.end()) continue;
    Yanit<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr),
        &std::free);
    // WM_CLASS is 8-bit text of the form "instance\0class\0". Windows without it are skipped.
    if (!r || r->format != 8 || xcb_get_property_value_length(r.get()) == 0) continue;
    const std::string sinif(static_cast<const char*>(xcb_get_property_value(r.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    // Only the instance part before the first NUL is matched.
    const std::string ornek = sinif.substr(0, sinif.find('\0'));
    // regex_search accepts a match anywhere in the instance, not only the whole string.
    if (!std::regex_search(ornek, *ad_)) continue;
    pencere_ = w;
    // The first matching window that is viewable on the screen is chosen. A matching window that
    // is not yet viewable is passed over in favour of later candidates.
    if (ekrandaki_yeri()) return true;
  }
  // pencere_ is reset, so pencere() reads none while no window qualifies.
  pencere_ = XCB_WINDOW_NONE;
  return false;
}

std::optional<KareKaydi::Yer> KareKaydi::ekrandaki_yeri() {
  const xcb_window_t w = pencere_;
  auto a = xcb_get_window_attributes(c_, w);
  auto g = xcb_get_geometry(c_, w);
  // All four requests are sent before any reply is awaited, so they share one round trip.
  auto t = xcb_translate_coordinates(c_, w, kok_, 0, 0);
  auto k = xcb_get_property(c_, 0, w, kenarlar_, XCB_ATOM_CARDINAL, 0, 4);
  Yanit<xcb_get_window_attributes_reply_t> nitelik(xcb_get_window_attributes_reply(c_, a, nullptr), &std::free);
  Yanit<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c_, g, nullptr), &std::free);
  Yanit<xcb_translate_coordinates_reply_t> yer(xcb_translate_coordinates_reply(c_, t, nullptr), &std::free);
  Yanit<xcb_get_property_reply_t> kenar(xcb_get_property_reply(c_, k, nullptr), &std::free);
  if (!nitelik || nitelik->map_state != XCB_MAP_STATE_VIEWABLE || !geo || !yer) return std::nullopt;
  const auto* ekran = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  // A window wholly off the screen is rejected. At x = -800 with width 800, -800 + 800 = 0, which
  // is not on the screen.
  if (yer->dst_x + geo->width <= 0 || yer->dst_y + geo->height <= 0 || yer->dst_x >= ekran->width_in_pixels ||
      yer->dst_y >= ekran->height_in_pixels)
    return std::nullopt;
  std::uint32_t sol = 0, ust = 0;
  // _NET_FRAME_EXTENTS is left, right, top and bottom as CARD32 values. The length is in bytes, so
  // 16 means all four are present.
  if (kenar && kenar->format == 32 && xcb_get_property_value_length(kenar.get()) >= 16) {
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(kenar.get()));
    sol = v[0];
    ust = v[2];
  }
  // The outer corner is the inner corner minus the left and top extents. A client at 110,140 with
  // left 10 and top 30 gives 100,110. Width and height stay the client's own.
  return Yer{yer->dst_x - static_cast<std::int32_t>(sol), yer->dst_y - static_cast<std::int32_t>(ust), yer->dst_x,
             yer->dst_y, geo->width, geo->height};
}

std::optional<KareKaydi::Kare> KareKaydi::oku(std::chrono::microseconds zaman) {
  auto yer = ekrandaki_yeri();
  if (!yer) return std::nullopt;
  Kare kare;
  kare.zaman = zaman;
  kare.x = yer->x;
  kare.y = yer->y;
  kare.genislik = yer->genislik;
  kare.yukseklik = yer->yukseklik;
  // Partly off the screen, the window's image cannot be read.
  Yanit<xcb_get_image_reply_t> r(
      xcb_get_image_reply(c_,
                          xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pencere_, 0, 0,
                                        static_cast<std::uint16_t>(yer->genislik),
                                        static_cast<std::uint16_t>(yer->yukseklik), ~0u),
                          nullptr),
      &std::free);
  // With no image, or a depth other than 24, the frame still carries its place but has renkler 0.
  if (!r || r->depth != 24) return kare;
  const auto* veri = xcb_get_image_data(r.get());
  // The row stride is derived from the total length divided by the height, so any padding at the
  // end of a row is skipped.
  const std::size_t satir = static_cast<std::size_t>(xcb_get_image_data_length(r.get())) / yer->yukseklik;
  std::unordered_map<std::uint32_t, std::uint32_t> sayilar;
  bool onceki = !ekran_.empty();
  // Every third pixel is sampled in both directions: a 300x200 window gives 100 x 67 = 6700
  // samples.
  for (std::uint32_t y = 0; y < yer->yukseklik; y += 3)
    for (std::uint32_t x = 0; x < yer->genislik; x += 3) {
      std::uint32_t p;
      std::memcpy(&p, veri + y * satir + x * 4, 4);
      // Each pixel takes 4 bytes, and only the low 24 bits (the colour) are kept.
      p &= 0xffffff;
      ++sayilar[p];
      const std::int64_t ex = std::int64_t{yer->ic_x} + x, ey = std::int64_t{yer->ic_y} + y;
      // onceki stays true only while every sampled pixel that lies on the screen matches the
      // snapshot at the inner position. Once it turns false it stays false.
      if (onceki && ex >= 0 && ey >= 0 && ex < ekran_genisligi_ && ey < ekran_yuksekligi_)
        onceki = (ekran_[ey * ekran_genisligi_ + ex] & 0xffffff) == p;
    }
  kare.renkler = sayilar.size();
  std::uint32_t en_cok = 0;
  // Between colours with equal counts, the one the unordered_map yields first wins.
  for (auto [renk, n] : sayilar)
    if (n > en_cok) {
      en_cok = n;
      kare.baskin = renk;
    }
  kare.onceki = onceki;
  return kare;
}

void KareKaydi::calistir(std::chrono::milliseconds sure) {
  // Seen on the screen as soon as can be.
  while (!dur_ && !(ad_ ? bul() : ekrandaki_yeri().has_value()))
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  // Times in frames count from the moment the window was first seen, not from construction.
  const auto bas = Saat::now();
  auto onceki_okuma = bas;
  std::optional<Kare> onceki;
  auto ayni = [](const Kare& a, const Kare& b) {
    return a.x == b.x && a.y == b.y && a.genislik == b.genislik && a.yukseklik == b.yukseklik &&
           a.renkler == b.renkler && a.baskin == b.baskin && a.onceki == b.onceki;
  };
  while (!dur_ && Saat::now() - bas < sure) {
    const auto simdi = Saat::now();
    auto kare = oku(std::chrono::duration_cast<std::chrono::microseconds>(simdi - bas));
    {
      std::lock_guard k(kilit_);
      // On the first pass onceki_okuma equals bas, so the first gap is only the time taken to
      // reach this line.
      en_uzun_ = std::max(en_uzun_, std::chrono::duration_cast<std::chrono::microseconds>(simdi - onceki_okuma));
      // ayni ignores zaman, so a run of identical frames is kept only once, at its first time.
      if (kare && (!onceki || !ayni(*kare, *onceki))) kareler_.push_back(*kare);
    }
    // A failed read does not replace the comparison base, so the next frame is compared with the
    // last one actually read.
    if (kare) onceki = kare;
    onceki_okuma = simdi;
    // Sleeping until simdi + 4 ms keeps the period near 4 ms when oku is fast. A slower read makes
    // the next read start at once.
    std::this_thread::sleep_until(simdi + std::chrono::milliseconds(4));
  }
  std::lock_guard k(kilit_);
  // bitti_ is set under kilit_ so that the wait in kareler cannot miss the notification.
  bitti_ = true;
  cv_.notify_all();
}

std::vector<KareKaydi::Kare> KareKaydi::kareler(std::chrono::seconds bekleme) {
  std::unique_lock k(kilit_);
  // After `bekleme` the thread is asked to stop, and the call then waits without a limit. The
  // thread finishes its current read before it sets bitti_.
  if (!cv_.wait_for(k, bekleme, [&] { return bitti_; })) {
    dur_ = true;
    cv_.wait(k, [&] { return bitti_; });
  }
  return kareler_;
}

std::chrono::microseconds KareKaydi::en_uzun_aralik() const {
  std::lock_guard k(kilit_);
  return en_uzun_;
}

std::ostream& operator<<(std::ostream& o, const KareKaydi::Kare& k) {
  // The time is shown in milliseconds with one decimal, and baskin as six upper-case hex digits.
  return o << fmt::format("{:.1f} ms: {},{} {}x{} {} colours, mostly #{:06X}{}", k.zaman.count() / 1000.0, k.x, k.y,
                          k.genislik, k.yukseklik, k.renkler, k.baskin, k.onceki ? " (the screen as before)" : "");
}

std::string kareler_yazisi(const std::vector<KareKaydi::Kare>& kareler) {
  std::ostringstream o;
  // Each frame starts on a new, indented line, so the text can follow a message directly.
  for (auto& k : kareler) o << "\n  " << k;
  return o.str();
}

}  // namespace masaustu::test
