#pragma once
// The known-device store: every approved device, kept in taninanlar.json, and the key of the
// network the computer is on now. It has no lock of its own: the host keeps it behind one mutex,
// and every call is one operation under that lock (the file is written while it is held).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ekran/ayar.hpp"
#include "ekran/turler.hpp"
#include "ortak/depo_dosyasi.hpp"
#include "ortak/hata.hpp"

namespace ekran {

class TaninanDeposu {
 public:
  // Reads the file record by record: a refused record is skipped, the others are kept. A missing
  // file gives an empty list, silently. A file that does not read whole is kept aside at once
  // (ortak::DepoDosyasi) and left as it is until the first save; `uyari` then tells the user.
  static TaninanDeposu yukle(ortak::DosyaYeri yer);

  // Writes the whole list (creating the folder owner-only); the error is the system's text.
  ortak::Sonuc<> kaydet();

  bool taniniyor_mu(const AcikAnahtar& acik) const;
  // Adds the device with default settings, or only renames it when it is already known; saves.
  ortak::Sonuc<> ekle(std::string ad, const AcikAnahtar& acik);
  // The settings in force for the current network; the defaults for an unknown device.
  CihazAyari ayar_al(const AcikAnahtar& acik) const;
  // Records the kind and screens of the last session; saves only when something changed.
  // "cihaz tanınmıyor" for an unknown device.
  ortak::Sonuc<> son_durumu_yaz(const AcikAnahtar& acik, CihazTuru tur, SonKip son, Panel panel);
  // Replaces the current network's profile when the device has one, else its base settings; saves.
  // "cihaz tanınmıyor" for an unknown device.
  ortak::Sonuc<> ayar_yaz(const AcikAnahtar& acik, const CihazAyari& ayar);
  // Gives the device its own settings on the current network (a copy of its base settings), or
  // takes them away; saves. "bilgisayar bir ağa bağlı değil" without a network (checked first),
  // "cihaz tanınmıyor" for an unknown device.
  ortak::Sonuc<> ag_profili(const AcikAnahtar& acik, bool acik_mi);
  // Removes every record with the key (none is no error); saves.
  ortak::Sonuc<> unut(const AcikAnahtar& acik);
  // The network watch's current key; nothing is written.
  void ag_ayarla(std::optional<std::string> ag);

  const std::vector<Taninan>& cihazlar() const { return cihazlar_; }
  const std::optional<std::string>& gecerli_ag() const { return gecerli_ag_; }
  const std::filesystem::path& yol() const { return dosya_.yol(); }
  // "taninanlar.json okunamadı; 3 cihaz okundu, 2 kayıt atlandı; dosya … olarak saklandı" when
  // the file did not read whole; none otherwise.
  const std::optional<std::string>& uyari() const { return dosya_.uyari(); }

 private:
  explicit TaninanDeposu(ortak::DosyaYeri yer) : dosya_(std::move(yer)) {}
  Taninan* bul(const AcikAnahtar& acik);
  const Taninan* bul(const AcikAnahtar& acik) const;

  ortak::DepoDosyasi dosya_;
  std::vector<Taninan> cihazlar_;
  std::optional<std::string> gecerli_ag_;
};

}  // namespace ekran
