/*
 * Sets up SanalMakine's environment: fixed user variables, a temp folder inside the machine's own
 * folder, drives taken from the simulated machine, and a driver folder. It also gives helpers that
 * read and change the machine state.
 */
#include "ekran-win/test/sanal_makine.hpp"

#include "ekran-win/sanal.hpp"
#include "ortak/dosya.hpp"

namespace ekranwin::test {

namespace fs = std::filesystem;

fs::path vdd_klasoru_yaz(const fs::path& yer) {
  auto vdd = yer / "vdd";
  fs::create_directories(vdd);
  for (auto ad : {"MttVDD.inf", "MttVDD.dll", "mttvdd.cat", "vdd_settings.xml"})
    (void)ortak::atomik_yaz(vdd / ad, fmt::format("{} içeriği\n", ad));
  return vdd;
}

SanalMakine::SanalMakine() {
  ortam.degiskenler = {{"USERDOMAIN", "EV"}, {"USERNAME", "ali"}};
  ortam.gecici = klasor.yol() / "gecici";
  ortam.makine = &makine;
  fs::create_directories(ortam.gecici);
  vdd = vdd_klasoru_yaz(klasor.yol());
}

sistem::MakineDurumu SanalMakine::durum() { return makine.oku().value(); }

void SanalMakine::degistir(const std::function<void(sistem::MakineDurumu&)>& f) {
  (void)makine.degistir([&](sistem::MakineDurumu& d) -> ortak::Sonuc<> {
    f(d);
    return {};
  });
}

fs::path SanalMakine::surucu_klasoru() { return ortam.yerel_yol(SURUCU_KLASORU); }

std::optional<sistem::SimAygit> SanalMakine::sanal_aygit() {
  // Returns the first device whose id starts with ROOT\DISPLAY, in the order the state lists them.
  for (auto& a : durum().aygitlar)
    if (a.kimlik.starts_with("ROOT\\DISPLAY")) return a;
  return std::nullopt;
}

}  // namespace ekranwin::test
