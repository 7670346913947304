#pragma once
// A simulated Windows PC as far as the display platform sees it: the display-class device tree, the
// driver store, the display outputs (with the behaviour of the virtual display driver) and the task
// scheduler's tasks. Everything lives in one state folder, so every process that opens the same
// folder (the program, the stand-in tools it runs, a test's child process) sees the same machine.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ortak/hata.hpp"
#include "ortak/saat.hpp"
#include "ortak/tanimlayici.hpp"
#include "sistem/calistirici.hpp"
#include "sistem/ekran_sistemi.hpp"

namespace sistem {

// A display mode offered or shown by an output.
struct SimKip {
  std::uint32_t genislik = 0, yukseklik = 0, hz = 0;
  bool operator==(const SimKip&) const = default;
};

struct SimAygit {
  std::string kimlik;  // instance id
  std::string ad, aciklama;
  std::vector<std::string> donanim_kimlikleri;
  // When the property holds more than the enumeration's buffer takes (tests set this).
  bool donanim_kimligi_okunamaz = false;
  bool devre_disi = false;
  std::string surucu;           // published name of the installed driver package; empty without one
  std::int64_t baslama_ms = 0;  // monotonic time of the last start
  // The output the virtual display driver adds. The name stays with the device across restarts: the
  // system hands a re-enabled display its old name.
  std::string cikis_adi;
  std::int32_t x = 0, y = 0;
  SimKip kip;
  std::vector<SimKip> kipler;  // offered modes, from the settings file at the last start
  bool kip_bekliyor = false;   // a mode change that takes effect at `kip_ms`
  Kip bekleyen_kip;
  std::int64_t kip_ms = 0;
};

// An output that is not a virtual display (the PC's own screens).
struct SimEkran {
  std::string ad;
  Dikdortgen masaustu;
  std::uint32_t hz = 60;
};

struct SimPaket {
  std::string yayim_adi;  // "oem7.inf"
  std::string ozgun_ad;   // the INF's own file name in lower case
  std::string saglayici;
  std::string sinif;
};

struct SimGorev {
  std::string ad;
  std::string tanim;  // the task definition as UTF-8 text
  bool etkin = true;
  std::uint32_t calistirmalar = 0;  // how often "/Run" started it
};

// The variable the task stand-in sets in the environment of a program it starts for a task that
// runs with the highest rights: the task's name. It stands for the elevated token the system's
// scheduler would hand that program.
inline constexpr const char* GOREV_YETKISI = "RAVEZ_GOREV_YETKISI";

// How the machine behaves; tests change these.
struct SimAyarlar {
  std::int64_t belirme_ms = 500;  // from a virtual display device's start to its output showing
  std::int64_t kip_ms = 0;        // from an accepted mode change to the output showing it
  std::int32_t kip_sonucu = 0;    // when not 0, every mode change is refused with this code
};

// An output as it shows on the desktop at one moment.
struct SimCikis {
  std::string ad;
  Dikdortgen masaustu;
  std::uint32_t hz = 0;
  std::string aygit;  // instance id of the virtual display device behind it; empty for a fixed screen
};

// The whole machine. A fresh machine has one 1920×1080 screen "\\.\DISPLAY1" at 0,0 and the PC's
// graphics adapter in the device tree.
struct MakineDurumu {
  SimAyarlar ayarlar;
  std::vector<SimEkran> ekranlar;
  std::vector<SimAygit> aygitlar;
  std::vector<SimPaket> paketler;
  std::vector<SimGorev> gorevler;
  std::uint32_t sonraki_aygit_no = 0;

  static MakineDurumu yeni();

  SimAygit* aygit(std::string_view kimlik);
  const SimPaket* paket(std::string_view yayim_adi) const;  // ASCII case ignored
  SimGorev* gorev(std::string_view ad);                     // ASCII case ignored

  // The device runs the virtual display driver and is not disabled.
  bool sanal_ekran_calisiyor(const SimAygit& a) const;
  // Starts (or restarts) a device: the virtual display driver reads its settings file (`ayarlar`,
  // none when it could not be read), keeps or takes an output name and sits to the right of the
  // other outputs until moved.
  void aygit_baslat(SimAygit& a, std::int64_t simdi_ms, const std::optional<std::string>& ayarlar);
  // Applies a mode change that has come due.
  void bekleyen_kipi_uygula(SimAygit& a, std::int64_t simdi_ms) const;
  // The desktop at `simdi_ms`: the fixed screens, then the outputs of started virtual display devices
  // whose appearance delay has passed, in device order.
  std::vector<SimCikis> cikislar(std::int64_t simdi_ms) const;
};

// Whether the machine's folder itself may be a link. Its state files (the lock and makine.json) are
// never followed through one.
enum class Baglanti { Izlenir, Izlenmez };

// The state folder of one simulated machine. Cheap to construct; holds no open files between calls.
class SimuleMakine {
 public:
  // The variable that tells the stand-in tools which machine's folder they work on.
  static constexpr const char* ORTAM_DEGISKENI = "RAVEZ_SANAL_MAKINE";
  // The virtual display driver's own settings file and the INF it is installed from.
  static constexpr std::string_view SURUCU_AYAR_DOSYASI = "C:\\VirtualDizovedDriver\\vdd_settings.xml";
  static constexpr std::string_view SURUCU_INF = "mttvdd.inf";

  // `baglanti` Izlenmez: a link in place of the folder is refused (a machine kept inside a folder of
  // the program's own, where nobody else put anything).
  explicit SimuleMakine(std::filesystem::path klasor, const ortak::Saat& saat = ortak::SistemSaati::ortak(),
                        Baglanti baglanti = Baglanti::Izlenir);

  const std::filesystem::path& klasor() const { return klasor_; }
  // The folder that holds the machine's drives: "C:\X" is disk_koku()/C/X.
  std::filesystem::path disk_koku() const { return klasor_ / "disk"; }
  std::filesystem::path yerel_yol(std::string_view windows_yolu) const;
  // The folder of a fixed Windows path on the machine's drives, open. The machine's folder is opened
  // as `baglanti` says, and nothing below it is followed through a link: a link on the way is an
  // error, or, with `olustur`, removed and replaced by a folder, as a missing folder is made
  // (anything else in a folder's place stays, and is an error).
  // Errors: "makine klasörü açılamadı: {}" for a machine's folder that is there but does not open,
  // else the file system's.
  ortak::Sonuc<ortak::Tanimlayici> windows_klasoru_ac(std::string_view windows_yolu, bool olustur) const;
  // The driver's settings file; none when it cannot be read.
  std::optional<std::string> surucu_ayarlari() const;
  // The stand-in tools built into `arac_klasoru`, pointed at this machine.
  ProgramTablosu programlar(const std::filesystem::path& arac_klasoru) const;

  const ortak::Saat& saat() const { return saat_; }
  std::int64_t simdi_ms() const;

  // Reads the state, lets `f` change it and stores it, all under the machine's lock, so processes
  // sharing the folder take turns. Nothing is stored when `f` fails. The folder is created (owner
  // only) when missing. A link or anything but a file in place of the state file is an error before
  // the lock file is made, as it is for `oku`.
  ortak::Sonuc<> degistir(const std::function<ortak::Sonuc<>(MakineDurumu&)>& f);
  // A missing folder or state file is a new machine; nothing is created.
  ortak::Sonuc<MakineDurumu> oku() const;

 private:
  std::filesystem::path klasor_;
  const ortak::Saat& saat_;
  Baglanti baglanti_;
};

}  // namespace sistem
