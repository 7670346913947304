#include "app/veri_kilidi.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/platform.hpp"
#include "ortak/utf8.hpp"

namespace app {

namespace {

ortak::Hata reddedildi(const std::filesystem::path& klasor, std::string_view neden) {
  return {fmt::format("veri klasörü kullanılamıyor ({}): {}", ortak::utf8_kayipli(klasor.string()), neden)};
}

}  // namespace

ortak::Sonuc<VeriKilidi> VeriKilidi::al(const std::filesystem::path& klasor) {
  if (auto r = veri_klasorunu_olustur(klasor); !r) return ortak::hata(r.error());
  // Checked on the folder that was opened, so a swap of the path after the check changes nothing.
  ortak::Tanimlayici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
  struct stat st{};
  if (::fstat(fd.fd(), &st) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  if (st.st_uid != ::geteuid()) return ortak::hata(reddedildi(klasor, "başka bir kullanıcıya ait"));
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return ortak::hata(reddedildi(klasor, "grubu ya da başkaları yazabiliyor"));
  while (::flock(fd.fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return ortak::hata(reddedildi(klasor, "başka bir Ravez Oduvavi kullanıyor"));
    return ortak::hata(ortak::sistem_hatasi(errno));
  }
  return VeriKilidi(std::move(fd));
}

}  // namespace app
