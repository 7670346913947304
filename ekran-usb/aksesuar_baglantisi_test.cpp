/*
 * Exercises the accessory link against the fake bus: endpoint choice, open failures, the
 * zero-length packet after a flush, partial writes, and the reader's handling of time-outs,
 * errors, removal and stop. Each test builds a bus, adds a device from a SahteAygitAyari, takes
 * the last device listed by a new context and opens it with aksesuar_akisi_ac. dengeli then checks
 * that every open and claim was matched by a close and a release.
 */
#include "ekran-usb/aksesuar_baglantisi.hpp"

#include <libusb-1.0/libusb.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ekran-usb/test/sahte_aksesuar.hpp"
#include "ekran-usb/usb_hatasi.hpp"
#include "ekran-usb/test/sahte_usb.hpp"

using namespace ekran::usb;
using namespace ekran::usb::test;
using namespace std::chrono_literals;
using Bayt = std::vector<std::uint8_t>;

namespace {

// Transfer-type values as found in bits 0-1 of an endpoint's attributes.
constexpr std::uint8_t TOPLU = 0x02, KESME = 0x03, ES_ZAMANLI = 0x01;

// Each endpoint is given as address, type and largest packet; all of them go into one alternate
// setting of class 0xFF, in the only interface.
SahteAygitAyari uc_noktalari(std::vector<UcNoktaTanimi> u) {
  auto a = aksesuar_aygiti(1, 9);
  a.yapilandirma = Yapilandirma{{Arayuz{{AltAyar{0xFF, std::move(u)}}}}};
  return a;
}

std::shared_ptr<UsbAygiti> listele(SahteVeriYolu& yol) { return (*yol.baglam_olustur())->aygitlar()->back(); }

// Every open closed and every claim released.
void dengeli(const SahteAygit& a) {
  EXPECT_EQ(a.kapanan(), a.acilan());
  EXPECT_EQ(a.birakilan_arayuz(), a.alinan_arayuz());
}

std::vector<std::size_t> boylar(const std::vector<Bayt>& aktarimlar) {
  std::vector<std::size_t> v;
  for (auto& a : aktarimlar) v.push_back(a.size());
  return v;
}

}  // namespace

TEST(AksesuarAkisi, IlkTopluGirisVeIlkTopluCikisSecilirDigerleriYokSayilir) {
  auto yol = SahteVeriYolu::yap();
  // Only 0x81 and 0x02 should be taken: 0x83 is interrupt, 0x85 and 0x04 come after a bulk
  // endpoint of the same direction, and 0x03 is isochronous.
  auto a = yol->ekle(uc_noktalari({{0x83, KESME, 16}, {0x81, TOPLU, 512}, {0x85, TOPLU, 512}, {0x02, TOPLU, 512},
                                   {0x04, TOPLU, 64}, {0x03, ES_ZAMANLI, 1024}}));
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis) << akis.error().mesaj;
  EXPECT_EQ(akis->okuyucu->giris(), 0x81);
  EXPECT_EQ(akis->yazici->cikis(), 0x02);
  EXPECT_EQ(akis->yazici->paket_boyu(), 512u);

  // The pipes that carry the bytes are those two.
  a->boru(0x81)->gonder({1, 2, 3});
  Bayt tampon(16);
  EXPECT_EQ(akis->okuyucu->oku(tampon), 3u);
  EXPECT_EQ(akis->yazici->yaz(Bayt{7, 8}), 2u);
  EXPECT_EQ(a->boru(0x02)->alinan(), (Bayt{7, 8}));
  // The second bulk OUT endpoint sees no transfer.
  EXPECT_TRUE(a->boru(0x04)->aktarimlar().empty());
  EXPECT_EQ(a->alinan_arayuz(), 1);
}

TEST(AksesuarAkisi, AygitIkisiDeBirakildigindaSerbestKalirVeKapanir) {
  auto yol = SahteVeriYolu::yap();
  auto a = aksesuar_tak(*yol, 1, 9);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  // The writer still shares the handle, so dropping only the reader neither releases the interface
  // nor closes the device.
  akis->okuyucu.reset();
  EXPECT_EQ(a->kapanan(), 0);
  EXPECT_EQ(a->birakilan_arayuz(), 0);
  akis->yazici.reset();
  EXPECT_EQ(a->acilan(), 1);
  dengeli(*a);
}

struct AcmaHatasi {
  const char* ad;
  SahteAygitAyari ayar;
  std::string mesaj;
};

class AksesuarAcmaHatasi : public ::testing::TestWithParam<AcmaHatasi> {};

