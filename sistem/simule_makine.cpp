/*
 * Keeps one simulated machine as JSON in its state folder and models how its virtual display
 * driver behaves. degistir and oku open the folder, check the state file before the lock file is
 * made, then hold a flock (exclusive or shared) while loading, changing and atomically rewriting
 * makine.json. MakineDurumu holds the behaviour: devices start with modes read from the driver's
 * settings file, take a free output name and appear after a delay, and mode changes wait in the
 * device until due. Windows paths map below the folder's "disk" subfolder and are opened one part
 * at a time without following links.
 */
#include "sistem/simule_makine.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <nlohmann/json.hpp>

#include "ortak/dosya.hpp"
#include "ortak/tanimlayici.hpp"
#include "ortak/utf8.hpp"
#include "sistem/ortam.hpp"

namespace sistem {

using ortak::hata;
using ortak::Sonuc;
using nlohmann::json;
namespace fs = std::filesystem;

// ---- stored form ----------------------------------------------------------------------------

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Dikdortgen, sol, ust, sag, alt)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Kip, alanlar, x, y, genislik, yukseklik, hz)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimKip, genislik, yukseklik, hz)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimAygit, kimlik, ad, aciklama, donanim_kimlikleri,
                                                donanim_kimligi_okunamaz, devre_disi, surucu, baslama_ms,
                                                cikis_adi, x, y, kip, kipler, kip_bekliyor, bekleyen_kip, kip_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimEkran, ad, masaustu, hz)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimPaket, yayim_adi, ozgun_ad, saglayici, sinif)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimGorev, ad, tanim, etkin, calistirmalar)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimAyarlar, belirme_ms, kip_ms, kip_sonucu)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MakineDurumu, ayarlar, ekranlar, aygitlar, paketler, gorevler,
                                                sonraki_aygit_no)

// ---- the machine's behaviour -----------------------------------------------------------------

namespace {

// Finds the first "<etiket>" in the block and parses the decimal digits right after it; a missing
// tag, no digits, a minus sign or a value past 32 bits gives nullopt.
std::optional<std::uint32_t> etiket_sayisi(std::string_view blok, std::string_view etiket) {
  auto ac = fmt::format("<{}>", etiket);
  auto p = blok.find(ac);
  if (p == std::string_view::npos) return std::nullopt;
  auto bas = blok.data() + p + ac.size();
  std::uint32_t n = 0;
  auto [son, ec] = std::from_chars(bas, blok.data() + blok.size(), n);
  if (ec != std::errc{} || son == bas) return std::nullopt;
  return n;
}

// The modes of the driver's settings file: every <resolution> with width, height and refresh rate.
std::vector<SimKip> ayar_kipleri(std::string_view xml) {
  std::vector<SimKip> r;
  for (std::size_t p = 0; (p = xml.find("<resolution>", p)) != std::string_view::npos;) {
    auto son = xml.find("</resolution>", p);
    // The block runs to its closing tag, or to the end of the text when that is missing, so a
    // later resolution's tags can be read into it.
    auto blok = xml.substr(p, son == std::string_view::npos ? std::string_view::npos : son - p);
    auto w = etiket_sayisi(blok, "width"), h = etiket_sayisi(blok, "height"), hz = etiket_sayisi(blok, "refresh_rate");
    // Entries with a missing field or a zero width or height are dropped; a rate of 0 is kept.
    if (w && h && hz && *w > 0 && *h > 0) r.push_back({*w, *h, *hz});
    // Stepping one past the opening tag makes the next search find the following <resolution>.
    p += 1;
  }
  return r;
}

// Clamps instead of wrapping, so a width of 3000000000 becomes 2147483647 rather than a negative
// coordinate.
std::int32_t i32(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); }

}  // namespace

