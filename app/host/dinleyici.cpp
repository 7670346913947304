#include "app/host/dinleyici.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "app/host/host.hpp"
#include "app/host/kablo_baslat.hpp"
#include "app/host/olay_dongusu.hpp"
#include "app/host/onay.hpp"
#include "ekran/etiketler.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/sunucu.hpp"
#include "ekran/tasima/tls.hpp"
#include "ekran/tasima/uc_nokta.hpp"

namespace app {

namespace {

// The system's words in an error of the form "our words: the system's words".
std::string_view sebep(const ortak::Hata& h) {
  auto i = h.mesaj.find(": ");
  return i == std::string::npos ? std::string_view(h.mesaj) : std::string_view(h.mesaj).substr(i + 2);
}

// The QUIC endpoint of the listener; the error is the text the status shows.
ortak::Sonuc<ekran::tasima::UcNoktaPtr> uc_nokta_ac(asio::any_io_executor yurutucu, asio::ip::udp::endpoint adres) {
  auto acilamadi = [&](std::string_view neden) {
    return ortak::hata(
        fmt::format("UDP {} açılamadı: başka bir Ravez Oduvavi açık olabilir ({})", adres.port(), neden));
  };
  auto tls = ekran::tasima::sunucu_ayari(ekran::ALPN);
  if (!tls) return acilamadi(tls.error().mesaj);
  auto uc = ekran::tasima::udp_uc_noktasi(std::move(yurutucu), adres, {.sunucu = std::move(*tls)});
  if (!uc) return acilamadi(sebep(uc.error()));
  return uc;
}

}  // namespace

asio::awaitable<void> dinleyici_gorevi(std::shared_ptr<Host> host, std::function<void()> durum_bildir,
                                       std::function<void()> cihaz_ekle_ac) {
  auto yurutucu = co_await asio::this_coro::executor;
  auto basarisiz = [&](const ortak::Hata& h) {
    host->hata.ile([&](auto& x) { x = h.mesaj; });
    durum_bildir();
  };

  // The data folder first: the identity and every store write go into it, so a folder the host
  // could not take stops the start. They go into the folder that was judged, so one removed since
  // stops it too, with the system's text.
  if (auto r = host->veri_klasoru_hazir(); !r) co_return basarisiz(r.error());
  bool uyarildi = false;
  auto kimlik = ekran::kimlik_yukle(host->depo_yeri("kimlik.hex"), [&](std::string satir) {
    host->kayit_uyar(satir);
    uyarildi = true;
  });
  if (!kimlik) co_return basarisiz(kimlik.error());
  if (uyarildi) durum_bildir();
  auto uc = uc_nokta_ac(yurutucu, {host->ayar_.dinleme_adresi, host->ayar_.quic_portu});
  if (!uc) co_return basarisiz(uc.error());
  // Discovery may run from now on, and tells the port the endpoint holds: before this, and for
  // good after a failed start, there is no port to tell.
  bool durdu = host->calisma_.ile([&](Host::Calisma& c) {
    if (c.durdu) return true;
    c.uc = *uc;
    host->kesif.ile([&](KesifYuvasi& k) {
      k.yurutucu = yurutucu;
      k.quic_portu = (*uc)->yerel_adres().port();
    });
    return false;
  });
  if (durdu) {
    (*uc)->kapat(0, "bitti");
    (void)co_await (*uc)->kabul();  // nothing once closed: the port is free when this task ends
    co_return;
  }

  host->kesif_ayarla();

  auto [onay_gonderici, onay_alici] = ortak::kanal<ekran::OnayIstegi>(ekran::ONAY_KANALI_KAPASITESI);
  auto [olay_gonderici, olay_alici] = ortak::kanal<ekran::OturumOlayi>(std::nullopt);
  asio::co_spawn(yurutucu, onay_gorevi(std::move(onay_alici), host, durum_bildir, std::move(cihaz_ekle_ac)),
                 asio::detached);
  asio::co_spawn(yurutucu, olay_dongusu(std::move(olay_alici), host, durum_bildir), asio::detached);

  auto fabrika = host->ayar_.fabrika();
  auto ortam = ekran::OturumOrtami::yeni(host->gorunen_ad(), std::make_shared<const ekran::Kimlik>(std::move(*kimlik)),
                                         host->taninanlar, std::move(onay_gonderici), std::move(olay_gonderici),
                                         EN_COK_KBIT, PIKSEL_BUTCESI, EN_COK_AKIS, host->eslesme_acik);
  ortam.baglantilar = host->baglantilar;
  ortam.en_cok_tablet = host->en_cok_tablet;
  ortam.yayin = host->yayin;
  ortam.kaynak_birakici = host->kaynak_birakici;
  if (host->ayar_.oturum_sureleri) ortam.sureler = *host->ayar_.oturum_sureleri;
  if (host->ayar_.indirme_klasoru) ortam.indirme_klasorunu_sec(*host->ayar_.indirme_klasoru);
  auto sunucu = ekran::Sunucu::yeni(std::move(ortam), std::move(fabrika));
  // Kept only while the host runs, so that stopping it lets the server and its channels go.
  durdu = host->calisma_.ile([&](Host::Calisma& c) {
    if (!c.durdu) host->sunucu.ile([&](auto& s) { s = sunucu; });
    return c.durdu;
  });
  if (durdu) co_return;

  if (host->ayar_.kablo) kablo_gorevlerini_baslat(yurutucu, sunucu, durum_bildir, *host->ayar_.kablo, host->kablo_durdurma_);

  auto ag_uc = std::move(*uc);
  co_await ekran::baglanti_kabul(std::move(sunucu), std::move(ag_uc), false);
}

void Host::sunucuyu_adlandir(const std::string& ad) {
  sunucu.ile([&](auto& s) {
    if (s) s->ad_degistir(ad);
  });
}

}  // namespace app
