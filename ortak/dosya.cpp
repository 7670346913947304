/*
 * File helpers built on descriptors: whole-file reads, reads of a folder entry that refuse links
 * and anything but a regular file, recursive folder creation, and atomic replacement through a
 * temporary file that is synced and then renamed. Also tree removal that opens each entry relative
 * to its open parent without following links. Every failure comes back as a Sonuc error carrying
 * the system's text.
 */
#include "ortak/dosya.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>

#include "ortak/tanimlayici.hpp"

namespace ortak {

namespace fs = std::filesystem;

Sonuc<std::string> dosya_oku(const fs::path& yol) {
  std::ifstream f(yol, std::ios::binary);
  // errno may be unset when the stream fails to open, so ENOENT is reported then.
  if (!f) return hata(sistem_hatasi(errno ? errno : ENOENT));
  std::string s{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) return hata(sistem_hatasi(EIO));
  return s;
}

Sonuc<std::optional<std::string>> klasorde_oku(int kfd, const std::string& ad) {
  // O_NOFOLLOW makes a link at the name fail with ELOOP; O_NONBLOCK keeps a FIFO's open from
  // waiting for a writer.
  Tanimlayici fd(::openat(kfd, ad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.acik()) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) return hata("sıradan bir dosya değil");
    return hata(sistem_hatasi(errno));
  }
  struct stat st{};
  if (::fstat(fd.fd(), &st) != 0) return hata(sistem_hatasi(errno));
  // The type is checked on the opened descriptor, so the object judged is the one read; folders,
  // FIFOs and devices get the same text as a link.
  if (!S_ISREG(st.st_mode)) return hata("sıradan bir dosya değil");
  std::string metin;
  char parca[65536];
  for (;;) {
    auto n = ::read(fd.fd(), parca, sizeof parca);
    if (n < 0) {
      if (errno == EINTR) continue;
      return hata(sistem_hatasi(errno));
    }
    if (n == 0) break;
    metin.append(parca, static_cast<std::size_t>(n));
  }
  return metin;
}

fs::path gecici_klasor() {
  std::error_code ec;
  auto k = fs::temp_directory_path(ec);
  // If no temporary directory can be found, "/tmp" is used.
  return ec ? fs::path("/tmp") : k;
}

Sonuc<> klasor_olustur(const fs::path& yol, std::optional<fs::perms> mod) {
  if (yol.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(yol, ec)) return {};
  // Parents are made first; the ust != yol test stops at "/", whose parent is itself.
  if (auto ust = yol.parent_path(); !ust.empty() && ust != yol) {
    if (auto r = klasor_olustur(ust, mod); !r) return r;
  }
  auto izin = mod ? static_cast<mode_t>(*mod) : 0777;
  if (::mkdir(yol.c_str(), izin) != 0) {
    int e = errno;
    // Something else already standing there is not a folder we can use.
    if (e != EEXIST || !fs::is_directory(yol, ec)) return hata(sistem_hatasi(e == EEXIST ? ENOTDIR : e));
  }
  return {};
}

