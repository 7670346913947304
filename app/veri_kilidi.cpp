#include "app/veri_kilidi.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "app/platform.hpp"
#include "ortak/utf8.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

ortak::Hata reddedildi(const fs::path& klasor, std::string_view neden) {
  return {fmt::format("veri klasörü kullanılamıyor ({}): {}", ortak::utf8_kayipli(klasor.string()), neden)};
}

// Others could rename what lies in it and put something of theirs in its place.
bool baskalari_degistirebilir(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

// The first folder above `klasor`, on the path as given or on the one its existing part resolves to,
// that others could change; none when there is none.
std::optional<fs::path> acik_ust_klasor(const fs::path& klasor) {
  std::vector<fs::path> yollar{klasor};
  std::error_code ec;
  if (auto gercek = fs::weakly_canonical(klasor, ec); !ec && gercek != klasor) yollar.push_back(std::move(gercek));
  for (auto& yol : yollar) {
    for (auto ust = yol.parent_path(); !ust.empty(); ust = ust.parent_path()) {
      struct stat st {};
      if (::stat(ust.c_str(), &st) == 0 && baskalari_degistirebilir(st)) return ust;
      if (ust == ust.parent_path()) break;
    }
  }
  return std::nullopt;
}

}  // namespace

ortak::Sonuc<VeriKilidi> VeriKilidi::ac(const fs::path& klasor) {
  // The folders above first: nothing is made below one that others could change.
  if (auto ust = acik_ust_klasor(klasor))
    return ortak::hata(reddedildi(
        klasor, fmt::format("üst klasörüne ({}) grubu ya da başkaları yazabiliyor", ortak::utf8_kayipli(ust->string()))));
  if (auto r = veri_klasorunu_olustur(klasor); !r) return ortak::hata(r.error());
  // Checked on the folder that was opened, so a swap of the path after the check changes nothing.
  ortak::Tanimlayici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
  struct stat st {};
  if (::fstat(fd.fd(), &st) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  if (st.st_uid != ::geteuid()) return ortak::hata(reddedildi(klasor, "başka bir kullanıcıya ait"));
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return ortak::hata(reddedildi(klasor, "grubu ya da başkaları yazabiliyor"));
  return VeriKilidi(klasor, std::move(fd));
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

ortak::Hata VeriKilidi::kullanimda() const { return reddedildi(yol_, "başka bir Ravez Oduvavi kullanıyor"); }

VeriKlasoru veri_klasorunu_belirle(const sistem::Ortam& ortam) {
  auto yol = veri_klasoru(ortam);
  if (!yol) return {{}, ortak::hata(yol.error())};
  return {*yol, VeriKilidi::ac(*yol)};
}

}  // namespace app
