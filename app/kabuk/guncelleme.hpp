#pragma once
// The update check and installation over the framework's updater: the periodic check (20 s after
// start, then every 6 hours while `otomatik_guncelle` is on), the check on demand, and the download
// and installation with progress in thousandths, each outcome stored in the host's update record.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "app/host/bekleyici.hpp"
#include "app/host/host.hpp"
#include "app/kabuk/guncelleyici.hpp"
#include "masaustu/guncelleyici.hpp"
#include "ortak/kilitli.hpp"

namespace app {

inline constexpr std::chrono::seconds ILK_DENETIM{20};
inline constexpr std::chrono::seconds DENETIM_ARASI{21'600};
inline constexpr std::uint16_t ILERLEME_OLCEGI = 1000;
inline constexpr std::string_view KURULUM_SURUYOR = "güncelleme zaten kuruluyor";

// The download's progress in thousandths: the bytes so far over the total the server gave (a total
// of 0 counts as 1), 0 while the total is unknown, never above 1000.
class Ilerleme {
 public:
  // The progress after this chunk when its whole percent differs from the last one reported; then
  // it becomes the last one reported. None otherwise.
  std::optional<std::uint16_t> parca(std::size_t uzunluk, std::optional<std::uint64_t> toplam);

 private:
  std::uint64_t inen_ = 0;
  std::uint16_t son_ = 0;
};

// Gets the framework's updater, configured from the application context; its error is a check's.
using GuncellemeKaynagi = std::function<ortak::Sonuc<std::shared_ptr<masaustu::Guncelleyici>>()>;

struct GuncellemeAyari {
  std::shared_ptr<Host> host;
  GuncellemeKaynagi kaynak;
  // The loop's pauses; real time when not given.
  std::unique_ptr<Bekleyici> bekleyici;
};

// Owns the pending update (the last check's find) and the loop's thread "guncelleme", which the
// destructor stops and joins. The checks and installations block their caller for the transfer
// (the commands run them on the blocking pool); `durdur` ends a transfer under way at once.
class GuncellemeDenetimi final : public Guncelleyici {
 public:
  explicit GuncellemeDenetimi(GuncellemeAyari ayar);
  ~GuncellemeDenetimi() override;

  ortak::Sonuc<std::optional<std::string>> denetle() override;
  // One installation at a time: a second call while one runs is refused with KURULUM_SURUYOR.
  ortak::Sonuc<> indir_ve_kur(masaustu::Uygulama& uygulama, const std::function<void()>& durum_yay) override;
  // The loop first removes what unfinished installations left beside the executable.
  void dongu_baslat(std::function<void()> durum_yay) override;
  void durdur() override;

  std::optional<masaustu::Guncelleme> bekleyen() const { return bekleyen_.kopya(); }

 private:
  ortak::Sonuc<> kur(masaustu::Uygulama& uygulama, const std::function<void()>& durum_yay);
  void basarisiz(const std::string& mesaj, const std::function<void()>& durum_yay);

  GuncellemeAyari ayar_;
  ortak::Kilitli<std::optional<masaustu::Guncelleme>> bekleyen_;  // taken after the host's record
  std::mutex kurulum_;
  std::stop_source durdurma_;
  std::thread dongu_;
};

}  // namespace app
