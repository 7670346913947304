#include "masaustu/tarayici_profili.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "ortak/dosya.hpp"
#include "sistem/calistirici.hpp"

namespace masaustu {

namespace fs = std::filesystem;

namespace {

fs::path sade(fs::path p) {
  p = p.lexically_normal();
  return p.has_filename() ? p : p.parent_path();
}

// A file of the process's in /proc; empty when it cannot be read (the process is gone).
std::string surec_dosyasi(pid_t pid, const char* ad) {
  return ortak::dosya_oku(fs::path("/proc") / std::to_string(pid) / ad).value_or(std::string{});
}

// Whether the process runs as this program's user, its real and its effective user both ours. The
// profile is owner-only: no other user's process is its browser, whatever it carries on its
// command line, and none is ours to signal.
bool kullanicimizin(pid_t pid) {
  auto durum = surec_dosyasi(pid, "status");
  auto bas = durum.find("\nUid:");
  if (bas == std::string::npos) return false;
  unsigned long gercek = 0, etkin = 0;
  if (std::sscanf(durum.c_str() + bas, "\nUid: %lu %lu", &gercek, &etkin) != 2) return false;
  return gercek == ::getuid() && etkin == ::geteuid();
}

// Whether `pid` is a running browser on `profil`: a process of ours started with this profile. A
// number the system gave to another process since does not count.
bool profilin_tarayicisi_mi(const fs::path& profil, pid_t pid) {
  if (!sistem::surec_yasiyor(pid) || !kullanicimizin(pid)) return false;
  const std::string arguman = "--user-data-dir=" + profil.string();
  auto satir = surec_dosyasi(pid, "cmdline");
  for (std::size_t bas = 0; bas < satir.size();) {
    auto son = satir.find('\0', bas);
    if (son == std::string::npos) son = satir.size();
    if (std::string_view(satir).substr(bas, son - bas) == arguman) return true;
    bas = son + 1;
  }
  return false;
}

// Waits up to `sure` for the browser `pid` on `profil` to end.
bool bitmesini_bekle(const fs::path& profil, pid_t pid, std::chrono::milliseconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (profilin_tarayicisi_mi(profil, pid)) {
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The process the profile's lock names, when it names one on this host.
std::optional<pid_t> kilit_sahibi(const fs::path& profil) {
  std::error_code e;
  auto hedef = fs::read_symlink(profil / "SingletonLock", e).string();
  auto tire = hedef.rfind('-');
  if (e || tire == std::string::npos) return std::nullopt;
  char makine[256] = {};
  if (::gethostname(makine, sizeof makine - 1) != 0 || hedef.substr(0, tire) != makine) return std::nullopt;
  pid_t pid = 0;
  auto [son, hata] = std::from_chars(hedef.data() + tire + 1, hedef.data() + hedef.size(), pid);
  if (hata != std::errc{} || son != hedef.data() + hedef.size() || pid <= 1) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<pid_t> profil_tarayicisi(const fs::path& profil) {
  auto pid = kilit_sahibi(profil);
  if (!pid || !profilin_tarayicisi_mi(profil, *pid)) return std::nullopt;
  return pid;
}

bool profil_tarayicisini_bitir(const fs::path& profil, std::chrono::milliseconds pay) {
  auto pid = profil_tarayicisi(profil);
  if (!pid) return true;
  ::kill(*pid, SIGTERM);
  if (bitmesini_bekle(profil, *pid, pay)) return true;
  // Asked again just before: a number freed during the wait may be anyone's now.
  if (profilin_tarayicisi_mi(profil, *pid)) {
    if (::getpgid(*pid) == *pid) ::kill(-*pid, SIGKILL);
    ::kill(*pid, SIGKILL);
  }
  return bitmesini_bekle(profil, *pid, pay);
}

std::optional<fs::path> tekil_klasoru(const fs::path& profil) {
  std::error_code e;
  auto soket = fs::read_symlink(profil / "SingletonSocket", e);
  if (e || soket.empty()) return std::nullopt;
  auto klasor = soket.parent_path();
  // Only the browser's own folder in the temporary folder.
  if (sade(klasor.parent_path()) != sade(ortak::gecici_klasor()) || !klasor.filename().string().starts_with("org.chromium.Chromium."))
    return std::nullopt;
  return klasor;
}

std::optional<fs::path> tarayicinin_tekil_klasoru(const fs::path& profil, pid_t pid) {
  if (kilit_sahibi(profil) != pid) return std::nullopt;
  return tekil_klasoru(profil);
}

void tekil_klasorunu_sil(const fs::path& profil, const fs::path& klasor) {
  if (profil_tarayicisi(profil) && tekil_klasoru(profil) == klasor) return;
  struct stat st;
  if (::lstat(klasor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  (void)ortak::agaci_sil(klasor);
}

void tekil_kalintilari_sil(const fs::path& profil, std::optional<pid_t> sahibi) {
  auto kilit = kilit_sahibi(profil);
  if (sahibi ? kilit != sahibi || (sistem::surec_yasiyor(*sahibi) && kullanicimizin(*sahibi))
             : profil_tarayicisi(profil).has_value())
    return;
  auto klasor = tekil_klasoru(profil);
  std::error_code e;
  for (auto ad : {"SingletonLock", "SingletonSocket", "SingletonCookie"}) {
    auto yol = profil / ad;
    if (fs::is_symlink(fs::symlink_status(yol, e))) fs::remove(yol, e);
  }
  if (klasor) tekil_klasorunu_sil(profil, *klasor);
}

}  // namespace masaustu
