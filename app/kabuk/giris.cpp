#include "app/kabuk/giris.hpp"

#include <cerrno>
#include <iostream>
#include <system_error>

#include "app/platform.hpp"
#include "ekran-win/gorev.hpp"
#include "ekran-win/sanal.hpp"

namespace app {

namespace fs = std::filesystem;

HizmetKurucu makine_hizmetleri(const sistem::Ortam& ortam) {
  return [&ortam]() -> ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>> {
    auto veri = veri_klasoru(ortam);
    auto makine = sanal_makine_klasoru(ortam, veri ? std::optional<fs::path>(*veri) : std::nullopt);
    if (!makine) return ortak::hata(veri.error());
    if (veri && makine->parent_path() == *veri) {
      if (auto r = veri_klasorunu_olustur(*veri); !r) return ortak::hata(r.error());
    }
    return std::make_shared<PlatformHizmetleri>(*makine, arac_klasoru(), ortak::SistemSaati::ortak());
  };
}

ortak::Sonuc<fs::path> calisan_program() {
  std::error_code ec;
  auto yol = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ortak::hata(ec.message());
  return yol;
}

namespace {

ortak::Sonuc<> kaldir(const ekranwin::Hizmetler& h) {
  ekranwin::gorevleri_sil(h);
  return ekranwin::surucu_kaldir(h);
}

ortak::Sonuc<> kur(const ekranwin::Hizmetler& h, const GirisAyari& ayar) {
  auto program = ayar.program_yolu();
  if (!program) return ortak::hata(program.error());
  if (!ekranwin::surucu_kurulu_mu(h)) {
    if (!program->has_parent_path()) return ortak::hata("klasör yok");
    if (auto r = ekranwin::surucu_kur(h, program->parent_path() / "vdd"); !r) return r;
  }
  return ekranwin::gorevleri_kur(h, *program, true);
}

}  // namespace

KurulumSonucu kurulum_modu(const GirisAyari& ayar) {
  if (ayar.argumanlar.size() < 2) return {};
  const auto& anahtar = ayar.argumanlar[1];
  if (anahtar != "--kaldir" && anahtar != "--kur") return {};
  auto hizmetler = ayar.hizmetler();
  ortak::Sonuc<> r;
  if (!hizmetler)
    r = ortak::hata(hizmetler.error());
  else if (anahtar == "--kaldir")
    r = kaldir((*hizmetler)->hizmetler());
  else
    r = kur((*hizmetler)->hizmetler(), ayar);
  if (r) return {true, 0};
  auto& akis = ayar.hata_akisi ? *ayar.hata_akisi : std::cerr;
  akis << anahtar << ": " << r.error().mesaj << "\n" << std::flush;
  return {true, 1};
}

bool gorevle_baslat(const ekranwin::Hizmetler& h) {
  return ekranwin::yonetici_gorevi_var_mi(h) && ekranwin::yonetici_gorevini_calistir(h).has_value();
}

int giris(const GirisAyari& ayar, const std::function<int()>& calistir) {
  if (auto k = kurulum_modu(ayar); k.islendi) return k.kod;
  if (calisan_ornege_ilet(ayar.argumanlar, ayar.tek_ornek_portu)) return 0;
  bool yonetici = ayar.yonetici_mi ? ayar.yonetici_mi() : yonetici_mi();
  if (!yonetici) {
    // A copy started by the task is elevated, so it never comes back here: one hand-over at most.
    if (auto h = ayar.hizmetler(); h && gorevle_baslat((*h)->hizmetler())) return 0;
  }
  return calistir();
}

}  // namespace app
