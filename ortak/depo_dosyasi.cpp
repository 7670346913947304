#include "ortak/depo_dosyasi.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "ortak/dosya.hpp"
#include "ortak/tanimlayici.hpp"

namespace ortak {

namespace fs = std::filesystem;

namespace {

std::string kopya_adi(const std::string& ad, int n) {
  return n == 1 ? ad + ".bozuk" : fmt::format("{}.bozuk.{}", ad, n);
}

// The copy changed longest ago; the lowest number among equals.
std::string en_eski_kopya(int kfd, const std::string& ad) {
  int secilen = 1;
  std::optional<timespec> en_eski;
  for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n) {
    struct stat st{};
    if (::fstatat(kfd, kopya_adi(ad, n).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    auto z = st.st_mtim;
    if (!en_eski || z.tv_sec < en_eski->tv_sec || (z.tv_sec == en_eski->tv_sec && z.tv_nsec < en_eski->tv_nsec)) {
      en_eski = z;
      secilen = n;
    }
  }
  return kopya_adi(ad, secilen);
}

// A new owner-only file `ad` holding `icerik`: true when made, false when the name is taken.
Sonuc<bool> yeni_dosya(int kfd, const std::string& ad, std::string_view icerik) {
  Tanimlayici fd(::openat(kfd, ad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.acik()) {
    if (errno == EEXIST) return false;
    return hata(sistem_hatasi(errno));
  }
  auto sonuc = hepsini_yaz(fd.fd(), icerik);
  if (sonuc && ::fsync(fd.fd()) != 0) sonuc = hata(sistem_hatasi(errno));
  if (auto r = fd.kapat(); sonuc && !r) sonuc = r;
  if (!sonuc) {
    ::unlinkat(kfd, ad.c_str(), 0);
    return hata(sonuc.error());
  }
  return true;
}

// Moves the entry to a name that must be free: 0, EEXIST when it is taken, or another error number.
int bos_ada_tasi(int kfd, const std::string& ad, const std::string& yeni) {
  if (::renameat2(kfd, ad.c_str(), kfd, yeni.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: look first (the folder is the user's alone).
  struct stat st{};
  if (::fstatat(kfd, yeni.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(kfd, ad.c_str(), kfd, yeni.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Sonuc<Tanimlayici> DosyaYeri::klasor_ac() const {
  int fd = -1;
  if (klasor_) {
    fd = ::fcntl(klasor_->fd(), F_DUPFD_CLOEXEC, 0);
  } else {
    auto klasor = yol_.parent_path();
    fd = ::open(klasor.empty() ? "." : klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) {
    int e = errno;
    auto h = hata(sistem_hatasi(e));
    errno = e;  // for a caller that tells a missing folder apart
    return h;
  }
  return Tanimlayici(fd);
}

Sonuc<std::optional<std::string>> depo_oku(const DosyaYeri& yer) {
  auto kfd = yer.klasor_ac();
  if (!kfd) {
    // A folder given by path that is not there yet holds no file.
    if (!yer.acik() && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
    return hata(kfd.error());
  }
  return klasorde_oku(kfd->fd(), yer.ad());
}

Sonuc<std::string> bozugu_kenara_al(const DosyaYeri& yer, std::optional<std::string_view> icerik) {
  auto kfd = yer.klasor_ac();
  if (!kfd) return hata(kfd.error());
  auto ad = yer.ad();
  if (icerik) {
    for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n) {
      auto var = klasorde_oku(kfd->fd(), kopya_adi(ad, n));
      if (var && *var && **var == *icerik) return kopya_adi(ad, n);
    }
    for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n) {
      auto r = yeni_dosya(kfd->fd(), kopya_adi(ad, n), *icerik);
      if (!r) return hata(r.error());
      if (*r) return kopya_adi(ad, n);
    }
    auto eski = en_eski_kopya(kfd->fd(), ad);
    if (auto r = klasorde_atomik_yaz(kfd->fd(), eski, *icerik, fs::perms::owner_read | fs::perms::owner_write); !r)
      return hata(r.error());
    return eski;
  }
  for (int n = 1; n <= EN_COK_BOZUK_KOPYA; ++n) {
    int e = bos_ada_tasi(kfd->fd(), ad, kopya_adi(ad, n));
    if (e == 0) return kopya_adi(ad, n);
    if (e != EEXIST) return hata(sistem_hatasi(e));
  }
  auto eski = en_eski_kopya(kfd->fd(), ad);
  if (::renameat(kfd->fd(), ad.c_str(), kfd->fd(), eski.c_str()) != 0) return hata(sistem_hatasi(errno));
  return eski;
}

BozukDosya bozugu_sakla(const DosyaYeri& yer, const Sonuc<std::optional<std::string>>& okunan,
                        std::string_view sonuc) {
  std::optional<std::string_view> icerik;
  if (okunan && *okunan) icerik = **okunan;
  BozukDosya b{bozugu_kenara_al(yer, icerik), {}};
  auto ad = yer.ad();
  auto bas = okunan ? fmt::format("{} okunamadı", ad) : fmt::format("{} okunamadı ({})", ad, okunan.error().mesaj);
  b.uyari = b.kopya ? fmt::format("{}; {}; dosya {} olarak saklandı", bas, sonuc, *b.kopya)
                    : fmt::format("{}; {}; dosya kenara alınamadı ({}), üzerine yazılmayacak", bas, sonuc,
                                  b.kopya.error().mesaj);
  return b;
}

std::optional<std::string> DepoDosyasi::oku(std::string_view sonuc) {
  if (yer_.yol().empty()) return std::nullopt;
  auto okunan = depo_oku(yer_);
  if (okunan) return std::move(*okunan);
  sakla(okunan, sonuc);
  return std::nullopt;
}

void DepoDosyasi::bozuk(std::string_view metin, std::string_view sonuc) {
  sakla(Sonuc<std::optional<std::string>>(std::string(metin)), sonuc);
}

void DepoDosyasi::sakla(const Sonuc<std::optional<std::string>>& okunan, std::string_view sonuc) {
  auto b = bozugu_sakla(yer_, okunan, sonuc);
  uyari_ = std::move(b.uyari);
  // Held until a write manages to keep it aside: the text that was read, or none to move the entry.
  if (!b.kopya) bekleyen_.emplace(okunan ? *okunan : std::nullopt);
}

Sonuc<> DepoDosyasi::yaz(std::string_view icerik) {
  // A store without a file (its folder was refused) writes nowhere, least of all beside the
  // working directory.
  if (yer_.yol().empty()) return hata(sistem_hatasi(ENOENT));
  // The data folder holds keys and device lists: nobody but its owner may look inside.
  if (!yer_.acik()) {
    if (auto r = klasor_olustur(yer_.yol().parent_path(), fs::perms::owner_all); !r) return r;
  }
  auto kfd = yer_.klasor_ac();
  if (!kfd) return hata(kfd.error());
  auto ad = yer_.ad();
  if (bekleyen_) {
    // Nothing to keep when the entry that could not be read has gone since.
    struct stat st{};
    bool gitti = !*bekleyen_ && ::fstatat(kfd->fd(), ad.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    if (!gitti) {
      auto k = bozugu_kenara_al(yer_, *bekleyen_ ? std::optional<std::string_view>(**bekleyen_) : std::nullopt);
      if (!k) return hata(Hata::sebepli(fmt::format("{} kenara alınamadı", ad), k.error()));
    }
    bekleyen_.reset();
  }
  return klasorde_atomik_yaz(kfd->fd(), ad, icerik);
}

}  // namespace ortak
