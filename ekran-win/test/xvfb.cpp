#include "ekran-win/test/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "ekran-win/x11_baglanti.hpp"

namespace ekranwin::test {

namespace {

// Whether an Xvfb program is on PATH, where execvp looks for it.
bool xvfb_kurulu() {
  const char* degisken = std::getenv("PATH");
  std::string_view yol = degisken ? degisken : "/usr/bin:/bin";
  for (;;) {
    const auto son = yol.find(':');
    const auto klasor = yol.substr(0, son);
    const std::string dosya = (klasor.empty() ? std::string(".") : std::string(klasor)) + "/Xvfb";
    struct stat st {};
    if (::stat(dosya.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(dosya.c_str(), X_OK) == 0) return true;
    if (son == std::string_view::npos) return false;
    yol.remove_prefix(son + 1);
  }
}

}  // namespace

ortak::Sonuc<void> Xvfb::calistir(const std::string& ekran) {
  int boru[2];
  if (pipe(boru) != 0) return ortak::hata("boru açılamadı", ortak::sistem_hatasi(errno));
  fcntl(boru[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to the server
  std::vector<std::string> argumanlar{"Xvfb", "-displayfd", std::to_string(boru[1]), "-screen", "0", boyut_,
                                      "-nolisten", "tcp"};
  if (!ekran.empty()) argumanlar.push_back(ekran);
  if (!sifirlanir_) argumanlar.emplace_back("-noreset");
  std::vector<char*> argv;
  for (auto& a : argumanlar) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(boru[0]);
    close(boru[1]);
    return ortak::hata("fork", ortak::sistem_hatasi(e));
  }
  if (pid == 0) {
    int bos = open("/dev/null", O_RDWR);
    if (bos >= 0) {
      dup2(bos, 1);
      dup2(bos, 2);
    }
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(boru[1]);
  pid_ = pid;
  // The server writes its display number once it takes connections.
  std::string satir;
  for (;;) {
    pollfd p{boru[0], POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;
    char c;
    if (read(boru[0], &c, 1) != 1 || c == '\n') break;
    satir.push_back(c);
  }
  close(boru[0]);
  if (satir.empty()) {
    // Its display was taken, or it could not start at all.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return ortak::hata("Xvfb başlamadı");
  }
  gorunum_ = ":" + satir;
  return {};
}

ortak::Sonuc<std::unique_ptr<Xvfb>> Xvfb::baslat(std::uint32_t genislik, std::uint32_t yukseklik, bool sifirlanir) {
  if (!xvfb_kurulu()) return ortak::hata("Xvfb kurulu değil (xvfb paketi)");
  auto x = std::unique_ptr<Xvfb>(new Xvfb);
  x->boyut_ = fmt::format("{}x{}x24", genislik, yukseklik);
  x->sifirlanir_ = sifirlanir;
  // A number of its own far above the ones -displayfd hands out from 0, so that no other test's
  // server takes it while this one restarts.
  std::random_device rastgele;
  std::uniform_int_distribution<int> numara(1000, 49999);
  ortak::Sonuc<void> s = ortak::hata("Xvfb başlamadı");
  for (int deneme = 0; deneme < 20 && !s; ++deneme) s = x->calistir(fmt::format(":{}", numara(rastgele)));
  if (!s) {
    // A test that skips without Xvfb must not skip this too: it would hide a fault of the machine.
    // Fatal, so that a fixture skipping in SetUp does not go on to run its test on no server.
    [&] { FAIL() << "Xvfb kurulu ama başlamadı: " << s.error().mesaj; }();
    return ortak::hata(s.error());
  }
  return x;
}

Xvfb::~Xvfb() { durdur(); }

void Xvfb::durdur() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int durum = 0;
  waitpid(pid_, &durum, 0);
  pid_ = -1;
}

ortak::Sonuc<void> Xvfb::yeniden_baslat() {
  durdur();
  return calistir(gorunum_);
}

void resmi_koy(xcb_connection_t* c, xcb_drawable_t hedef, xcb_gcontext_t gc, const Doku& resim, std::int32_t x,
               std::int32_t y) {
  // Bands small enough for a request without BIG-REQUESTS.
  const std::uint32_t bant = std::max<std::uint32_t>(1, 200000 / std::max<std::uint32_t>(1, resim.genislik * 4));
  for (std::uint32_t r = 0; r < resim.yukseklik; r += bant) {
    const std::uint32_t h = std::min(bant, resim.yukseklik - r);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, hedef, gc, static_cast<std::uint16_t>(resim.genislik),
                  static_cast<std::uint16_t>(h), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + r), 0,
                  24, static_cast<std::uint32_t>(h * resim.adim), resim.veri.data() + r * resim.adim);
  }
}

ortak::Sonuc<void> Xvfb::ciz(const Doku& resim, std::int32_t x, std::int32_t y) {
  auto b = x_baglan(gorunum_);
  if (!b) return ortak::hata(b.error());
  xcb_connection_t* c = b->get();
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, s->root, 0, nullptr);
  resmi_koy(c, s->root, gc, resim, x, y);
  xcb_free_gc(c, gc);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // waits for the server
  if (xcb_connection_has_error(c)) return ortak::hata("X çizimi başarısız");
  return {};
}

void Xvfb::imleci_tasi(std::int32_t x, std::int32_t y) {
  auto b = x_baglan(gorunum_);
  if (!b) return;
  xcb_connection_t* c = b->get();
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_warp_pointer(c, XCB_NONE, s->root, 0, 0, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::pair<std::int32_t, std::int32_t> Xvfb::imlec() {
  auto b = x_baglan(gorunum_);
  if (!b) return {-1, -1};
  xcb_connection_t* c = b->get();
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  auto* y = xcb_query_pointer_reply(c, xcb_query_pointer(c, s->root), nullptr);
  std::pair<std::int32_t, std::int32_t> r{-1, -1};
  if (y) r = {y->root_x, y->root_y};
  std::free(y);
  return r;
}

}  // namespace ekranwin::test
