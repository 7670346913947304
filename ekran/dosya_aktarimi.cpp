#include "ekran/dosya_aktarimi.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "ortak/utf8.hpp"

namespace ekran {

namespace fs = std::filesystem;

namespace {

std::size_t dizi_boyu(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

bool yasak_mi(std::string_view karakter) {
  if (karakter.size() == 1) {
    unsigned char c = karakter[0];
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view("\"*:<>?|").find(static_cast<char>(c)) != std::string_view::npos;
  }
  // U+0080..U+009F
  return karakter.size() == 2 && static_cast<unsigned char>(karakter[0]) == 0xC2 &&
         static_cast<unsigned char>(karakter[1]) <= 0x9F;
}

}  // namespace

std::string guvenli_dosya_adi(std::string_view ad) {
  std::string metin = ortak::utf8_kayipli(ad);
  std::string_view son = metin;
  if (auto i = son.find_last_of("/\\"); i != std::string_view::npos) son.remove_prefix(i + 1);

  std::string temiz;
  for (std::size_t i = 0; i < son.size();) {
    auto n = std::min(dizi_boyu(static_cast<unsigned char>(son[i])), son.size() - i);
    auto karakter = son.substr(i, n);
    if (!yasak_mi(karakter)) temiz += karakter;
    i += n;
  }
  std::string_view s = ortak::bosluk_kirp(ortak::utf8_kes(temiz, 200));
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  return s.empty() ? std::string("dosya") : std::string(s);
}

ortak::Sonuc<YeniDosya> benzersiz_olustur(const fs::path& klasor, std::string_view ad) {
  std::string_view govde = ad, uzanti;
  if (auto i = ad.rfind('.'); i != std::string_view::npos && i != 0) {
    govde = ad.substr(0, i);
    uzanti = ad.substr(i);
  }
  for (std::uint64_t n = 1;; ++n) {
    auto yol = klasor / (n == 1 ? std::string(ad) : fmt::format("{} ({}){}", govde, n, uzanti));
    int fd = ::open(yol.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return YeniDosya{std::move(yol), fd};
    if (errno != EEXIST) return ortak::hata(ortak::sistem_hatasi(errno));
  }
}

}  // namespace ekran