Sonuc<> atomik_yaz(const fs::path& yol, std::string_view icerik, std::optional<fs::perms> mod) {
  auto klasor = yol.parent_path();
  Tanimlayici kfd(::open(klasor.empty() ? "." : klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!kfd.acik()) return hata(sistem_hatasi(errno));
  return klasorde_atomik_yaz(kfd.fd(), yol.filename().string(), icerik, mod);
}

Sonuc<> klasorde_atomik_yaz(int klasor_fd, const std::string& ad, std::string_view icerik,
                            std::optional<fs::perms> mod) {
  // One generator per thread needs no lock; for "kayit.json" the temporary is ".kayit.json.<16 hex
  // digits>.gecici", and O_EXCL fails instead of reusing a taken name.
  static thread_local std::mt19937_64 rastgele{std::random_device{}()};
  auto gecici = fmt::format(".{}.{:016x}.gecici", ad, rastgele());
  auto izin = mod ? static_cast<mode_t>(*mod) : 0666;
  Tanimlayici fd(::openat(klasor_fd, gecici.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, izin));
  if (!fd.acik()) return hata(sistem_hatasi(errno));
  auto kapat_sil = [&](Hata h) {
    fd = Tanimlayici();
    ::unlinkat(klasor_fd, gecici.c_str(), 0);
    return hata(std::move(h));
  };
  // The mode given to openat is cut by the umask, so fchmod sets the requested bits exactly.
  if (mod && ::fchmod(fd.fd(), izin) != 0) return kapat_sil({sistem_hatasi(errno)});
  if (auto r = hepsini_yaz(fd.fd(), icerik); !r) return kapat_sil(r.error());
  // The data is synced before the rename, so the name never leads to content not yet written.
  if (::fsync(fd.fd()) != 0) return kapat_sil({sistem_hatasi(errno)});
  if (auto r = fd.kapat(); !r) return kapat_sil(r.error());
  // renameat replaces whatever entry is at ad, a link included, never its target.
  if (::renameat(klasor_fd, gecici.c_str(), klasor_fd, ad.c_str()) != 0) {
    int e = errno;
    ::unlinkat(klasor_fd, gecici.c_str(), 0);
    return hata(sistem_hatasi(e));
  }
  return {};
}

namespace {

Sonuc<> icini_sil(int fd);

// Removes the entry `ad` of the folder open as `ust_fd`: a folder with everything in it, anything
// else (a link included) itself. It is opened with O_NOFOLLOW, so no step leaves the tree through a
// link. A missing entry is not an error.
Sonuc<> girdiyi_sil(int ust_fd, const char* ad) {
  // A link fails with ELOOP and a non-folder with ENOTDIR; both are then unlinked as plain
  // entries.
  int fd = ::openat(ust_fd, ad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    auto sonuc = icini_sil(fd);
    // An error from emptying the folder is kept in preference to rmdir's.
    if (::unlinkat(ust_fd, ad, AT_REMOVEDIR) != 0 && sonuc) sonuc = hata(sistem_hatasi(errno));
    return sonuc;
  }
  if (errno == ENOTDIR || errno == ELOOP) {
    if (::unlinkat(ust_fd, ad, 0) != 0 && errno != ENOENT) return hata(sistem_hatasi(errno));
    return {};
  }
  if (errno != ENOENT) return hata(sistem_hatasi(errno));
  return {};
}

// Empties the folder open as `fd` (which it closes); the first error is kept, the rest still removed.
Sonuc<> icini_sil(int fd) {
  // On success the DIR owns fd and closedir closes it; on failure it is closed here.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    int e = errno;
    ::close(fd);
    return hata(sistem_hatasi(e));
  }
  Sonuc<> sonuc;
  while (auto* g = ::readdir(d)) {
    std::string_view ad = g->d_name;
    if (ad == "." || ad == "..") continue;
    if (auto r = girdiyi_sil(::dirfd(d), g->d_name); !r && sonuc) sonuc = r;
  }
  ::closedir(d);
  return sonuc;
}

}  // namespace

Sonuc<> klasorde_agaci_sil(int klasor_fd, const std::string& ad) {
  // Empty, dot and slash-bearing names are refused, so removal stays at one entry of this folder.
  if (ad.empty() || ad == "." || ad == ".." || ad.find('/') != std::string::npos) return hata(sistem_hatasi(EINVAL));
  return girdiyi_sil(klasor_fd, ad.c_str());
}

Sonuc<> agaci_sil(const fs::path& yol) {
  auto ust = yol.parent_path();
  auto ad = yol.filename();
  if (ad.empty() || ad == "." || ad == "..") return hata(sistem_hatasi(EINVAL));
  int ust_fd = ::open(ust.empty() ? "." : ust.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A missing parent folder means there is nothing to remove.
  if (ust_fd < 0) return errno == ENOENT ? Sonuc<>{} : hata(sistem_hatasi(errno));
  auto sonuc = klasorde_agaci_sil(ust_fd, ad.string());
  ::close(ust_fd);
  return sonuc;
}

}  // namespace ortak
