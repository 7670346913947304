#pragma once
// The nineteen interface commands: the dispatcher that the framework hands every command a page
// invokes, and the rules of their arguments. Each command runs as a task of its own on the shell's
// runtime and answers a JSON value or its error's text; those that change what the status shows
// push it before they answer.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/kabuk/kabuk.hpp"
#include "masaustu/komut.hpp"

namespace app {

inline constexpr std::array<std::string_view, 19> KOMUT_ADLARI = {
    "durum",  "unut",  "baglantiyi_kes", "eslesme",      "onay_yanit",   "uygulama_yaz",       "giriste_baslat",
    "ac",     "pencere", "menu_kapat",   "cik",          "ayar_yaz",     "profil",             "ag_adi",
    "dosya_gonder", "dosya_goster", "guncelleme_denetle", "guncelle_kur", "yenilikler_goruldu",
};

inline constexpr std::string_view DOSYA_SECME_BASLIGI = "Tablete gönderilecek dosyalar";

// Starts the command as a task on the shell's runtime, moving the call into it, and returns true;
// a name that is not one of the nineteen (compared exactly) returns false and the framework answers.
bool komut_dagit(const std::shared_ptr<Kabuk>& kabuk, masaustu::Cagri& cagri);

// A window label a page may ask for: 1 to 32 of a-z, 0-9 and "-".
bool pencere_etiketi_gecerli_mi(std::string_view etiket);
// The address `ac` opens for a target; none for an unknown target.
std::optional<std::string> hedef_adresi(std::string_view hedef);
// `dosya_gonder` sends only regular files (links followed): no folders, nothing missing.
bool yalniz_dosya_mi(const std::filesystem::path& yol);

}  // namespace app
