#pragma once
// The virtual display: installing and removing its driver, its settings file, switching it on and
// off, and bringing it up beside the main screen for a session.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ekran-win/ekran_listesi.hpp"
#include "ekran-win/hizmetler.hpp"
#include "ekran/turler.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

// Where the driver's files and its settings file live.
inline constexpr std::string_view SURUCU_KLASORU = "C:\\VirtualDizovedDriver";
inline constexpr std::string_view DONANIM_KIMLIGI = "Root\\MttVDD";

// True when one of the NUL-separated strings of a hardware-id property is "Root\MttVDD", ignoring
// ASCII case (invalid UTF-16 units count as U+FFFD).
bool sanal_ekran_kimligi_mi(std::u16string_view ozellik);

// The text of vdd_settings.xml: one monitor with one mode.
std::string vdd_ayarlari(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t hz);

// The published names of the driver's packages in the output of pnputil "/enum-drivers", in order:
// every oemN.inf value that is followed by the value "mttvdd.inf" before the next oemN.inf value.
// Labels are not read, so any language works.
std::vector<std::string> silinecek_paketler(std::string_view cikti);

// A virtual display device exists; a failure to tell counts as no.
bool surucu_kurulu_mu(const Hizmetler& h);
// The same, with the failure to tell as an error: the system's (the device list cannot be read).
ortak::Sonuc<bool> surucu_durumu(const Hizmetler& h);

// Enables (`ac`) or disables the virtual display device.
// Errors: "sanal ekran sürücüsü kurulu değil", or the system's.
ortak::Sonuc<> sanal_ekran_etkinlestir(const Hizmetler& h, bool ac);

// Writes vdd_settings.xml into the driver folder (which must exist). Error: the file system's.
ortak::Sonuc<> vdd_ayarlari_yaz(const Hizmetler& h, std::uint32_t genislik, std::uint32_t yukseklik,
                                std::uint32_t hz);

// Copies the driver's files from `vdd_klasoru` into the driver folder (never through a link standing
// in place of the folder or of a file), creates the device when there is none, installs the driver
// and leaves the monitor disabled.
// Errors: "{file} kopyalanamadı: {}", "sürücü yüklenemedi: {}", the system's or the file system's.
ortak::Sonuc<> surucu_kur(const Hizmetler& h, const std::filesystem::path& vdd_klasoru);

// Removes the device, then (failures ignored) the driver's packages and the driver folder. Only a
// failing device lookup or removal is an error.
ortak::Sonuc<> surucu_kaldir(const Hizmetler& h);

// Brings the virtual monitor up for a session: the mode into the settings file, the device restarted,
// waits up to 8 s for its new output, places it beside the main screen, switches its mode and waits up
// to 3 s for the size. A refused mode is reported on standard error only. Any failure after the
// device was enabled disables it again, so a stale monitor cannot block the next bring-up.
// Errors: "sanal ekran belirmedi", and those of the steps.
ortak::Sonuc<EkranBilgisi> sanal_ekrani_hazirla(const Hizmetler& h, std::uint32_t genislik, std::uint32_t yukseklik,
                                                std::uint32_t hz, ekran::Yerlesim yerlesim,
                                                std::optional<std::uint16_t> kayma);

}  // namespace ekranwin
