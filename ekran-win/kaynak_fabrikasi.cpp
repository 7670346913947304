/*
 * Turns a session's display settings into a frame source paired with an input injector. Touch-pad
 * mode only looks up the primary output and pairs an idle source with an injector aimed at it. The
 * other modes may first bring up the virtual display, then open capture on the chosen output,
 * build an NV12 converter and an encoder, and aim the injector at the captured output. Once the
 * virtual display is up, any later failure switches it off before the error returns, and on
 * success the source takes the controller. platform_ortami picks X11, simulated services or one
 * simulated screen, and keeps what it makes alive through the shared pointer it returns.
 */
#include "ekran-win/kaynak_fabrikasi.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "ekran-win/cogaltma_sim.hpp"
#include "ekran-win/cogaltma_x11.hpp"
#include "ekran-win/ekran_kaynagi.hpp"
#include "ekran-win/girdi.hpp"
#include "ekran-win/girdi_kaydi.hpp"
#include "ekran-win/girdi_x11.hpp"

namespace ekranwin {

namespace {

// Uses the environment's device factory when set, passing every output so the device's desktop can
// span them; otherwise input is recorded over the bounding rectangle of those outputs. A factory
// error is returned unchanged, and the device is then wrapped into an injector aimed at `hedef`.
ortak::Sonuc<std::unique_ptr<ekran::GirdiEnjektoru>> enjektor(const KaynakOrtami& o, const EkranBilgisi& hedef,
                                                              const std::vector<EkranBilgisi>& ekranlar,
                                                              bool ctrl_komut) {
  std::unique_ptr<GirdiAygiti> aygit;
  if (o.girdi_aygiti) {
    auto a = o.girdi_aygiti(ekranlar);
    if (!a) return ortak::hata(a.error());
    aygit = std::move(*a);
  } else {
    aygit = std::make_unique<GirdiKaydi>(masaustu_siniri(ekranlar));
  }
  return std::unique_ptr<ekran::GirdiEnjektoru>(std::make_unique<EkranGirdisi>(std::move(aygit), hedef, ctrl_komut));
}

}  // namespace

SanalMasaustu masaustu_siniri(const std::vector<EkranBilgisi>& ekranlar) {
  // No outputs give a default-constructed desktop, so the INT32_MAX/INT32_MIN starting values
  // never leak out.
  if (ekranlar.empty()) return {};
  // The 64-bit accumulators keep x + width from overflowing; outputs at (0,0) 64×32 and (64,0)
  // 32×32 give left 0, top 0, right 96, bottom 32.
  std::int64_t sol = INT32_MAX, ust = INT32_MAX, sag = INT32_MIN, alt = INT32_MIN;
  for (auto& e : ekranlar) {
    sol = std::min<std::int64_t>(sol, e.x);
    ust = std::min<std::int64_t>(ust, e.y);
    sag = std::max<std::int64_t>(sag, std::int64_t{e.x} + e.genislik);
    alt = std::max<std::int64_t>(alt, std::int64_t{e.y} + e.yukseklik);
  }
  auto kirp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  // Width and height are right minus left and bottom minus top, each clamped back into int32; the
  // example above yields {0, 0, 96, 32}.
  return {kirp(sol), kirp(ust), kirp(sag - sol), kirp(alt - ust)};
}

ortak::Sonuc<ekran::KaynakCifti> kare_kaynagi_olustur(const KaynakOrtami& o, const std::optional<std::string>& ekran_adi,
                                                      bool sanal_ekran, const ekran::EkranAyari& ekran,
                                                      const ekran::CihazAyari& cihaz, std::uint32_t baslangic_kbit) {
  // Touch-pad mode captures nothing: the output list is needed only to find the primary output,
  // and a listing failure or no output flagged primary ends the call with an error.
  if (ekran.kip == ekran::EkranKipi::Dokunmatik) {
    auto liste = ekranlari_listele(*o.yakalama);
    if (!liste) return ortak::hata(liste.error());
    auto birincil = std::find_if(liste->begin(), liste->end(), [](auto& e) { return e.birincil; });
    if (birincil == liste->end()) return ortak::hata("birincil monitör bulunamadı");
    auto g = enjektor(o, *birincil, *liste, cihaz.ctrl_komut);
    if (!g) return ortak::hata(g.error());
    return ekran::KaynakCifti{std::make_unique<BosKaynak>(*o.saat), std::move(*g)};
  }

  // Starts as the requested output name and is replaced by the virtual display's name when one is
  // brought up below.
  std::optional<std::string> ad = ekran_adi;
  SanalEkranDenetimi* acilan = nullptr;
  // The virtual display is used only in extend mode, when the caller allows it, a controller
  // exists and its driver is installed; otherwise `ad` is captured as given.
  if (ekran.kip == ekran::EkranKipi::Genislet && sanal_ekran && o.sanal && o.sanal->surucu_kurulu_mu()) {
    auto s = o.sanal->sanal_ekrani_hazirla(ekran.genislik, ekran.yukseklik, ekran.hz, cihaz.yerlesim, cihaz.kayma);
    // A failed bring-up returns before `acilan` is set, so nothing is switched off for it.
    if (!s) return ortak::hata(s.error());
    ad = s->ad;
    acilan = o.sanal;
  }
  // From here on a failure switches the virtual display off again.
  auto geri_al = [&](ortak::Hata h) {
    // The result of switching off is discarded so the caller sees the error that caused the
    // rollback.
    if (acilan) (void)acilan->sanal_ekran_etkinlestir(false);
    return ortak::hata(std::move(h));
  };

  auto y = yakalayici_ac(*o.yakalama, ad);
  if (!y) return geri_al(y.error());
  const EkranBilgisi hedef = y->ekran;
  // The converter scales from the captured output's real size to the requested stream size, which
  // can differ.
  auto d = nv12_donusturucu_kur(static_cast<std::uint32_t>(hedef.genislik), static_cast<std::uint32_t>(hedef.yukseklik),
                                ekran.genislik, ekran.yukseklik);
  if (!d) return geri_al(d.error());
  auto k = kodlayici_kur(o.kodlayicilar, ekran.codec == ekran::Kodek::Hevc, ekran.genislik, ekran.yukseklik, ekran.hz,
                         baslangic_kbit, *o.saat);
  if (!k) return geri_al(k.error());
  auto liste = ekranlari_listele(*o.yakalama);
  // If the second listing fails, the injector's desktop falls back to the captured output alone.
  auto g = enjektor(o, hedef, liste ? *liste : std::vector{hedef}, cihaz.ctrl_komut);
  if (!g) return geri_al(g.error());

  // The capture line is written only after every setup step has succeeded.
  std::ostream& cikti = o.cikti ? *o.cikti : std::cout;
  cikti << fmt::format("yakalanan: {} {}×{} → akış {}×{} @{} | {}\n", hedef.ad, hedef.genislik, hedef.yukseklik,
                       ekran.genislik, ekran.yukseklik, ekran.hz, k->ad)
        << std::flush;
  // The source receives `acilan`; the extend tests check that resetting the source switches the
  // virtual display off.
  auto kaynak = std::make_unique<EkranKaynagi>(std::move(*y), std::move(*d), std::move(*k), acilan, *o.saat);
  return ekran::KaynakCifti{std::move(kaynak), std::move(*g)};
}

EkranFabrikasi::EkranFabrikasi(std::shared_ptr<KaynakOrtami> ortam, std::optional<std::string> ekran_adi,
                               bool sanal_ekran)
    : ortam_(std::move(ortam)), ekran_adi_(std::move(ekran_adi)), sanal_ekran_(sanal_ekran) {}

ortak::Sonuc<ekran::KaynakCifti> EkranFabrikasi::olustur(const ekran::EkranAyari& ekran, const ekran::CihazAyari& cihaz,
                                                         std::uint32_t baslangic_kbit) {
  return kare_kaynagi_olustur(*ortam_, ekran_adi_, sanal_ekran_, ekran, cihaz, baslangic_kbit);
}

namespace {
// Keeps the capture system and the virtual display alive with the environment that points at them.
struct SahipliOrtam {
  std::unique_ptr<YakalamaSistemi> yakalama;
  std::unique_ptr<SanalEkranDenetimi> sanal;
  // `ortam` holds raw pointers into the two members above, so all three must live and die
  // together.
  KaynakOrtami ortam;
};
}  // namespace

std::shared_ptr<KaynakOrtami> platform_ortami(std::string gorunum, const Hizmetler* hizmetler) {
  if (gorunum.empty()) {
    // DISPLAY is consulted only when no display was given, and an empty value counts as unset.
    const char* d = std::getenv("DISPLAY");
    if (d && *d) gorunum = d;
  }
  auto s = std::make_shared<SahipliOrtam>();
  if (!gorunum.empty()) {
    // The virtual display of the services is not an X screen: extend mode shows the main screen.
    s->yakalama = x11_yakalama_sistemi(gorunum);
    // The lambda copies the display name and ignores the output list it is passed.
    s->ortam.girdi_aygiti = [gorunum](const std::vector<EkranBilgisi>&) { return x11_girdi_aygiti(gorunum); };
  } else if (hizmetler) {
    const Hizmetler* h = hizmetler;
    // Captures the services pointer, not a copy, which is why `hizmetler` must outlive the
    // environment.
    s->yakalama = sim_yakalama_sistemi([h] { return ekranlari_listele(h->ekranlar); }, 60, h->saat);
    s->sanal = sanal_ekran_denetimi(*h);
    s->ortam.saat = &h->saat;
    s->ortam.girdi_aygiti = [h](const std::vector<EkranBilgisi>&) {
      // Records against the services' own outputs rather than the list passed in.
      return ortak::Sonuc<std::unique_ptr<GirdiAygiti>>(std::make_unique<GirdiKaydi>(h->ekranlar));
    };
  } else {
    // With neither a display nor services, `sanal` stays null and the clock keeps its default.
    s->yakalama = sim_yakalama_sistemi(tek_sim_ekrani());
  }
  s->ortam.yakalama = s->yakalama.get();
  s->ortam.sanal = s->sanal.get();
  // The aliasing constructor hands out a pointer to `ortam` while sharing ownership of the whole
  // SahipliOrtam.
  return std::shared_ptr<KaynakOrtami>(s, &s->ortam);
}

}  // namespace ekranwin
