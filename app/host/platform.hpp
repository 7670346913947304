#pragma once
// Small platform services of the host and the shell: elevation, the data folder and start at login.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "ekran-win/hizmetler.hpp"
#include "ortak/hata.hpp"
#include "sistem/oturum_acilisi.hpp"
#include "sistem/ortam.hpp"

namespace app {

inline constexpr std::string_view VERI_KLASORU_ADI = "Dovuv Avuzora Vuve";

// Whether the process runs with administrator rights: as root, or as a program that a task with the
// highest rights started (the task stand-in's mark, sistem::GOREV_YETKISI, stands for the elevated
// token). With `kok_sayilir` false root alone does not count (test runs, which run as root).
bool yonetici_mi(bool kok_sayilir = true);

// Where the per-user configuration lives, from the environment's variables.
struct KullaniciKlasorleri {
  std::optional<std::string_view> appdata;
  std::optional<std::string_view> xdg_config_home;
  std::optional<std::string_view> home;
};

// The folder name joined to APPDATA when that is an absolute path in valid UTF-8; otherwise to
// $XDG_CONFIG_HOME when absolute, else to $HOME/.config, $HOME being the user's home from the
// account database when the variable is unset or not absolute. Never a path relative to the working
// directory: "veri klasörü bulunamadı (APPDATA ve HOME tanımlı değil)" when no home can be found.
// The folder is not created here.
ortak::Sonuc<std::filesystem::path> veri_klasoru(const KullaniciKlasorleri& ortam);
ortak::Sonuc<std::filesystem::path> veri_klasoru(const sistem::Ortam& ortam);

// Creates the data folder, and any missing parent, readable by its owner only.
ortak::Sonuc<> veri_klasorunu_olustur(const std::filesystem::path& klasor);

// The scheduled-task operations that start at login relies on.
class ZamanlanmisGorevler {
 public:
  virtual ~ZamanlanmisGorevler() = default;
  virtual bool yonetici_gorevi_var_mi() = 0;  // the on-demand elevated task exists
  virtual bool giris_gorevi_etkin_mi() = 0;   // the logon task exists and is enabled
  virtual ortak::Sonuc<> giris_gorevi_ayarla(bool acik) = 0;
};

// The display platform's scheduled tasks, run through schtasks.
class SchtasksGorevleri final : public ZamanlanmisGorevler {
 public:
  explicit SchtasksGorevleri(const ekranwin::Hizmetler& h) : h_(h) {}
  bool yonetici_gorevi_var_mi() override;
  bool giris_gorevi_etkin_mi() override;
  ortak::Sonuc<> giris_gorevi_ayarla(bool acik) override;

 private:
  const ekranwin::Hizmetler& h_;
};

// Start at login: the logon task's enabled state while the elevated task exists (asked once per
// process), else the desktop's per-user entry. One per process; any thread may call it.
class GiristeBaslat {
 public:
  GiristeBaslat(ZamanlanmisGorevler& gorevler, sistem::OturumAcilisi& giris) : gorevler_(gorevler), giris_(giris) {}

  bool acik_mi();
  ortak::Sonuc<> ayarla(bool acik);

 private:
  bool yonetici_gorevi_var();

  ZamanlanmisGorevler& gorevler_;
  sistem::OturumAcilisi& giris_;
  std::once_flag sorgulandi_;
  bool yonetici_gorevi_var_ = false;
  // The logon task's state as last read or set: 0 not known yet, 1 off, 2 on.
  std::atomic<std::uint8_t> giris_gorevi_durumu_{0};
};

}  // namespace app
