/*
 * Serves a D-Bus connection on a thread of its own, reached only through an eventfd. The
 * constructor creates the eventfd and starts the thread. The thread opens the connection, calls
 * `kur` once, then loops: it handles queued messages, then polls the bus socket and the eventfd
 * together until the bus's next deadline. `uyandir` adds to the eventfd from any thread. The loop
 * drains it and calls `uyandi`. The destructor sets `dur_` before waking, so a thread blocked in
 * poll sees the flag and leaves.
 */
#include "masaustu/sni/veri_yolu.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ortak/hata.hpp"

namespace masaustu::sni {

namespace {

void satir(const char* ne, int r) { std::fprintf(stderr, "tepsi: %s: %s\n", ne, ortak::sistem_hatasi(-r).c_str()); }

// Milliseconds until the connection's next deadline (absolute, CLOCK_MONOTONIC); -1 for none.
int bekleme(sd_bus* b) {
  std::uint64_t son = 0;
  if (sd_bus_get_timeout(b, &son) < 0 || son == UINT64_MAX) return -1;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // sd_bus_get_timeout gives an absolute time in microseconds, so the clock is read in the same
  // unit.
  auto simdi = static_cast<std::uint64_t>(t.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000;
  if (son <= simdi) return 0;
  // Rounds up, so poll never wakes just before the deadline and spins. For example, 1500 µs left
  // gives 2 ms. The result is capped at 60 s.
  auto ms = (son - simdi + 999) / 1000;
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

}  // namespace

int veri_yolu_ac(const std::optional<std::string>& adres, VeriYoluTutucu& tutucu) {
  sd_bus* b = nullptr;
  if (!adres) {
    int r = sd_bus_open_user(&b);
    // Stored before the result is checked, so whatever was made is released by the holder on every
    // return path.
    tutucu.reset(b);
    return r;
  }
  int r = sd_bus_new(&b);
  tutucu.reset(b);
  if (r < 0) return r;
  if ((r = sd_bus_set_address(b, adres->c_str())) < 0) return r;
  if ((r = sd_bus_set_bus_client(b, 1)) < 0) return r;
  return sd_bus_start(b);
}

VeriYolu::VeriYolu(std::optional<std::string> adres, Isleyiciler isleyiciler)
    : adres_(std::move(adres)),
      isleyiciler_(std::move(isleyiciler)),
      uyandirici_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  iplik_ = std::thread([this] { calis(); });
  pthread_setname_np(iplik_.native_handle(), "tepsi");
}

VeriYolu::~VeriYolu() {
  dur_ = true;
  uyandir();
  iplik_.join();
}

void VeriYolu::uyandir() {
  std::uint64_t bir = 1;
  // A full counter is already a wake-up.
  [[maybe_unused]] auto n = ::write(uyandirici_.fd(), &bir, sizeof bir);
}

void VeriYolu::calis() {
  if (!uyandirici_.acik()) {
    satir("uyandırıcı kurulamadı", -errno);
    return;
  }
  VeriYoluTutucu yol;
  if (int r = veri_yolu_ac(adres_, yol); r < 0) {
    satir("oturum veri yolu açılamadı", r);
    return;
  }
  sd_bus* b = yol.get();
  if (isleyiciler_.kur) isleyiciler_.kur(b);
  while (!dur_) {
    int r;
    // Drains until nothing is queued (0), so poll is never entered while messages already read
    // still wait.
    while ((r = sd_bus_process(b, nullptr)) > 0 && !dur_) {
    }
    if (r < 0) {
      satir("oturum veri yolu koptu", r);
      return;
    }
    if (dur_) break;
    int olaylar = sd_bus_get_events(b);
    if (olaylar < 0) {
      satir("oturum veri yolu koptu", olaylar);
      return;
    }
    // The events are asked for anew each round, because they change as outgoing messages queue.
    pollfd p[2] = {{sd_bus_get_fd(b), static_cast<short>(olaylar), 0}, {uyandirici_.fd(), POLLIN, 0}};
    // An interrupted poll just goes round the loop again.
    if (::poll(p, 2, bekleme(b)) < 0 && errno != EINTR) {
      satir("oturum veri yolu beklenemedi", -errno);
      return;
    }
    if (p[1].revents & POLLIN) {
      std::uint64_t n;
      // The read resets the counter to zero, so several `uyandir` calls made before it bring one
      // `uyandi`.
      [[maybe_unused]] auto okunan = ::read(uyandirici_.fd(), &n, sizeof n);
      if (dur_) break;
      if (isleyiciler_.uyandi) isleyiciler_.uyandi(b);
    }
  }
}

}  // namespace masaustu::sni
