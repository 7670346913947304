#include "app/kabuk/giris.hpp"

#include <cerrno>
#include <iostream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/host/platform.hpp"
#include "ekran-win/gorev.hpp"
#include "ekran-win/sanal.hpp"
#include "masaustu/yapilandirma.hpp"

namespace app {

namespace fs = std::filesystem;

HizmetKurucu makine_hizmetleri(const sistem::Ortam& ortam) {
  return [&ortam](const VeriKlasoru& veri) -> ortak::Sonuc<std::shared_ptr<PlatformHizmetleri>> {
    auto h = makine_hizmetleri_kur(ortam, veri.kabul_edilen(), ortak::SistemSaati::ortak());
    if (!h) return ortak::hata(veri.kilit.error());
    return h;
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
  // A machine that cannot be read is refused before anything is written to it.
  auto kurulu = ekranwin::surucu_durumu(h);
  if (!kurulu) return ortak::hata(kurulu.error());
  if (!*kurulu) {
    if (!program->has_parent_path()) return ortak::hata("klasör yok");
    if (auto r = ekranwin::surucu_kur(h, program->parent_path() / "vdd"); !r) return r;
  }
  return ekranwin::gorevleri_kur(h, *program, true);
}

}  // namespace

KurulumSonucu kurulum_modu(const GirisAyari& ayar, const VeriKlasoru& veri) {
  if (ayar.argumanlar.size() < 2) return {};
  const auto& anahtar = ayar.argumanlar[1];
  if (anahtar != "--kaldir" && anahtar != "--kur") return {};
  auto hizmetler = ayar.hizmetler(veri);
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

namespace {

enum class Bekleme { Iletildi, Kilitlendi, Olmadi, Baskasinin };

ortak::Sonuc<bool> ilet(const GirisAyari& ayar) {
  return calisan_ornege_ilet(ayar.argumanlar, {ayar.tek_ornek_portu, ayar.kullanici, ayar.dinleyici_sahibi});
}

// One line on standard error, and the user told where they look; the exit code.
int baslatilamadi(const GirisAyari& ayar, const std::string& satir, const std::string& neden) {
  auto& akis = ayar.hata_akisi ? *ayar.hata_akisi : std::cerr;
  akis << satir << "\n" << std::flush;
  if (ayar.baslatilamadi) ayar.baslatilamadi(neden);
  return 1;
}

// The lock without waiting: true while another holder has it. A lock that cannot be asked for at
// all refuses the folder.
bool kilitlenmedi(VeriKlasoru& veri) {
  auto r = veri.kilit->kilitle();
  if (!r) veri.kilit = ortak::hata(r.error());
  return r && !*r;
}

// Another copy holds the data folder: it may be ending (it lets the folder go before its windows),
// or starting, or too busy to take a hand-off at once. Both are tried until the time is up. Another
// user's program on the single-instance port ends the wait with its error in `iletim`.
Bekleme kilidi_bekle(const GirisAyari& ayar, VeriKlasoru& veri, ortak::Sonuc<bool>& iletim) {
  auto son = ayar.saat->monoton() + KILIT_BEKLEMESI;
  for (;;) {
    iletim = ilet(ayar);
    if (!iletim) return Bekleme::Baskasinin;
    if (*iletim) return Bekleme::Iletildi;
    if (!kilitlenmedi(veri)) return Bekleme::Kilitlendi;
    if (ayar.saat->monoton() >= son) return Bekleme::Olmadi;
    if (ayar.uyu)
      ayar.uyu(KILIT_ARALIGI);
    else
      std::this_thread::sleep_for(KILIT_ARALIGI);
  }
}

}  // namespace

int giris(const GirisAyari& ayar, const std::function<int(VeriKlasoru)>& calistir) {
  auto veri = ayar.veri ? ayar.veri() : VeriKlasoru{{}, ortak::hata("veri klasörü bulunamadı")};
  if (auto k = kurulum_modu(ayar, veri); k.islendi) return k.kod;
  auto baskasinin = [&](const ortak::Hata& h) {
    return baslatilamadi(ayar, fmt::format("{} başlatılamadı: {}", masaustu::URUN_ADI, h.mesaj), h.mesaj);
  };
  auto iletim = ilet(ayar);
  if (!iletim) return baskasinin(iletim.error());
  if (*iletim) return 0;
  if (veri.kilit && kilitlenmedi(veri)) {
    switch (kilidi_bekle(ayar, veri, iletim)) {
      case Bekleme::Iletildi:
        return 0;
      case Bekleme::Baskasinin:
        return baskasinin(iletim.error());
      case Bekleme::Kilitlendi:
        break;
      case Bekleme::Olmadi: {
        auto neden = veri.kilit->kullanimda().mesaj;
        return baslatilamadi(ayar, neden, neden);
      }
    }
  }
  bool yonetici = ayar.yonetici_mi ? ayar.yonetici_mi() : yonetici_mi();
  if (!yonetici) {
    // A copy started by the task is elevated, so it never comes back here: one hand-over at most.
    // It waits for this process to let the data folder go.
    if (auto h = ayar.hizmetler(veri); h && gorevle_baslat((*h)->hizmetler())) return 0;
  }
  return calistir(std::move(veri));
}

}  // namespace app
