#include "ekran/el_sikisma.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "ekran/akis.hpp"
#include "ekran/cerceve.hpp"
#include "ekran/hiz.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/oturum.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ortak/engelleyen.hpp"
#include "ortak/utf8.hpp"
#include "ortak/zaman_siniri.hpp"

namespace ekran {

namespace {

using ortak::Sonuc;

// One frame of the control stream within the handshake's time limit. A read that times out goes on
// by itself until the connection closes, so it shares the stream.
tasima::awaitable<Sonuc<Mesaj>> sinirli_oku(std::shared_ptr<tasima::AlAkisi> al, std::chrono::nanoseconds sure) {
  auto is = [al] { return cerceve_oku(*al); };
  auto r = co_await ortak::sure_sinirli(std::move(is), sure);
  if (!r) co_return ortak::hata(ortak::ZAMAN_ASIMI_METNI);
  co_return std::move(*r);
}

// Gives the frame source and injector back on the pool: releasing them disables the virtual display.
tasima::awaitable<void> birak(KaynakCifti cift) {
  auto is = [c = std::move(cift)]() mutable { c = {}; };
  co_await ortak::engelleyende(std::move(is));
}

// C0 and C1 controls, and the characters that reorder the text around them (Bidi_Control).
bool adda_yasak(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x61c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The user's answer within `sure`: true accepts; false for a refusal, a withdrawn request or
// silence. The connection's end stops the wait at once with "bağlantı koptu", so a tablet that leaves
// takes its request with it.
tasima::awaitable<Sonuc<bool>> cevap_bekle(ortak::TekSeferlikAlici<bool> cevap, tasima::BaglantiPtr baglanti,
                                           std::chrono::nanoseconds sure) {
  auto isaret = std::make_shared<ortak::Isaret>();
  cevap.isaret_paylas(isaret);
  auto [kapanis_g, kapanis_a] = ortak::kanal<tasima::KapanisBilgisi>(1);
  kapanis_a.isaret_paylas(isaret);
  asio::co_spawn(co_await asio::this_coro::executor, kapanis_bekcisi(baglanti, std::move(kapanis_g)), asio::detached);
  const auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    auto c = co_await cevap.al(std::chrono::nanoseconds::zero());  // only looks
    if (c) co_return *c;
    if (c.error() == ortak::TekSeferlikHatasi::Dusuruldu) co_return false;
    if (auto k = kapanis_a.al_dene()) co_return ortak::hata("bağlantı koptu", k->neden);
    auto kalan = son - std::chrono::steady_clock::now();
    if (kalan <= std::chrono::nanoseconds::zero()) co_return false;
    co_await isaret->bekle(kalan);
  }
}

}  // namespace

bool TabletYeri::al() {
  if (tutuluyor_) return true;
  if (aktif_.fetch_add(1) >= ortam_.tablet_siniri()) {
    aktif_.fetch_sub(1);
    mesgul_ = true;
    return false;
  }
  tutuluyor_ = true;
  return true;
}

void TabletYeri::birak() {
  if (!tutuluyor_) return;
  aktif_.fetch_sub(1);
  tutuluyor_ = false;
}

std::string cihaz_adi_temizle(std::string_view ad) {
  const std::string metin = ortak::utf8_kayipli(ad);
  std::string temiz;
  for (std::size_t i = 0; i < metin.size();) {
    auto [c, boy] = ortak::utf8_kod_noktasi(metin, i);
    if (!adda_yasak(c)) temiz.append(metin, i, boy);
    i += boy;
  }
  return std::string(ortak::utf8_kes(temiz, CIHAZ_ADI_SINIRI));
}

tasima::awaitable<Sonuc<>> reddet(tasima::BaglantiPtr baglanti, tasima::GonderAkisi& gonder, std::string metin,
                                  std::chrono::nanoseconds bekleme) {
  const Mesaj karar = mesaj::Karar{false, std::move(metin), std::nullopt};
  if (auto r = co_await cerceve_yaz(gonder, karar); !r) co_return r;
  (void)co_await gonder.bitir();
  auto kapanis = [baglanti] { return baglanti->kapanis(); };
  co_await ortak::sure_sinirli(std::move(kapanis), bekleme);
  co_return Sonuc<>{};
}

namespace {

// Refuses with `metin` and ends the handshake with `neden`, or with the write error when the
// refusal could not be sent.
tasima::awaitable<Sonuc<>> reddedip_bitir(tasima::BaglantiPtr baglanti, tasima::GonderAkisi& gonder,
                                          std::string metin, std::chrono::nanoseconds bekleme, std::string neden) {
  if (auto r = co_await reddet(baglanti, gonder, std::move(metin), bekleme); !r) co_return r;
  co_return ortak::hata(std::move(neden));
}

// A device that is not known is paired: code, the user's approval, and the device added to the
// store. A known device passes at once. Either takes its place of the tablet limit first; a device
// that is not known while pairing is closed never counts.
tasima::awaitable<Sonuc<>> eslestir(const OturumOrtami& ortam, tasima::BaglantiPtr baglanti,
                                    tasima::GonderAkisi& gonder, const KanalBagi& bag,
                                    const std::string& tablet_adi, const AcikAnahtar& tablet_acik,
                                    const TabletBilgisi& bilgi, bool kablo, TabletYeri& yer) {
  const auto& sure = ortam.sureler;
  // From its place on, strangers cannot crowd the connection out; once accepted it gets its whole
  // receive window.
  auto yer_al = [&]() -> tasima::awaitable<Sonuc<>> {
    if (yer.al()) {
      baglanti->korunsun();
      co_return Sonuc<>{};
    }
    co_return co_await reddedip_bitir(baglanti, gonder, std::string(MESGUL_METNI), sure.reddet_kapanis,
                                      std::string(MESGUL_METNI));
  };
  bool taniniyor = ortam.taninanlar->ile([&](const TaninanDeposu& d) { return d.taniniyor_mu(tablet_acik); });
  if (taniniyor) {
    auto r = co_await yer_al();
    if (r) baglanti->kabul_edildi();
    co_return r;
  }
  if (!ortam.eslesme_acik->load())
    co_return co_await reddedip_bitir(
        baglanti, gonder,
        "bu bilgisayar şu an yeni cihaz kabul etmiyor: bilgisayarda Ravez Oduvavi'de \"Cihaz Ekle\"yi açın",
        sure.reddet_kapanis, "tanınmayan cihaz reddedildi (Cihaz Ekle kapalı)");
  if (auto r = co_await yer_al(); !r) co_return r;
  auto kod = eslesme_kodu(ortam.kimlik->acik(), tablet_acik, bag);
  const Mesaj kod_mesaji = mesaj::EslesmeKodu{kod, ESLESME_SURESI};
  if (auto r = co_await cerceve_yaz(gonder, kod_mesaji); !r) co_return r;

  auto [cevap_g, cevap_a] = ortak::tek_seferlik<bool>();
  OnayIstegi istek{
      .ad = tablet_adi,
      .kod = kod,
      .tur = bilgi.tur,
      .ekran = {bilgi.genislik, bilgi.yukseklik, bilgi.hz},
      .adres = baglanti->uzak_adres().address(),
      .kablo = kablo,
      .bekleme = sure.onay,
      .cevap = std::move(cevap_g),
  };
  bool soruldu = co_await ortam.onay_gonderici.gonder(std::move(istek));
  if (!soruldu) co_return ortak::hata("onay soracak arayüz yok");
  // Only true within the time accepts; false, a dropped request and silence refuse alike.
  auto cevap = co_await cevap_bekle(std::move(cevap_a), baglanti, sure.onay);
  if (!cevap) co_return std::unexpected(cevap.error());
  if (!*cevap)
    co_return co_await reddedip_bitir(baglanti, gonder, "bilgisayarda onaylanmadı", sure.reddet_kapanis,
                                      "onaylanmadı");
  auto eklendi = ortam.taninanlar->ile([&](TaninanDeposu& d) { return d.ekle(tablet_adi, tablet_acik); });
  if (!eklendi) co_return eklendi;
  // One approval admits one device.
  ortam.eslesme_acik->store(false);
  baglanti->kabul_edildi();
  co_return Sonuc<>{};
}

}  // namespace

tasima::awaitable<Sonuc<>> oturum_calistir(const OturumOrtami& ortam, PaylasilanFabrika& fabrika,
                                           tasima::BaglantiPtr baglanti, std::string ad,
                                           std::optional<AcikAnahtar>& acik_yuvasi, bool kablo,
                                           TabletYeri& yer) {
  const auto& sure = ortam.sureler;

  // The control stream is the first bidirectional stream the peer opens.
  auto kabul = [baglanti] { return baglanti->cift_yonlu_kabul(); };
  auto kontrol = co_await ortak::sure_sinirli(std::move(kabul), sure.kontrol_akisi);
  if (!kontrol) co_return ortak::hata(ortak::ZAMAN_ASIMI_METNI);
  if (!*kontrol) co_return std::unexpected((*kontrol).error());
  std::unique_ptr<tasima::GonderAkisi> gonder = std::move((*kontrol)->gonder);
  std::shared_ptr<tasima::AlAkisi> al = std::move((*kontrol)->al);

  const KanalBagi bag = baglanti->kanal_bagi();

  // Hellos: the peer's first, then ours, then the version.
  auto m = co_await sinirli_oku(al, sure.kontrol_akisi);
  if (!m) co_return std::unexpected(m.error());
  auto* merhaba = std::get_if<mesaj::Merhaba>(&*m);
  if (!merhaba) co_return ortak::hata("ilk mesaj Merhaba değil");
  const std::string tablet_adi = cihaz_adi_temizle(merhaba->ad);
  const AcikAnahtar tablet_acik = merhaba->acik;
  const auto surum = merhaba->surum;

  const Mesaj bizim_merhaba = mesaj::Merhaba{ad, ortam.kimlik->acik(), PROTOKOL_SURUMU};
  if (auto r = co_await cerceve_yaz(*gonder, bizim_merhaba); !r) co_return r;
  if (surum != PROTOKOL_SURUMU) {
    auto yer = surum < PROTOKOL_SURUMU ? "tabletteki" : "bilgisayardaki";
    co_return co_await reddedip_bitir(baglanti, *gonder,
                                      fmt::format("sürüm uyuşmuyor: {} Ravez Oduvavi'i güncelleyin", yer),
                                      sure.reddet_kapanis, fmt::format("sürüm uyuşmuyor ({})", surum));
  }

  // Signatures: ours goes first; the peer's must be over this connection's binding.
  const Mesaj bizim_imza = mesaj::Imza{imzala(*ortam.kimlik, ROL_HOST, bag)};
  if (auto r = co_await cerceve_yaz(*gonder, bizim_imza); !r) co_return r;
  m = co_await sinirli_oku(al, sure.kontrol_akisi);
  if (!m) co_return std::unexpected(m.error());
  auto* imza = std::get_if<mesaj::Imza>(&*m);
  if (!imza) co_return ortak::hata("imza bekleniyordu");
  if (!imza_dogrula(tablet_acik, ROL_TABLET, bag, imza->imza)) co_return ortak::hata("tabletin imzası geçersiz");

  // The peer's screen.
  m = co_await sinirli_oku(al, sure.kontrol_akisi);
  if (!m) co_return std::unexpected(m.error());
  auto* tb = std::get_if<mesaj::TabletBilgisi>(&*m);
  if (!tb) co_return ortak::hata("tablet bilgisi bekleniyordu");
  const TabletBilgisi bilgi = tb->bilgi;
  if (bilgi.kodekler.empty() || bilgi.genislik < EN_AZ_GENISLIK || bilgi.yukseklik < EN_AZ_YUKSEKLIK ||
      bilgi.genislik > EN_COK_KENAR || bilgi.yukseklik > EN_COK_KENAR)
    co_return ortak::hata("tablet bilgisi geçersiz");

  if (auto r = co_await eslestir(ortam, baglanti, *gonder, bag, tablet_adi, tablet_acik, bilgi, kablo, yer); !r)
    co_return r;

  // Stream parameters from the peer's screen, the device's settings and the host's limits.
  const CihazAyari ayar = ortam.taninanlar->ile([&](const TaninanDeposu& d) { return d.ayar_al(tablet_acik); });
  auto [akis_sayisi, butce] = akis_payi(ortam.en_cok_akis, ortam.piksel_butcesi, bilgi.akis_sayisi);
  auto istenen = kaliteyi_uygula(cihaz_ayarini_uygula(bilgi, ayar), ayar.kalite);
  const EkranAyari ekran = oturum_ayarini_uygula(akis_parametreleri(istenen, butce, akis_sayisi), ayar);
  const HizSinirlari sinirlar = hiz_sinirlari(ekran, ayar.kalite, ortam.en_cok_kbit);

  // The frame source, one session at a time, on the pool, once the sources of ended sessions are
  // gone (a tablet that comes back at once): two encoders never hold their pictures together, and a
  // virtual display is off before the next one comes up. Past the wait's bound it is built all the
  // same. The factory stays with the source: the source may point into it, and it is released after
  // the session, when the server holding the factory may be gone.
  Sonuc<KaynakCifti> cift = ortak::hata("kare kaynağı kurulamadı");
  std::shared_ptr<KaynakFabrikasi> yapan;
  try {
    auto kur = [&] {
      (void)ortam.kaynak_birakici->bekle(sure.kaynak_birakimi);
      return fabrika.ile([&](const std::shared_ptr<KaynakFabrikasi>& f) {
        yapan = f;
        return f->olustur(ekran, ayar, sinirlar.baslangic);
      });
    };
    cift = co_await ortak::engelleyende(kur);
  } catch (const std::exception& e) {
    co_return ortak::hata(e.what());
  }
  if (!cift)
    co_return co_await reddedip_bitir(baglanti, *gonder, fmt::format("sanal ekran kurulamadı: {}", cift.error().mesaj),
                                      sure.reddet_kapanis, cift.error().mesaj);

  // The decision.
  const Mesaj kabul_karari = mesaj::Karar{true, std::nullopt, ekran};
  if (auto r = co_await cerceve_yaz(*gonder, kabul_karari); !r) {
    co_await birak(std::move(*cift));
    co_return r;
  }

  // The last use is a record only; its failure does not stop the session.
  ortam.taninanlar->ile([&](TaninanDeposu& d) {
    (void)d.son_durumu_yaz(tablet_acik, bilgi.tur, SonKip{ekran.genislik, ekran.yukseklik, ekran.hz},
                           Panel{bilgi.genislik, bilgi.yukseklik, bilgi.hz, bilgi.dpi});
  });

  // Live from now on: listed, reported, and the key known to the runner.
  ortam.baglantilar->ile([&](std::vector<BagliOturum>& v) { v.push_back({tablet_acik, baglanti}); });
  ortam.olay_gonderici.gonder_dene(olay::Baglandi{tablet_adi, tablet_acik, ekran});
  acik_yuvasi = tablet_acik;

  DonguBaslangici baslangic{
      .baglanti = std::move(baglanti),
      .gonder = std::move(gonder),
      .al = std::move(al),
      .acik = tablet_acik,
      .ekran = ekran,
      .ayar = ayar,
      .sinirlar = sinirlar,
      .cift = std::move(*cift),
      .kaynak_sahibi = std::move(yapan),
  };
  co_return co_await oturum_dongusu(ortam, std::move(baslangic));
}

}  // namespace ekran
