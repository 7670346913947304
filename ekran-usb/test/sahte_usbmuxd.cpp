/*
 * Runs the Python fake usbmux service as a child process, with pipes on its stdin and stdout, and
 * talks to it in newline-separated JSON lines. The constructor sends the scenario as the first
 * line, then waits for a report holding "hazir", whose value is the TCP port. rapor and
 * rapor_bekle read later reports, with a deadline. komut sends a command line and reads up to the
 * line holding "komut", its acknowledgement. Reports that arrive before that acknowledgement are
 * queued in bekleyen_, and rapor hands them out before reading the pipe again. The destructor
 * kills and reaps the child and deletes the socket file.
 */
#include "ekran-usb/test/sahte_usbmuxd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "ortak/test/kaynak.hpp"

// Passed to posix_spawn so that the child inherits the test's environment.
extern char** environ;

namespace ekran::usb::test {

namespace {

std::filesystem::path betik() { return ortak::test::kaynak_yolu("ekran-usb/test/sahte_usbmuxd.py"); }

}  // namespace

SahteUsbmuxd::SahteUsbmuxd(const nlohmann::json& baglantilar, std::filesystem::path yerel_soket)
    : yerel_soket_(std::move(yerel_soket)) {
  // The child listens on the value of "dinle": the literal "tcp" when no socket path is given,
  // otherwise that path.
  nlohmann::json senaryo{{"dinle", yerel_soket_.empty() ? std::string("tcp") : yerel_soket_.string()}};
  // An object's keys are merged into the scenario, so {"hizmet": {...}} becomes {"dinle": "tcp",
  // "hizmet": {...}}; a key "dinle" in it would replace the one set above. Anything else goes
  // under "baglantilar" as the list of steps per connection.
  if (baglantilar.is_object())
    senaryo.update(baglantilar);
  else
    senaryo["baglantilar"] = baglantilar;
  // Both pipes are close-on-exec, so the child keeps only the two ends that are dup2'd onto its
  // fds 0 and 1, since those copies do not carry the flag.
  int uclar[2];
  if (::pipe2(uclar, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  cikti_ = ortak::Tanimlayici(uclar[0]);
  ortak::Tanimlayici yazma(uclar[1]);
  if (::pipe2(uclar, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  ortak::Tanimlayici okuma(uclar[0]);
  girdi_ = ortak::Tanimlayici(uclar[1]);

  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawn_file_actions_adddup2(&eylemler, okuma.fd(), 0);
  posix_spawn_file_actions_adddup2(&eylemler, yazma.fd(), 1);
  std::string yol = betik().string();
  std::vector<char*> argv{const_cast<char*>("python3"), yol.data(), nullptr};
  int r = ::posix_spawn(&pid_, "/usr/bin/python3", &eylemler, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&eylemler);
  if (r != 0) throw std::runtime_error("python3 başlatılamadı");
  // The parent must close its copy of the child's stdout end; otherwise read never sees
  // end-of-file after the child exits, and satir_oku waits out its whole deadline instead of
  // returning null.
  yazma = ortak::Tanimlayici();
  okuma = ortak::Tanimlayici();
  // On stdin, not as an argument: a scenario with a message of a megabyte outgrows one argument.
  if (!ortak::hepsini_yaz(girdi_.fd(), senaryo.dump() + "\n")) throw std::runtime_error("senaryo yazılamadı");

  // A null report (time-out or child exit) holds no "hazir" either, so it also throws here, with
  // "null" in the message.
  auto hazir = rapor();
  if (!hazir.contains("hazir")) throw std::runtime_error("sahte usbmuxd hazır olmadı: " + hazir.dump());
  port_ = hazir["hazir"].get<std::uint16_t>();
}

void SahteUsbmuxd::komut(const nlohmann::json& k) {
  if (!ortak::hepsini_yaz(girdi_.fd(), k.dump() + "\n")) throw std::runtime_error("komut yazılamadı");
  // Reports that come before the acknowledgement stay for the test.
  std::deque<nlohmann::json> once;
  for (;;) {
    // Each line has its own 15-second limit; the whole command may take longer when reports keep
    // arriving.
    auto r = satir_oku(std::chrono::seconds{15});
    if (r.is_null()) throw std::runtime_error("komut alınmadı");
    if (r.contains("komut")) break;
    once.push_back(std::move(r));
  }
  // Appended after reports already queued, so rapor still returns them in the order the child
  // wrote them.
  bekleyen_.insert(bekleyen_.end(), once.begin(), once.end());
}

// One deadline covers every report skipped on the way, and skipped reports are discarded. With
// sure 15 s and a first report after 4 s, the next read gets about 11 s.
nlohmann::json SahteUsbmuxd::rapor_bekle(std::string_view anahtar, std::chrono::milliseconds sure) {
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) return nullptr;
    auto r = rapor(kalan);
    if (r.is_null() || r.contains(anahtar)) return r;
  }
}

SahteUsbmuxd::~SahteUsbmuxd() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int durum = 0;
    // Repeated only on EINTR, so that the killed child is reaped and not left as a zombie.
    while (::waitpid(pid_, &durum, 0) < 0 && errno == EINTR) {
    }
  }
  if (!yerel_soket_.empty()) {
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing inside the destructor.
    std::filesystem::remove(yerel_soket_, ec);
  }
}

UsbmuxdAdresi SahteUsbmuxd::adres() const {
  // An empty local path keeps the client off the machine's real service socket.
  return UsbmuxdAdresi{.yerel_soket = yerel_soket_, .port = port_};
}

nlohmann::json SahteUsbmuxd::rapor(std::chrono::milliseconds sure) {
  if (!bekleyen_.empty()) {
    auto r = std::move(bekleyen_.front());
    bekleyen_.pop_front();
    return r;
  }
  return satir_oku(sure);
}

// tampon_ keeps bytes past the last newline between calls. Reading "{\"a\":1}\n{\"b\"" returns
// {"a":1} and keeps {"b" for later. A line that is not JSON makes parse throw.
nlohmann::json SahteUsbmuxd::satir_oku(std::chrono::milliseconds sure) {
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    if (auto satir_sonu = tampon_.find('\n'); satir_sonu != std::string::npos) {
      auto satir = tampon_.substr(0, satir_sonu);
      tampon_.erase(0, satir_sonu + 1);
      return nlohmann::json::parse(satir);
    }
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    // The cast truncates toward zero, so a remainder under 1 ms already counts as expired.
    if (kalan.count() <= 0) return nullptr;
    pollfd p{cikti_.fd(), POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(kalan.count()));
    if (r < 0 && errno == EINTR) continue;
    // poll returning 0 is the time-out; a failure other than EINTR also ends the read with null.
    if (r <= 0) return nullptr;
    char parca[4096];
    auto n = ::read(cikti_.fd(), parca, sizeof parca);
    if (n < 0 && errno == EINTR) continue;
    // read returning 0 means the child closed its stdout, usually because it exited.
    if (n <= 0) return nullptr;
    tampon_.append(parca, static_cast<std::size_t>(n));
  }
}

}  // namespace ekran::usb::test
