#include "ekran/dosya_aktarimi.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fmt/format.h>

#include "ekran/cerceve.hpp"
#include "ortak/dosya.hpp"
#include "ortak/engelleyen.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/utf8.hpp"

namespace ekran {

namespace fs = std::filesystem;
using ortak::Tanimlayici;  // descriptors are opened, read, written and closed on the blocking pool only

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

// Reads up to `tampon.size()` bytes; 0 at the end of the file.
ortak::Sonuc<std::size_t> oku(int fd, std::span<std::uint8_t> tampon) {
  for (;;) {
    auto n = ::read(fd, tampon.data(), tampon.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return ortak::hata(ortak::sistem_hatasi(errno));
  }
}

struct AcilanDosya {
  Tanimlayici fd;
  std::uint64_t boyut = 0;
};

ortak::Sonuc<AcilanDosya> okumak_icin_ac(const fs::path& yol) {
  Tanimlayici fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd() < 0) return ortak::hata(ortak::sistem_hatasi(errno));
  struct stat st {};
  if (::fstat(fd.fd(), &st) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  return AcilanDosya{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace

std::string son_bilesen(const fs::path& yol) {
  fs::path son;
  for (auto& p : yol) {
    if (p.empty() || p == ".") continue;
    son = p;
  }
  if (son == ".." || son == son.root_path()) return {};
  return ortak::utf8_kayipli(son.native());
}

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

namespace {

// The last character of non-empty UTF-8 text removed.
void son_karakteri_at(std::string& s) {
  auto i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.resize(i);
}

// "stem (n)ext" (just "stem" + "ext" for n = 1) in at most `sinir` bytes: whole characters go from
// the end of the stem while more than one is left, then from the end of the extension.
std::string aday_ad(std::string govde, std::string uzanti, std::uint64_t n, std::size_t sinir) {
  const std::string ek = n == 1 ? std::string() : fmt::format(" ({})", n);
  while (govde.size() + ek.size() + uzanti.size() > sinir) {
    if (ortak::utf8_uzunluk(govde) > 1)
      son_karakteri_at(govde);
    else if (!uzanti.empty())
      son_karakteri_at(uzanti);
    else
      break;
  }
  return govde + ek + uzanti;
}

}  // namespace

ortak::Sonuc<YeniDosya> benzersiz_olustur(int klasor_fd, const fs::path& klasor, std::string_view ad) {
  std::string_view govde = ad, uzanti;
  if (auto i = ad.rfind('.'); i != std::string_view::npos && i != 0) {
    govde = ad.substr(0, i);
    uzanti = ad.substr(i);
  }
  // The usual limit of a name; a file system that takes fewer bytes says so, and the name shrinks.
  std::size_t sinir = NAME_MAX;
  for (std::uint64_t n = 1;;) {
    auto aday = aday_ad(std::string(govde), std::string(uzanti), n, sinir);
    int fd = ::openat(klasor_fd, aday.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return YeniDosya{klasor / aday, fd};
    if (errno == ENAMETOOLONG && aday.size() > 1 && aday.size() <= sinir) {
      sinir = aday.size() - 1;
      continue;
    }
    if (errno != EEXIST) return ortak::hata(ortak::sistem_hatasi(errno));
    ++n;
  }
}

ortak::Sonuc<Tanimlayici> indirme_klasoru_hazirla(const fs::path& klasor, bool ozel) {
  auto yol = [&] { return ortak::utf8_kayipli(klasor.native()); };
  if (!ozel) {
    // Files received are the user's alone (0600): a folder made for them is too.
    if (auto r = ortak::klasor_olustur(klasor, fs::perms::owner_all); !r) return ortak::hata(r.error());
    Tanimlayici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
    // A link may lead to a folder of the user's own, a mount root keeps or a group's; never into
    // another user's, who chose what lies there and could take what arrives.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
      return ortak::hata(fmt::format("indirme klasörü başka bir kullanıcıya ait: {}", yol()));
    return fd;
  }
  if (auto r = ortak::klasor_olustur(klasor.parent_path()); !r) return ortak::hata(r.error());
  if (::mkdir(klasor.c_str(), 0700) != 0 && errno != EEXIST) return ortak::hata(ortak::sistem_hatasi(errno));
  Tanimlayici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.acik() || ::fstat(fd.fd(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return ortak::hata(fmt::format("indirme klasörü başkalarına açık: {}", yol()));
  return fd;
}

namespace {

// The sender's steps; its error is what DosyaGitti reports.
tasima::awaitable<ortak::Sonuc<>> dosya_yolla(const fs::path& yol, tasima::Baglanti& baglanti,
                                              const ortak::Gonderici<OturumOlayi>& olaylar, const AcikAnahtar& acik) {
  auto ad = son_bilesen(yol);
  auto acilan = co_await ortak::engelleyende([&] { return okumak_icin_ac(yol); });
  if (!acilan) co_return std::unexpected(acilan.error());
  auto dosya = std::move(acilan->fd);
  const auto boyut = acilan->boyut;
  if (boyut > DOSYA_SINIRI) co_return ortak::hata("dosya çok büyük");

  auto akis = co_await baglanti.cift_yonlu_ac();
  if (!akis) co_return std::unexpected(akis.error());
  auto baslik = dosya_basligi_kodla(DosyaBasligi{ad.empty() ? std::string("dosya") : ad, boyut});
  if (auto r = co_await cerceve_govdesi_yaz(*akis->gonder, baslik); !r) co_return r;

  std::vector<std::uint8_t> tampon(DOSYA_PARCASI);
  std::uint64_t giden = 0;
  std::uint16_t son_binde = 0;
  // The file may have grown since its length was read: the header's length is what is sent.
  while (giden < boyut) {
    auto parca = std::span(tampon).first(std::min<std::uint64_t>(tampon.size(), boyut - giden));
    auto n = co_await ortak::engelleyende([&] { return oku(dosya.fd(), parca); });
    if (!n) co_return std::unexpected(n.error());
    if (*n == 0) break;
    if (auto r = co_await akis->gonder->yaz(parca.first(*n)); !r) co_return r;
    giden += *n;
    auto binde = static_cast<std::uint16_t>(giden * 1000 / std::max<std::uint64_t>(1, boyut));
    if (binde / 10 != son_binde / 10) {
      son_binde = binde;
      olaylar.gonder_dene(olay::DosyaGidiyor{acik, ad, binde});
    }
  }
  co_await ortak::engelleyende([&] { dosya = Tanimlayici(); });
  if (auto r = co_await akis->gonder->bitir(); !r) co_return r;

  std::array<std::uint8_t, 1> yanit{};
  auto r = co_await akis->al->tam_oku(yanit);
  if (!r || yanit[0] != 1) co_return ortak::hata("karşı taraf dosyayı kaydedemedi");
  co_return ortak::Sonuc<>{};
}

}  // namespace

tasima::awaitable<void> dosyayi_yolla(fs::path yol, tasima::BaglantiPtr baglanti, ortak::Gonderici<OturumOlayi> olaylar,
                                      AcikAnahtar acik) {
  auto r = co_await dosya_yolla(yol, *baglanti, olaylar, acik);
  olaylar.gonder_dene(olay::DosyaGitti{acik, son_bilesen(yol), r ? std::nullopt : std::optional(r.error().mesaj)});
}

namespace {

// The receiver's steps: the saved path, or the error it prints.
tasima::awaitable<ortak::Sonuc<fs::path>> dosya_al(tasima::CiftYonluAkis& akis, const fs::path& klasor, bool ozel) {
  auto govde = co_await cerceve_govdesi_oku(*akis.al);
  if (!govde) co_return std::unexpected(govde.error());
  auto baslik = dosya_basligi_coz(*govde);
  if (!baslik) co_return std::unexpected(baslik.error());
  if (baslik->boyut > DOSYA_SINIRI) co_return ortak::hata("dosya çok büyük");

  auto ad = guvenli_dosya_adi(baslik->ad);
  // The file is made in the folder that was judged, and a partial one removed from there.
  Tanimlayici klasor_fd;
  auto yeni = co_await ortak::engelleyende([&]() -> ortak::Sonuc<YeniDosya> {
    auto k = indirme_klasoru_hazirla(klasor, ozel);
    if (!k) return std::unexpected(k.error());
    auto r = benzersiz_olustur(k->fd(), klasor, ad);
    if (r) klasor_fd = std::move(*k);
    return r;
  });
  if (!yeni) co_return std::unexpected(yeni.error());
  Tanimlayici dosya(yeni->fd);
  const auto yol = yeni->yol;

  auto kopyala = [&]() -> tasima::awaitable<ortak::Sonuc<>> {
    std::vector<std::uint8_t> tampon(DOSYA_PARCASI);
    for (auto kalan = baslik->boyut; kalan > 0;) {
      auto parca = std::span(tampon).first(std::min<std::uint64_t>(kalan, tampon.size()));
      auto n = co_await akis.al->oku(parca);
      if (!n) co_return std::unexpected(n.error());
      if (*n == 0) co_return ortak::hata("dosya yarım kaldı");
      auto yazildi = co_await ortak::engelleyende([&] { return ortak::hepsini_yaz(dosya.fd(), parca.first(*n)); });
      if (!yazildi) co_return yazildi;
      kalan -= *n;
    }
    co_return co_await ortak::engelleyende([&] { return dosya.kapat(); });
  };
  if (auto r = co_await kopyala(); !r) {
    co_await ortak::engelleyende([&] {
      dosya = Tanimlayici();
      ::unlinkat(klasor_fd.fd(), yol.filename().c_str(), 0);
      klasor_fd = Tanimlayici();
    });
    co_return std::unexpected(r.error());
  }

  co_await ortak::engelleyende([&] { klasor_fd = Tanimlayici(); });
  static constexpr std::array<std::uint8_t, 1> TAMAM{1};
  if (auto r = co_await akis.gonder->yaz(TAMAM); !r) co_return std::unexpected(r.error());
  co_await akis.gonder->bitir();
  co_return yol;
}

}  // namespace

tasima::awaitable<void> dosyayi_al(tasima::CiftYonluAkis akis, fs::path klasor, bool ozel,
                                   ortak::Gonderici<OturumOlayi> olaylar, AcikAnahtar acik) {
  auto r = co_await dosya_al(akis, klasor, ozel);
  if (r) {
    olaylar.gonder_dene(olay::DosyaGeldi{acik, std::move(*r)});
    co_return;
  }
  // The sender learns only from the missing answer; do not leave it waiting for the connection's end.
  akis.gonder->sifirla(0);
  akis.al->durdur(0);
  std::fprintf(stderr, "dosya alınamadı: %s\n", r.error().mesaj.c_str());
}

}  // namespace ekran