MakineDurumu MakineDurumu::yeni() {
  MakineDurumu d;
  d.ekranlar.push_back({"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, 60});
  d.aygitlar.push_back({.kimlik = "PCI\\VEN_1234&DEV_1111&SUBSYS_11001AF4&REV_02\\3&267A616A&0&10",
                        .ad = "Standard VGA Graphics Adapter",
                        .aciklama = "Standard VGA Graphics Adapter",
                        .donanim_kimlikleri = {"PCI\\VEN_1234&DEV_1111&SUBSYS_11001AF4&REV_02",
                                               "PCI\\VEN_1234&DEV_1111&SUBSYS_11001AF4", "PCI\\VEN_1234&DEV_1111"},
                        .surucu = "display.inf"});
  return d;
}

// Instance ids compare with ASCII case ignored; the pointer points into aygitlar and no longer
// holds once that vector grows.
SimAygit* MakineDurumu::aygit(std::string_view kimlik) {
  for (auto& a : aygitlar)
    if (ortak::ascii_esit(a.kimlik, kimlik)) return &a;
  return nullptr;
}

const SimPaket* MakineDurumu::paket(std::string_view yayim_adi) const {
  for (auto& p : paketler)
    if (ortak::ascii_esit(p.yayim_adi, yayim_adi)) return &p;
  return nullptr;
}

SimGorev* MakineDurumu::gorev(std::string_view ad) {
  for (auto& g : gorevler)
    if (ortak::ascii_esit(g.ad, ad)) return &g;
  return nullptr;
}

bool MakineDurumu::sanal_ekran_calisiyor(const SimAygit& a) const {
  if (a.devre_disi || a.surucu.empty()) return false;
  auto* p = paket(a.surucu);
  // The driver counts only when its package was installed from SURUCU_INF; ozgun_ad is compared
  // exactly, so it must be stored in lower case.
  return p && p->ozgun_ad == SimuleMakine::SURUCU_INF;
}

void MakineDurumu::aygit_baslat(SimAygit& a, std::int64_t simdi_ms, const std::optional<std::string>& ayarlar) {
  // The start time is recorded for every device, but only a running virtual display goes on to
  // take modes, a name and a position.
  a.baslama_ms = simdi_ms;
  a.kip_bekliyor = false;
  if (!sanal_ekran_calisiyor(a)) return;

  // Modes are read again at each start, so a changed settings file counts from the next restart
  // on.
  a.kipler = ayarlar ? ayar_kipleri(*ayarlar) : std::vector<SimKip>{};
  if (a.kipler.empty()) a.kipler.push_back({1920, 1080, 60});  // the driver's built-in mode
  a.kip = a.kipler.front();

  auto digerleri = cikislar(simdi_ms);
  // The device's own output is left out so that its old place does not push it further right.
  std::erase_if(digerleri, [&](const SimCikis& c) { return c.aygit == a.kimlik; });
  if (a.cikis_adi.empty()) {
    // Takes the smallest free number, checking fixed screens and every device's kept name,
    // disabled devices included; with DISPLAY1 on the fixed screen the first virtual display gets
    // DISPLAY2.
    for (int n = 1;; ++n) {
      auto ad = fmt::format("\\\\.\\DISPLAY{}", n);
      bool kullanimda = std::ranges::any_of(ekranlar, [&](auto& e) { return ortak::ascii_esit(e.ad, ad); }) ||
                        std::ranges::any_of(aygitlar, [&](auto& d) { return ortak::ascii_esit(d.cikis_adi, ad); });
      if (!kullanimda) {
        a.cikis_adi = ad;
        break;
      }
    }
  }
  a.x = 0;
  // x ends at the rightmost edge of the outputs now shown: 1920 beside a fresh machine's screen.
  for (auto& c : digerleri) a.x = std::max(a.x, c.masaustu.sag);
  a.y = 0;
}

void MakineDurumu::bekleyen_kipi_uygula(SimAygit& a, std::int64_t simdi_ms) const {
  // A change is due once simdi_ms reaches kip_ms; only the fields flagged in alanlar are applied.
  if (!a.kip_bekliyor || simdi_ms < a.kip_ms) return;
  auto& k = a.bekleyen_kip;
  if (k.alanlar & KIP_KONUM) a.x = k.x, a.y = k.y;
  if (k.alanlar & KIP_GENISLIK) a.kip.genislik = k.genislik;
  if (k.alanlar & KIP_YUKSEKLIK) a.kip.yukseklik = k.yukseklik;
  if (k.alanlar & KIP_HZ) a.kip.hz = k.hz;
  a.kip_bekliyor = false;
}

std::vector<SimCikis> MakineDurumu::cikislar(std::int64_t simdi_ms) const {
  std::vector<SimCikis> r;
  for (auto& e : ekranlar) r.push_back({e.ad, e.masaustu, e.hz, {}});
  // Each device is copied, so a due change is applied to the copy for display and is stored only
  // when degistir works on the device.
  for (auto a : aygitlar) {
    // The output shows only from baslama_ms + belirme_ms on: with the default 500 ms, 499 ms after
    // the start it is still missing.
    if (!sanal_ekran_calisiyor(a) || simdi_ms < a.baslama_ms + ayarlar.belirme_ms) continue;
    bekleyen_kipi_uygula(a, simdi_ms);
    // The rectangle is the position plus the current mode's size, e.g. x 1920 and 2560×1600 give
    // {1920,0,4480,1600}.
    r.push_back({a.cikis_adi, {a.x, a.y, a.x + i32(a.kip.genislik), a.y + i32(a.kip.yukseklik)}, a.kip.hz, a.kimlik});
  }
  return r;
}

// ---- the state folder ------------------------------------------------------------------------

namespace {

constexpr std::string_view DURUM_OKUNAMADI = "makine durumu okunamadı";
constexpr std::string_view DURUM_YAZILAMADI = "makine durumu yazılamadı";
constexpr const char* DURUM_DOSYASI = "makine.json";
constexpr const char* KILIT_DOSYASI = "kilit";

// The machine's folder, open; with Baglanti::Izlenmez a link in its place is refused (ELOOP).
ortak::Tanimlayici klasor_ac(const fs::path& klasor, Baglanti baglanti) {
  int bayrak = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // O_DIRECTORY makes the open fail when anything but a folder stands there; O_NOFOLLOW makes a
  // link fail with ELOOP.
  if (baglanti == Baglanti::Izlenmez) bayrak |= O_NOFOLLOW;
  return ortak::Tanimlayici(::open(klasor.c_str(), bayrak));
}

// The machine's lock, held while its file descriptor is open. The lock file is opened inside the
// open folder and never through a link.
class Kilit {
 public:
  Kilit(int klasor, int tur)
      : fd_(::openat(klasor, KILIT_DOSYASI, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (!fd_.acik()) {
      hata_ = errno;
      return;
    }
    // flock is tried again when a signal interrupts it; any other failure is kept in hata_ and the
    // lock is not held.
    while (::flock(fd_.fd(), tur) != 0) {
      if (errno != EINTR) {
        hata_ = errno;
        return;
      }
    }
  }
  int hata() const { return hata_; }

 private:
  ortak::Tanimlayici fd_;
  int hata_ = 0;
};

// Whether the state file is there, looked at before the lock file is made: a link or anything but a
// file in its place leaves nothing written into the machine's folder.
Sonuc<bool> durum_dosyasi_var(int klasor) {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW reports a link as itself, so the S_ISREG check below refuses it; only
  // ENOENT counts as a missing file.
  if (::fstatat(klasor, DURUM_DOSYASI, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    return hata(DURUM_OKUNAMADI, ortak::sistem_hatasi(errno));
  }
  if (!S_ISREG(st.st_mode)) return hata(DURUM_OKUNAMADI, "sıradan bir dosya değil");
  return true;
}

Sonuc<MakineDurumu> durum_yukle(int klasor) {
  auto metin = ortak::klasorde_oku(klasor, DURUM_DOSYASI);
  if (!metin) return hata(ortak::Hata::sebepli(DURUM_OKUNAMADI, metin.error()));
  // A state file that is not there loads as a fresh machine.
  if (!*metin) return MakineDurumu::yeni();
  try {
    // The WITH_DEFAULT serializers fill fields missing from the file with their defaults;
    // malformed JSON or wrong types throw and are reported with the parser's text.
    return json::parse(**metin).get<MakineDurumu>();
  } catch (const std::exception& e) {
    return hata(DURUM_OKUNAMADI, e.what());
  }
}

}  // namespace

SimuleMakine::SimuleMakine(fs::path klasor, const ortak::Saat& saat, Baglanti baglanti)
    : klasor_(std::move(klasor)), saat_(saat), baglanti_(baglanti) {}

fs::path SimuleMakine::yerel_yol(std::string_view windows_yolu) const {
  // The mapped path is joined below disk_koku(), so "C:\X" becomes disk/C/X in the machine's
  // folder.
  return windows_yolu_esle(disk_koku(), windows_yolu);
}

Sonuc<ortak::Tanimlayici> SimuleMakine::windows_klasoru_ac(std::string_view windows_yolu, bool olustur) const {
  if (olustur) {
    if (auto r = ortak::klasor_olustur(klasor_); !r) return hata(r.error());
  }
  auto klasor = klasor_ac(klasor_, baglanti_);
  if (!klasor.acik()) {
    // A missing machine says enough by itself; one that is there and will not open (a link in its
    // place) is named, since the system's text alone would not say which folder it meant.
    if (errno == ENOENT) return hata(ortak::sistem_hatasi(errno));
    return hata(ortak::Hata::sebepli("makine klasörü açılamadı", ortak::sistem_hatasi(errno)));
  }
  // Walks "disk" and then each mapped part, opening each one relative to the folder opened before
  // it.
  for (auto& parca : fs::path("disk") / windows_yolu_esle({}, windows_yolu)) {
    auto ad = parca.string();
    ortak::Tanimlayici alt;
    // At most two tries per part: a first open, then one more after a link has been removed or the
    // folder made.
    for (int deneme = 0; deneme < 2 && !alt.acik(); ++deneme) {
      alt = ortak::Tanimlayici(::openat(klasor.fd(), ad.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (alt.acik() || !olustur) break;
      // Whoever put a link here does not choose where the machine writes; anything else standing
      // in a folder's place stays, and the folder cannot be had.
      struct stat st {};
      // A missing part goes straight to mkdirat; any other failure is looked at, and only a link
      // is removed, while a file or other entry ends the walk.
      if (errno != ENOENT) {
        if (::fstatat(klasor.fd(), ad.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) break;
        if (::unlinkat(klasor.fd(), ad.c_str(), 0) != 0 && errno != ENOENT) break;
      }
      // EEXIST is accepted, since another process may have made the folder between the two calls.
      if (::mkdirat(klasor.fd(), ad.c_str(), 0777) != 0 && errno != EEXIST) break;
    }
    // The error is errno from the last call that failed in the loop above.
    if (!alt.acik()) return hata(ortak::sistem_hatasi(errno));
    klasor = std::move(alt);
  }
  return klasor;
}

std::optional<std::string> SimuleMakine::surucu_ayarlari() const {
  // Any failure to reach the folder or read the file yields nullopt, as does a file that is not
  // there.
  auto [klasor_yolu, ad] = windows_yolu_ayir(SURUCU_AYAR_DOSYASI);
  auto klasor = windows_klasoru_ac(klasor_yolu, false);
  if (!klasor) return std::nullopt;
  auto metin = ortak::klasorde_oku(klasor->fd(), std::string(ad));
  if (!metin) return std::nullopt;
  return std::move(*metin);
}

ProgramTablosu SimuleMakine::programlar(const fs::path& arac_klasoru) const {
  // The path is made absolute so that tools started in another working folder reach the same
  // machine.
  auto yol = fs::absolute(klasor_).string();
  return {.schtasks = {arac_klasoru / "schtasks", {{ORTAM_DEGISKENI, yol}}},
          .pnputil = {arac_klasoru / "pnputil", {{ORTAM_DEGISKENI, yol}}}};
}

std::int64_t SimuleMakine::simdi_ms() const {
  // Milliseconds of the given clock's monotonic time; tests pass a fake clock to step it by hand.
  return std::chrono::duration_cast<std::chrono::milliseconds>(saat_.monoton().time_since_epoch()).count();
}

Sonuc<> SimuleMakine::degistir(const std::function<Sonuc<>(MakineDurumu&)>& f) {
  if (auto r = ortak::klasor_olustur(klasor_); !r) return hata(ortak::Hata::sebepli(DURUM_OKUNAMADI, r.error()));
  auto klasor = klasor_ac(klasor_, baglanti_);
  if (!klasor.acik()) return hata(DURUM_OKUNAMADI, ortak::sistem_hatasi(errno));
  // The state file is checked before the lock is taken, so a link in its place is refused before a
  // lock file exists.
  if (auto var = durum_dosyasi_var(klasor.fd()); !var) return hata(var.error());
  Kilit kilit(klasor.fd(), LOCK_EX);
  if (kilit.hata()) return hata(DURUM_OKUNAMADI, ortak::sistem_hatasi(kilit.hata()));
  auto durum = durum_yukle(klasor.fd());
  if (!durum) return hata(durum.error());
  // A failing f returns its own error and nothing is written.
  if (auto r = f(*durum); !r) return r;
  std::string metin;
  try {
    // Serializing throws on text that is not valid UTF-8; the state on disk then stays as it was.
    metin = json(*durum).dump(2);
  } catch (const json::exception& e) {  // a text that is not UTF-8
    return hata(DURUM_YAZILAMADI, e.what());
  }
  // The lock is still held here and is released only when kilit goes out of scope after the write.
  if (auto r = ortak::klasorde_atomik_yaz(klasor.fd(), DURUM_DOSYASI, metin, fs::perms(0600)); !r)
    return hata(ortak::Hata::sebepli(DURUM_YAZILAMADI, r.error()));
  return {};
}

Sonuc<MakineDurumu> SimuleMakine::oku() const {
  auto klasor = klasor_ac(klasor_, baglanti_);
  if (!klasor.acik()) {
    // A missing folder reads as a fresh machine and nothing is created.
    if (errno == ENOENT) return MakineDurumu::yeni();
    return hata(DURUM_OKUNAMADI, ortak::sistem_hatasi(errno));
  }
  // A machine nobody has changed yet has no state file: reading it creates no lock file either.
  auto var = durum_dosyasi_var(klasor.fd());
  if (!var) return hata(var.error());
  if (!*var) return MakineDurumu::yeni();
  // A shared lock lets readers run together but waits while a degistir holds the exclusive one.
  Kilit kilit(klasor.fd(), LOCK_SH);
  if (kilit.hata()) return hata(DURUM_OKUNAMADI, ortak::sistem_hatasi(kilit.hata()));
  return durum_yukle(klasor.fd());
}

}  // namespace sistem
