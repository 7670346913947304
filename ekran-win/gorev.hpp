#pragma once
// The two scheduled tasks that start the program with administrator rights: on demand, and at logon.
// Every operation is a run of the schtasks tool.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ekran-win/hizmetler.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

inline constexpr std::string_view YONETICI_GOREVI = "Ravez Oduvavi";
inline constexpr std::string_view GIRIS_GOREVI = "Ravez Oduvavi Girişte";

// "&", "<" and ">" as XML entities; quotes stay.
std::string xml_kacis(std::string_view metin);

// The task definition text; `giriste` gives it the logon trigger. `kullanici` and `yol` are escaped
// here.
std::string gorev_tanimi(bool giriste, std::string_view kullanici, std::string_view yol);

// The text as UTF-16 little-endian with a byte-order mark.
std::string utf16le_bom(std::string_view metin);

// Whether the output of "/Query ... /XML" shows the task enabled: it is, unless its settings section
// holds "<Enabled>false</Enabled>".
bool sorguda_etkin(std::string_view cikti);

// Runs schtasks with the arguments and no window. Errors: "schtasks {first argument}: {standard
// error}" for an exit code other than 0; the system's when it cannot start.
ortak::Sonuc<> schtasks_calistir(const Hizmetler& h, const std::vector<std::string>& argumanlar);

// Creates or replaces both tasks for the executable; with `giriste` false the logon task is then
// disabled. The first failure is the result; the definition file is gone afterwards in every case.
ortak::Sonuc<> gorevleri_kur(const Hizmetler& h, const std::filesystem::path& calistirilabilir, bool giriste);

// The logon task exists and is enabled; any failure counts as no.
bool giris_gorevi_etkin_mi(const Hizmetler& h);

// The on-demand task exists; any failure counts as no.
bool yonetici_gorevi_var_mi(const Hizmetler& h);

// Asks the scheduler to start the on-demand task.
ortak::Sonuc<> yonetici_gorevini_calistir(const Hizmetler& h);

// Enables or disables the logon task.
ortak::Sonuc<> giris_gorevi_ayarla(const Hizmetler& h, bool acik);

// Deletes both tasks; failures are ignored.
void gorevleri_sil(const Hizmetler& h);

}  // namespace ekranwin