// Each case fails at a different step, from opening through the endpoint search; a failure after
// the claim must still release it before the close.
TEST_P(AksesuarAcmaHatasi, MetniVerirArayuzBirakilirAygitKapanir) {
  auto yol = SahteVeriYolu::yap();
  auto a = yol->ekle(GetParam().ayar);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_FALSE(akis);
  EXPECT_EQ(akis.error().mesaj, GetParam().mesaj);
  dengeli(*a);
}

namespace {

SahteAygitAyari ile(SahteAygitAyari a, auto f) {
  f(a);
  return a;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Tablo, AksesuarAcmaHatasi,
    ::testing::Values(
        AcmaHatasi{"AcilamazErisimYok",
                   ile(aksesuar_aygiti(1, 9), [](auto& a) { a.acma_hatasi = LIBUSB_ERROR_ACCESS; }),
                   "Access denied (insufficient permissions)"},
        AcmaHatasi{"ArayuzMesgul", ile(aksesuar_aygiti(1, 9), [](auto& a) { a.alma_hatasi = LIBUSB_ERROR_BUSY; }),
                   "Resource busy"},
        AcmaHatasi{"YapilandirmaOkunamaz",
                   ile(aksesuar_aygiti(1, 9), [](auto& a) { a.yapilandirma = std::unexpected(LIBUSB_ERROR_IO); }),
                   "Input/Output Error"},
        AcmaHatasi{"ArayuzYok", ile(aksesuar_aygiti(1, 9), [](auto& a) { a.yapilandirma = Yapilandirma{}; }),
                   "arayüz yok"},
        AcmaHatasi{"AltAyarYok",
                   ile(aksesuar_aygiti(1, 9), [](auto& a) { a.yapilandirma = Yapilandirma{{Arayuz{}}}; }),
                   "arayüz yok"},
        AcmaHatasi{"UcNoktaYok", uc_noktalari({}), "giriş uç noktası yok"},
        AcmaHatasi{"YalnizTopluCikis", uc_noktalari({{0x02, TOPLU, 512}}), "giriş uç noktası yok"},
        AcmaHatasi{"GirisYalnizKesme", uc_noktalari({{0x81, KESME, 16}, {0x02, TOPLU, 512}}), "giriş uç noktası yok"},
        AcmaHatasi{"YalnizTopluGiris", uc_noktalari({{0x81, TOPLU, 512}}), "çıkış uç noktası yok"},
        AcmaHatasi{"CikisYalnizEsZamanli", uc_noktalari({{0x81, TOPLU, 512}, {0x01, ES_ZAMANLI, 512}}),
                   "çıkış uç noktası yok"}),
    [](const auto& i) { return std::string(i.param.ad); });

// Only the first alternate setting of the first interface is searched, so the IN endpoints in
// interface 1 and in a second setting (0x81, 0x83) do not count.
TEST(AksesuarAkisi, IkinciArayuzunUcNoktalariKullanilmaz) {
  auto yol = SahteVeriYolu::yap();
  auto ayar = uc_noktalari({{0x02, TOPLU, 512}});
  ayar.yapilandirma->arayuzler.push_back(Arayuz{{AltAyar{0xFF, {{0x81, TOPLU, 512}, {0x01, TOPLU, 512}}}}});
  ayar.yapilandirma->arayuzler[0].alt_ayarlar.push_back(AltAyar{0xFF, {{0x83, TOPLU, 512}}});
  auto a = yol->ekle(ayar);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_FALSE(akis);
  EXPECT_EQ(akis.error().mesaj, "giriş uç noktası yok");
  dengeli(*a);
}

// --- Flush and the zero-length packet ---------------------------------------------------------------

struct SifirPaket {
  const char* ad;
  std::uint16_t en_buyuk_paket;
  std::vector<std::vector<std::size_t>> partiler;  // each batch: its writes, then one flush
  std::vector<std::size_t> aktarimlar;             // the OUT transfers' sizes, 0 a zero-length packet
};

class AksesuarBosaltma : public ::testing::TestWithParam<SifirPaket> {};

TEST_P(AksesuarBosaltma, YalnizSonYazmaPaketSinirindaBittiyseSifirUzunluklu) {
  const auto& p = GetParam();
  auto yol = SahteVeriYolu::yap();
  auto a = yol->ekle(uc_noktalari({{0x81, TOPLU, 512}, {0x02, TOPLU, p.en_buyuk_paket}}));
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  // Each batch is its writes followed by one flush; the flush sends a zero-length packet only when
  // the batch's last write was a nonzero multiple of the packet size.
  for (auto& parti : p.partiler) {
    for (auto n : parti) ASSERT_EQ(akis->yazici->yaz(Bayt(n, 0x55)), n);
    ASSERT_TRUE(akis->yazici->bosalt());
  }
  EXPECT_EQ(boylar(a->boru(0x02)->aktarimlar()), p.aktarimlar);
  // Every OUT transfer, zero-length ones included, uses the 5000 ms write time-out.
  for (auto s : a->boru(0x02)->sureler()) EXPECT_EQ(s, 5000u);
}

// In KesirliSonraSinirda the 512 written last decides, so a 0 follows; SinirdaSonraKesirli ends on
// 100, so none does. With a packet size of 0, taken as 1, every nonzero write is a multiple and is
// followed by a 0, while the empty third batch finds the count already reset.
INSTANTIATE_TEST_SUITE_P(
    Tablo, AksesuarBosaltma,
    ::testing::Values(SifirPaket{"Tam1024", 512, {{1024}}, {1024, 0}},
                      SifirPaket{"Kesirli1000", 512, {{1000}}, {1000}},
                      SifirPaket{"SinirdaSonraKesirli", 512, {{512, 100}}, {512, 100}},
                      SifirPaket{"KesirliSonraSinirda", 512, {{100, 512}}, {100, 512, 0}},
                      SifirPaket{"BosaltmaArdindanBosaltma", 512, {{512}, {}}, {512, 0}},
                      SifirPaket{"HicYazmadan", 512, {{}}, {}},
                      SifirPaket{"PaketBoyu0HerYazmadanSonra", 0, {{3}, {1}, {}}, {3, 0, 1, 0}}),
    [](const auto& i) { return std::string(i.param.ad); });

TEST(AksesuarYazici, KismiYazmaSayilirHicAlinmayanHatadirSonYazilanDegismez) {
  auto yol = SahteVeriYolu::yap();
  auto a = yol->ekle(uc_noktalari({{0x81, TOPLU, 512}, {0x02, TOPLU, 100}}));
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  auto boru = a->boru(0x02);
  auto& y = *akis->yazici;

  // The next OUT transfer ends by time-out after 200 of the 300 bytes, and yaz reports those 200.
  boru->yazma_sonucu(LIBUSB_ERROR_TIMEOUT, 200);
  EXPECT_EQ(y.yaz(Bayt(300, 1)), 200u);  // the caller writes the rest
  boru->yazma_sonucu(LIBUSB_ERROR_INTERRUPTED, 50);
  EXPECT_EQ(y.yaz(Bayt(100, 1)), 50u);
  // A write that took nothing within its time is a failure and leaves the last count (50) as it was.
  boru->yazma_sonucu(LIBUSB_ERROR_TIMEOUT, 0);
  auto r = y.yaz(Bayt(100, 1));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Operation timed out");
  // son_yazilan_ is still 50 here, not a multiple of 100, so this flush sends nothing.
  ASSERT_TRUE(y.bosalt());
  // The failed write adds nothing to the list.
  EXPECT_EQ(boylar(boru->aktarimlar()), (std::vector<std::size_t>{200, 50}));

  // 200 is a multiple of 100, so a zero-length packet is now owed.
  EXPECT_EQ(y.yaz(Bayt(200, 1)), 200u);
  boru->yazma_sonucu(LIBUSB_ERROR_PIPE, 0);
  r = y.yaz(Bayt(10, 1));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Pipe error");
  // The zero-length packet for the 200 bytes is still owed; its failure keeps it owed.
  boru->yazma_sonucu(LIBUSB_ERROR_TIMEOUT, 0);
  auto b = y.bosalt();
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "Operation timed out");
  // The retry finds son_yazilan_ still at 200, and this time the packet goes out.
  ASSERT_TRUE(y.bosalt());
  EXPECT_EQ(boylar(boru->aktarimlar()), (std::vector<std::size_t>{200, 50, 200, 0}));
}

