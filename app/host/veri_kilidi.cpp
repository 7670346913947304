#include "app/host/veri_kilidi.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <system_error>
#include <vector>

#include "app/host/platform.hpp"
#include "ortak/utf8.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

ortak::Hata reddedildi(const fs::path& klasor, std::string_view neden) {
  return {fmt::format("veri klasörü kullanılamıyor ({}): {}", ortak::utf8_kayipli(klasor.string()), neden)};
}

// Why a folder above the data folder is not to be trusted, as OpenSSH judges the folders above a
// key: another ordinary user could put a folder of their choosing in its place, or rename what lies
// in it. The sticky bit counts only where root owns the folder (as the temporary folder): on one of
// another user's, that user may still rename anything in it.
std::optional<std::string> ust_guvensiz(const fs::path& ust, const struct stat& st) {
  auto ad = ortak::utf8_kayipli(ust.string());
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return fmt::format("üst klasörü ({}) başka bir kullanıcıya ait", ad);
  bool yapiskan = (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !yapiskan)
    return fmt::format("üst klasörüne ({}) grubu ya da başkaları yazabiliyor", ad);
  return std::nullopt;
}

// The first link met on the way to `klasor`, followed as the system follows it, that belongs to
// neither root nor the user: its owner may point it elsewhere at any moment, in the temporary
// folder too, where the sticky bit only keeps others from removing it. Otherwise the path walked,
// without links: none where the walk ends early (the path does not exist yet).
std::expected<std::optional<fs::path>, std::string> yabanci_baglanti(const fs::path& klasor) {
  std::vector<fs::path> kalan;  // the components still to walk, the next one last
  auto one_koy = [&kalan](const fs::path& yol) {
    std::vector<fs::path> parcalar(yol.begin(), yol.end());
    kalan.insert(kalan.end(), parcalar.rbegin(), parcalar.rend());
  };
  std::error_code ec;
  auto mutlak = fs::absolute(klasor, ec);
  if (ec) return std::nullopt;
  one_koy(mutlak);
  fs::path simdi = "/";  // the walk so far, without links
  int baglantilar = 0;
  while (!kalan.empty()) {
    auto parca = std::move(kalan.back());
    kalan.pop_back();
    if (parca == "/") {
      simdi = "/";
      continue;
    }
    if (parca.empty() || parca == ".") continue;
    if (parca == "..") {
      simdi = simdi.parent_path();
      continue;
    }
    auto aday = simdi / parca;
    struct stat st {};
    if (::lstat(aday.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISLNK(st.st_mode)) {
      simdi = std::move(aday);
      continue;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
      return std::unexpected(fmt::format("yolundaki bağlantı ({}) başka bir kullanıcıya ait", ortak::utf8_kayipli(aday.string())));
    // As many as the system follows; beyond them opening the folder fails by itself.
    if (++baglantilar > 40) return std::nullopt;
    auto hedef = fs::read_symlink(aday, ec);
    if (ec) return std::nullopt;
    one_koy(hedef);  // an absolute target starts again from the root
  }
  return simdi;
}

// The first folder above `klasor`, on the path as given or on the one its existing part resolves to,
// that is not to be trusted, and why; none when there is none.
std::optional<std::string> guvensiz_ust_yol(const fs::path& klasor) {
  std::vector<fs::path> yollar{klasor};
  std::error_code ec;
  if (auto gercek = fs::weakly_canonical(klasor, ec); !ec && gercek != klasor) yollar.push_back(std::move(gercek));
  for (auto& yol : yollar) {
    for (auto ust = yol.parent_path(); !ust.empty(); ust = ust.parent_path()) {
      struct stat st {};
      if (::stat(ust.c_str(), &st) == 0) {
        if (auto neden = ust_guvensiz(ust, st)) return neden;
      }
      if (ust == ust.parent_path()) break;
    }
  }
  return std::nullopt;
}

// The path the folder open as `fd` (whose status is `st`) has now: no link on it, whatever the
// path it was opened by leads to since. None when the system cannot tell, or when that path does
// not lead to the same folder.
std::optional<fs::path> acik_klasor_yolu(int fd, const struct stat& st) {
  std::error_code ec;
  auto yol = fs::read_symlink(fmt::format("/proc/self/fd/{}", fd), ec);
  if (ec || !yol.is_absolute()) return std::nullopt;
  struct stat simdi {};
  if (::stat(yol.c_str(), &simdi) != 0 || simdi.st_dev != st.st_dev || simdi.st_ino != st.st_ino) return std::nullopt;
  return yol;
}

// The same for the folders above the one open as `fd`, walked up through "..": the folders that
// hold the folder actually opened, whatever the path was swapped for since it was looked at.
// `gercek` is that folder's path, only to name a folder in the message.
ortak::Sonuc<std::optional<std::string>> guvensiz_ust_acik(int fd, fs::path gercek) {
  // O_PATH: a folder above that this user may pass but not list is still looked at.
  ortak::Tanimlayici simdiki(::openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!simdiki.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
  struct stat alt {};
  if (::fstat(simdiki.fd(), &alt) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  for (;;) {
    ortak::Tanimlayici ust(::openat(simdiki.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!ust.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
    struct stat st {};
    if (::fstat(ust.fd(), &st) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
    if (st.st_dev == alt.st_dev && st.st_ino == alt.st_ino) return std::nullopt;  // the root
    gercek = gercek.parent_path();
    if (auto neden = ust_guvensiz(gercek, st)) return neden;
    simdiki = std::move(ust);
    alt = st;
  }
}

}  // namespace

ortak::Sonuc<VeriKilidi> VeriKilidi::ac(const fs::path& klasor) {
  // The way there and the folders above first: nothing is made below one that others could change.
  if (auto yol = yabanci_baglanti(klasor); !yol) return ortak::hata(reddedildi(klasor, yol.error()));
  if (auto neden = guvensiz_ust_yol(klasor)) return ortak::hata(reddedildi(klasor, *neden));
  if (auto r = veri_klasorunu_olustur(klasor); !r) return ortak::hata(r.error());
  // Checked on the folder that was opened, so a swap of the path after the check changes nothing.
  ortak::Tanimlayici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
  struct stat st {};
  if (::fstat(fd.fd(), &st) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  if (st.st_uid != ::geteuid()) return ortak::hata(reddedildi(klasor, "başka bir kullanıcıya ait"));
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return ortak::hata(reddedildi(klasor, "grubu ya da başkaları yazabiliyor"));
  auto gercek = acik_klasor_yolu(fd.fd(), st);
  if (!gercek) return ortak::hata(reddedildi(klasor, "açılan klasörün yolu bulunamadı"));
  // A link put on the way while the folder was being made or opened, or one that was there then and
  // is gone now: the path must still lead, with no one else's link, to the folder opened.
  auto yol = yabanci_baglanti(klasor);
  if (!yol) return ortak::hata(reddedildi(klasor, yol.error()));
  if (*yol != *gercek) return ortak::hata(reddedildi(klasor, "açılan klasörün yolu bulunamadı"));
  auto ust = guvensiz_ust_acik(fd.fd(), *gercek);
  if (!ust) return ortak::hata(ust.error());
  if (*ust) return ortak::hata(reddedildi(klasor, **ust));
  return VeriKilidi(klasor, std::move(*gercek), std::move(fd));
}

ortak::Sonuc<VeriKilidi> VeriKilidi::al(const fs::path& klasor) {
  auto v = ac(klasor);
  if (!v) return v;
  auto r = v->kilitle();
  if (!r) return ortak::hata(r.error());
  if (!*r) return ortak::hata(v->kullanimda());
  return v;
}

ortak::Sonuc<bool> VeriKilidi::kilitle() {
  if (kilitli_) return true;
  if (!fd_.acik()) return ortak::hata(ortak::sistem_hatasi(EBADF));
  while (::flock(fd_.fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    return ortak::hata(ortak::sistem_hatasi(errno));
  }
  kilitli_ = true;
  return true;
}

void VeriKilidi::birak() {
  fd_ = ortak::Tanimlayici();
  kilitli_ = false;
}

ortak::Sonuc<ortak::Tanimlayici> VeriKilidi::klasor() const {
  ortak::Tanimlayici fd(::openat(fd_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
  return fd;
}

ortak::Hata VeriKilidi::kullanimda() const { return reddedildi(yol_, "başka bir Ravez Oduvavi kullanıyor"); }

VeriKlasoru veri_klasorunu_belirle(const sistem::Ortam& ortam) {
  auto yol = veri_klasoru(ortam);
  if (!yol) return {{}, ortak::hata(yol.error())};
  return {*yol, VeriKilidi::ac(*yol)};
}

}  // namespace app
