/*
 * Implements the updater over a feed. guncelleyici_kur reads the context's "updater" settings; an
 * empty endpoint list gives a feedless updater, otherwise it builds one bound to the first
 * endpoint with its placeholders filled. denetle fetches the feed, and besleme_yanitini_oku turns
 * the answer into a release. indir_ve_kur parses the signature, opens a GeciciPaket, streams the
 * body into it, verifies the file and renames it over the target. The name prefix and the lock of
 * that file tie it to paket_artiklarini_sil, which removes only unlocked files with the prefix.
 */
#include "masaustu/guncelleyici.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include <nlohmann/json.hpp>

#include "ortak/onaltilik.hpp"
#include "ortak/tanimlayici.hpp"

namespace masaustu {

namespace fs = std::filesystem;

namespace {

// Replaces every occurrence, and the search restarts after the inserted value so text inside it is
// not matched again. Example: "a{{arch}}b" with "x86_64" gives "ax86_64b".
void degistir(std::string& s, std::string_view yer_tutucu, std::string_view deger) {
  for (auto i = s.find(yer_tutucu); i != std::string::npos; i = s.find(yer_tutucu, i + deger.size()))
    s.replace(i, yer_tutucu.size(), deger);
}

// Chunk size for reading the package back during verification, so the heap holds 64 KiB of it at a
// time, however large the package is.
constexpr std::size_t OKUMA_PARCASI = 64 * 1024;

// A package on its way to disk: a new file beside the executable (O_EXCL, mode 0700), locked for as
// long as it lives so that the start-up sweep of another copy leaves it alone, and removed unless it
// was put in place.
class GeciciPaket {
 public:
  static ortak::Sonuc<std::unique_ptr<GeciciPaket>> ac(const fs::path& hedef) {
    auto klasor = hedef.parent_path();
    // The folder is opened once, and the file is created, removed and renamed relative to it, so
    // all three act in the same folder; an empty parent means the current one.
    ortak::Tanimlayici k(::open(klasor.empty() ? "." : klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!k.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
    if (sodium_init() < 0) return ortak::hata("rastgele ad üretilemedi");
    // Up to 16 random names are tried: a name that already exists, or a file a sweep took, only
    // costs a try. After 16 failures the error is EEXIST.
    for (int deneme = 0; deneme < 16; ++deneme) {
      std::array<std::uint8_t, 8> rastgele;
      randombytes_buf(rastgele.data(), rastgele.size());
      auto ad = paket_oneki(hedef) + ortak::onaltilik_yaz(rastgele);
      // O_EXCL never reuses an existing file and O_NOFOLLOW never follows a link; mode 0700 keeps
      // the file owner-only until it is put in place.
      ortak::Tanimlayici fd(::openat(k.fd(), ad.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
      if (!fd.acik()) {
        if (errno == EEXIST) continue;
        return ortak::hata(ortak::sistem_hatasi(errno));
      }
      // A sweep that took the file between its creation and this lock removes it: another name.
      if (::flock(fd.fd(), LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means a sweep holds the lock and will unlink this name; any other lock error
        // removes the file here.
        if (errno == EWOULDBLOCK) continue;
        int e = errno;
        ::unlinkat(k.fd(), ad.c_str(), 0);
        return ortak::hata(ortak::sistem_hatasi(e));
      }
      struct stat st {};
      // The lock was taken, but a sweep unlinked the file first: the descriptor points at no name,
      // so a fresh name is tried.
      if (::fstat(fd.fd(), &st) != 0 || st.st_nlink == 0) continue;
      return std::unique_ptr<GeciciPaket>(new GeciciPaket(std::move(k), std::move(fd), std::move(ad)));
    }
    return ortak::hata(ortak::sistem_hatasi(EEXIST));
  }

  ~GeciciPaket() {
    // Once the file is put in place, the name ad_ no longer exists, so there is nothing to remove.
    if (!yerinde_) ::unlinkat(klasor_.fd(), ad_.c_str(), 0);
  }
  GeciciPaket(const GeciciPaket&) = delete;
  GeciciPaket& operator=(const GeciciPaket&) = delete;

  ortak::Sonuc<> yaz(std::string_view parca) {
    if (auto r = ortak::hepsini_yaz(dosya_.fd(), parca); !r) return ortak::hata("diske yazılamadı", r.error().mesaj);
    return {};
  }

  // The signature over what the file holds, read back from its start.
  ortak::Sonuc<> dogrula(const minisign::AcikAnahtar& anahtar, const minisign::Imza& imza) {
    minisign::Dogrulayici d(anahtar, imza);
    std::vector<char> tampon(OKUMA_PARCASI);
    for (off_t konum = 0;;) {
      // pread reads from an explicit offset, so the write position left by yaz does not matter;
      // EINTR retries the same offset.
      auto n = ::pread(dosya_.fd(), tampon.data(), tampon.size(), konum);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ortak::hata("paket okunamadı", ortak::sistem_hatasi(errno));
      if (n == 0) break;
      d.ekle(std::string_view(tampon.data(), static_cast<std::size_t>(n)));
      konum += n;
    }
    return d.bitir();
  }

  // Executable for all, flushed, renamed over `hedef` (in the same folder), the folder flushed.
  ortak::Sonuc<> yerine_koy(const fs::path& hedef) {
    // The mode and the data reach disk before the rename, so the replaced name never shows
    // unflushed content.
    if (::fchmod(dosya_.fd(), 0755) != 0 || ::fsync(dosya_.fd()) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
    if (::renameat(klasor_.fd(), ad_.c_str(), klasor_.fd(), hedef.filename().c_str()) != 0)
      return ortak::hata(ortak::sistem_hatasi(errno));
    // Set right after the rename: from here the file is the executable and the destructor leaves
    // it alone. A failing folder flush is still reported, although the replacement has already
    // happened.
    yerinde_ = true;
    if (::fsync(klasor_.fd()) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
    return {};
  }

 private:
  GeciciPaket(ortak::Tanimlayici klasor, ortak::Tanimlayici dosya, std::string ad)
      : klasor_(std::move(klasor)), dosya_(std::move(dosya)), ad_(std::move(ad)) {}

  ortak::Tanimlayici klasor_;
  ortak::Tanimlayici dosya_;  // closed after the removal: the lock lasts as long as the file
  std::string ad_;
  bool yerinde_ = false;
};

class BeslemesizGuncelleyici final : public Guncelleyici {
 public:
  explicit BeslemesizGuncelleyici(fs::path hedef) : hedef_(std::move(hedef)) {}
  ortak::Sonuc<std::optional<Guncelleme>> denetle(std::stop_token) override { return std::nullopt; }
  ortak::Sonuc<> indir_ve_kur(const Guncelleme&, const ParcaBildirimi&, std::stop_token) override {
    return ortak::hata("güncelleme sunucusu yok");
  }
  // An earlier build may have had a feed.
  void artiklari_sil() override { paket_artiklarini_sil(hedef_); }

 private:
  fs::path hedef_;
};

class BeslemeGuncelleyicisi final : public Guncelleyici {
 public:
  BeslemeGuncelleyicisi(std::string adres, AnlamsalSurum mevcut, minisign::AcikAnahtar anahtar, GuncelleyiciAyari ayar)
      : adres_(std::move(adres)), mevcut_(std::move(mevcut)), anahtar_(anahtar), ayar_(std::move(ayar)) {}

  ortak::Sonuc<std::optional<Guncelleme>> denetle(std::stop_token dur) override {
    // The feed is fetched capped at BESLEME_SINIRI (64 KiB). Transport failures return here; the
    // HTTP status is judged by besleme_yanitini_oku.
    auto y = ayar_.aktarici->getir(adres_, BESLEME_SINIRI, {}, std::move(dur));
    if (!y) return ortak::hata(y.error());
    return besleme_yanitini_oku(*y, mevcut_);
  }

  ortak::Sonuc<> indir_ve_kur(const Guncelleme& g, const ParcaBildirimi& parca, std::stop_token dur) override {
    // The signature is read first: a release whose signature cannot be read is not downloaded.
    auto imza = minisign::imza_oku(g.imza);
    if (!imza) return ortak::hata(ortak::Hata::sebepli("paket doğrulanamadı", imza.error()));
    // The temporary file is opened before any request, so a folder that cannot take it fails
    // without downloading anything.
    auto paket = GeciciPaket::ac(ayar_.hedef);
    if (!paket) return ortak::hata(ortak::Hata::sebepli("güncelleme kurulamadı", paket.error()));
    GovdeAlici al = [&p = **paket](std::string_view parca) { return p.yaz(parca); };
    auto durum = ayar_.aktarici->aktar(g.adres, ayar_.paket_siniri, al, parca, std::move(dur));
    if (!durum) return ortak::hata(ortak::Hata::sebepli("paket indirilemedi", durum.error()));
    // Any status but 200 fails here, even with a body already on disk; the file goes with paket's
    // destructor.
    if (*durum != 200)
      return ortak::hata(fmt::format("paket indirilemedi: sunucu beklenmeyen bir yanıt verdi ({})", *durum));
    if (auto r = (*paket)->dogrula(anahtar_, *imza); !r)
      return ortak::hata(ortak::Hata::sebepli("paket doğrulanamadı", r.error()));
    if (auto r = (*paket)->yerine_koy(ayar_.hedef); !r)
      return ortak::hata(ortak::Hata::sebepli("güncelleme kurulamadı", r.error()));
    return {};
  }

  void artiklari_sil() override { paket_artiklarini_sil(ayar_.hedef); }

 private:
  std::string adres_;
  AnlamsalSurum mevcut_;
  minisign::AcikAnahtar anahtar_;
  GuncelleyiciAyari ayar_;
};

}  // namespace

ortak::Sonuc<std::unique_ptr<Guncelleyici>> guncelleyici_kur(const UygulamaBaglami& baglam, GuncelleyiciAyari ayar) {
  auto bozuk = [](std::string_view neden) { return ortak::hata("güncelleme ayarları okunamadı", neden); };
  auto it = baglam.eklenti_ayarlari.find("updater");
  if (it == baglam.eklenti_ayarlari.end() || !it->is_object()) return bozuk("updater yok");
  const auto& u = *it;
  auto uclar = u.find("endpoints");
  if (uclar == u.end() || !uclar->is_array()) return bozuk("endpoints yok");
  // An empty endpoint list returns before the public key is read, so a build without a feed needs
  // no key.
  if (uclar->empty()) return std::unique_ptr<Guncelleyici>(std::make_unique<BeslemesizGuncelleyici>(ayar.hedef));
  if (!(*uclar)[0].is_string()) return bozuk("endpoints bozuk");
  std::string adres = (*uclar)[0];
  if (!adres.starts_with("https://")) return bozuk("adres HTTPS değil");
  auto pubkey = u.find("pubkey");
  if (pubkey == u.end() || !pubkey->is_string()) return bozuk("pubkey yok");
  auto anahtar = minisign::acik_anahtar_oku(pubkey->get<std::string>());
  if (!anahtar) return bozuk(anahtar.error().mesaj);
  degistir(adres, "{{target}}", ayar.sistem);
  degistir(adres, "{{arch}}", ayar.mimari);
  degistir(adres, "{{current_version}}", baglam.kayit.surum);
  return std::unique_ptr<Guncelleyici>(
      std::make_unique<BeslemeGuncelleyicisi>(std::move(adres), baglam.paket_surumu, *anahtar, std::move(ayar)));
}

ortak::Sonuc<std::optional<Guncelleme>> besleme_yanitini_oku(const HttpYaniti& yanit, const AnlamsalSurum& mevcut) {
  if (yanit.durum == 204) return std::nullopt;
  if (yanit.durum != 200)
    return ortak::hata(fmt::format("güncelleme sunucusu beklenmeyen bir yanıt verdi ({})", yanit.durum));
  auto bozuk = [](std::string_view neden) { return ortak::hata("güncelleme yanıtı okunamadı", neden); };
  nlohmann::json j = nlohmann::json::parse(yanit.govde, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return bozuk("JSON nesnesi değil");
  auto metin = [&](const char* ad, bool gerekli) -> ortak::Sonuc<std::optional<std::string>> {
    auto it = j.find(ad);
    // A JSON null counts as absent, so an optional field may be null.
    if (it == j.end() || it->is_null()) {
      if (gerekli) return ortak::hata(fmt::format("{} yok", ad));
      return std::nullopt;
    }
    if (!it->is_string()) return ortak::hata(fmt::format("{} metin değil", ad));
    return it->get<std::string>();
  };
  Guncelleme g;
  auto surum = metin("version", true);
  auto notlar = metin("notes", false);
  auto tarih = metin("pub_date", false);
  auto adres = metin("url", true);
  auto imza = metin("signature", true);
  // All fields are read first; then the first error in the order version, notes, pub_date, url,
  // signature is reported.
  for (auto* r : {&surum, &notlar, &tarih, &adres, &imza})
    if (!*r) return bozuk(r->error().mesaj);
  auto okunan = surum_oku(**surum);
  if (!okunan) return bozuk(okunan.error().mesaj);
  // Only a strictly newer version is an update; an equal or older one yields none, not an error.
  if (surum_karsilastir(*okunan, mevcut) != std::strong_ordering::greater) return std::nullopt;
  return Guncelleme{**surum, *notlar, *tarih, **adres, **imza};
}

std::string paket_oneki(const fs::path& hedef) { return "." + hedef.filename().string() + ".guncelleme."; }

void paket_artiklarini_sil(const fs::path& hedef) {
  auto klasor = hedef.parent_path();
  if (klasor.empty()) klasor = ".";
  ortak::Tanimlayici k(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!k.acik()) return;
  auto onek = paket_oneki(hedef);
  std::error_code e;
  for (auto it = fs::directory_iterator(klasor, e); !e && it != fs::directory_iterator(); it.increment(e)) {
    auto ad = it->path().filename().string();
    if (!ad.starts_with(onek)) continue;
    // O_NOFOLLOW makes a link fail to open, O_NONBLOCK keeps a FIFO from blocking the open, and
    // S_ISREG then skips folders and other files that are not regular.
    ortak::Tanimlayici fd(::openat(k.fd(), ad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.acik() || ::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The lock is held by an installation still writing it; released, the file is a leftover.
    if (::flock(fd.fd(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(k.fd(), ad.c_str(), 0);
  }
}

}  // namespace masaustu