// --- Reading -----------------------------------------------------------------------------------------

TEST(AksesuarOkuyucu, SessizlikVeSifirUzunlukluPaketAtlanirVeriGelinceDoner) {
  auto yol = SahteVeriYolu::yap();
  auto a = aksesuar_tak(*yol, 1, 9);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  auto boru = a->boru(AKSESUAR_GIRIS);
  // Twelve transfers of 1000 ms in all: ten time-outs, the zero-length packet and the one carrying
  // data; oku returns only with the last of them.
  for (int i = 0; i < 10; ++i) boru->sonuclan(LIBUSB_ERROR_TIMEOUT);  // ten silent seconds
  boru->sonuclan(LIBUSB_SUCCESS);                                      // a zero-length packet
  boru->gonder({4, 5, 6});
  Bayt tampon(16384);
  EXPECT_EQ(akis->okuyucu->oku(tampon), 3u);
  EXPECT_EQ(Bayt(tampon.begin(), tampon.begin() + 3), (Bayt{4, 5, 6}));
  EXPECT_EQ(boru->sureler(), std::vector<unsigned>(12, 1000));
}

struct OkumaSonucu {
  const char* ad;
  UsbKodu kod;
  Bayt bayt;
  std::optional<std::size_t> okunan;  // none: an error with the code's text
};

