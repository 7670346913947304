#include "ortak/dosya.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>

namespace ortak {

namespace fs = std::filesystem;

Sonuc<std::string> dosya_oku(const fs::path& yol) {
  std::ifstream f(yol, std::ios::binary);
  if (!f) return hata(sistem_hatasi(errno ? errno : ENOENT));
  std::string s{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) return hata(sistem_hatasi(EIO));
  return s;
}

Sonuc<> klasor_olustur(const fs::path& yol, std::optional<fs::perms> mod) {
  if (yol.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(yol, ec)) return {};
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
  static thread_local std::mt19937_64 rastgele{std::random_device{}()};
  auto gecici = klasor / fmt::format(".{}.{:016x}.gecici", yol.filename().string(), rastgele());
  auto izin = mod ? static_cast<mode_t>(*mod) : 0666;
  int fd = ::open(gecici.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, izin);
  if (fd < 0) return hata(sistem_hatasi(errno));
  auto kapat_sil = [&](int e) {
    ::close(fd);
    ::unlink(gecici.c_str());
    return hata(sistem_hatasi(e));
  };
  if (mod && ::fchmod(fd, izin) != 0) return kapat_sil(errno);
  for (std::size_t yazilan = 0; yazilan < icerik.size();) {
    auto n = ::write(fd, icerik.data() + yazilan, icerik.size() - yazilan);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kapat_sil(errno);
    }
    yazilan += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return kapat_sil(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(gecici.c_str());
    return hata(sistem_hatasi(e));
  }
  if (::rename(gecici.c_str(), yol.c_str()) != 0) {
    int e = errno;
    ::unlink(gecici.c_str());
    return hata(sistem_hatasi(e));
  }
  return {};
}

void bozugu_kenara_al(const fs::path& yol) {
  std::error_code ec;
  auto kopya = yol;
  kopya += ".bozuk";
  if (fs::exists(kopya, ec) || !fs::exists(yol, ec)) return;
  fs::copy_file(yol, kopya, ec);
}

}  // namespace ortak