class AksesuarOkumaSonucu : public ::testing::TestWithParam<OkumaSonucu> {};

TEST_P(AksesuarOkumaSonucu, TabloGibi) {
  const auto& p = GetParam();
  auto yol = SahteVeriYolu::yap();
  auto a = aksesuar_tak(*yol, 1, 9);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  // Only the next IN transfer is scripted, and it ends with the case's code and bytes.
  a->boru(AKSESUAR_GIRIS)->sonuclan(p.kod, p.bayt);
  Bayt tampon(64);
  auto r = akis->okuyucu->oku(tampon);
  if (p.okunan) {
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, *p.okunan);
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), usb_hata_metni(p.kod));
    // Not the interrupted system call that readers of a stream repeat.
    EXPECT_NE(r.error(), std::errc::interrupted);
  }
}

// Bytes are kept only with a time-out or an interruption. An interruption without bytes, an
// overflow, a pipe error even with one byte, and a missing device all fail with libusb's text.
INSTANTIATE_TEST_SUITE_P(
    Tablo, AksesuarOkumaSonucu,
    ::testing::Values(OkumaSonucu{"ZamanAsimiBaytlarla", LIBUSB_ERROR_TIMEOUT, {1, 2, 3}, 3},
                      OkumaSonucu{"KesintiBaytlarla", LIBUSB_ERROR_INTERRUPTED, {1, 2}, 2},
                      OkumaSonucu{"KesintiBaytsiz", LIBUSB_ERROR_INTERRUPTED, {}, std::nullopt},
                      OkumaSonucu{"Tasma", LIBUSB_ERROR_OVERFLOW, {}, std::nullopt},
                      OkumaSonucu{"BoruHatasiBaytlarla", LIBUSB_ERROR_PIPE, {1}, std::nullopt},
                      OkumaSonucu{"AygitYok", LIBUSB_ERROR_NO_DEVICE, {}, std::nullopt}),
    [](const auto& i) { return std::string(i.param.ad); });

TEST(AksesuarOkuyucu, CekilenAygitOkumayiHatayiBitirir) {
  auto yol = SahteVeriYolu::yap();
  auto a = aksesuar_tak(*yol, 1, 9);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  auto okuma = std::async(std::launch::async, [&] {
    Bayt tampon(64);
    return akis->okuyucu->oku(tampon);
  });
  while (a->boru(AKSESUAR_GIRIS)->sureler().size() < 3) std::this_thread::sleep_for(1ms);
  yol->cikar(a);
  auto r = okuma.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "No such device (it may have been disconnected)");
}

TEST(AksesuarOkuyucu, DurdurulunaSonrakiBosAktarimdaAkisBiter) {
  auto yol = SahteVeriYolu::yap();
  auto a = aksesuar_tak(*yol, 1, 9);
  auto akis = aksesuar_akisi_ac(*listele(*yol));
  ASSERT_TRUE(akis);
  auto durdur = akis->okuyucu->durdurucu();
  auto okuma = std::async(std::launch::async, [&] {
    Bayt tampon(64);
    return akis->okuyucu->oku(tampon);
  });
  while (a->boru(AKSESUAR_GIRIS)->sureler().size() < 3) std::this_thread::sleep_for(1ms);
  // The flag is read before the next transfer, so oku returns 0 once the transfer under way ends
  // empty.
  durdur();
  EXPECT_EQ(okuma.get(), 0u);
  // Later calls end at once, without a transfer; the device stays on the bus.
  auto n = a->boru(AKSESUAR_GIRIS)->sureler().size();
  Bayt tampon(64);
  EXPECT_EQ(akis->okuyucu->oku(tampon), 0u);
  EXPECT_EQ(a->boru(AKSESUAR_GIRIS)->sureler().size(), n);
  // Dropping both halves releases the interface and closes the device.
  akis = {};
  dengeli(*a);
}
