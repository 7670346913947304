// The fake bus keeps the promises that the USB cable tests rely on.
#include "ekran-usb/test/sahte_usb.hpp"

#include <libusb-1.0/libusb.h>

#include <thread>

#include <gtest/gtest.h>

using namespace ekran::usb;
using namespace ekran::usb::test;
using namespace std::chrono_literals;
using Bayt = std::vector<std::uint8_t>;

namespace {

// Adds a device with default descriptors, lists it in a new context and opens the last listed
// device. The context and the list are temporaries dropped on return, so the returned device and
// handle keep them alive. The context, the listing and the open must all succeed, because their
// results are dereferenced.
std::pair<std::shared_ptr<SahteAygit>, std::unique_ptr<UsbTutamaci>> acik_aygit(SahteVeriYolu& yol) {
  auto a = yol.ekle({});
  auto l = (*yol.baglam_olustur())->aygitlar();
  return {a, std::move(*l->back()->ac())};
}

}  // namespace

TEST(SahteUsbBoru, GirisAktarimlariBetikSirasiyla) {
  auto yol = SahteVeriYolu::yap();
  auto [a, t] = acik_aygit(*yol);
  auto giris = a->boru(0x81);
  giris->gonder(Bayt(10, 7));
  giris->sonuclan(LIBUSB_ERROR_TIMEOUT, {1, 2, 3});  // partial
  giris->sonuclan(LIBUSB_SUCCESS);                    // zero-length packet
  giris->sonuclan(LIBUSB_ERROR_IO);
  giris->gonder({9});
  Bayt tampon(4);
  std::vector<std::pair<UsbKodu, std::size_t>> sonuclar;
  // Seven reads with a 4-byte buffer. The 10 queued bytes come out as 4, 4 and 2. Next come the
  // three scripted outcomes once each, in order, the time-out still carrying 3 bytes. The last
  // read gets the single byte 9.
  for (int i = 0; i < 7; ++i) {
    auto r = t->toplu_aktarim(0x81, tampon, 1000);
    sonuclar.emplace_back(r.kod, r.aktarilan);
  }
  EXPECT_EQ(sonuclar, (std::vector<std::pair<UsbKodu, std::size_t>>{
                          {0, 4}, {0, 4}, {0, 2}, {LIBUSB_ERROR_TIMEOUT, 3}, {0, 0}, {LIBUSB_ERROR_IO, 0}, {0, 1}}));
  EXPECT_EQ(tampon[0], 9);
  // Nothing is queued, so the test expects the 5 ms limit to end the read as a time-out, although
  // its own time-out is 1000 ms.
  giris->bekleme_siniri(5ms);
  EXPECT_EQ(t->toplu_aktarim(0x81, tampon, 1000).kod, LIBUSB_ERROR_TIMEOUT);
}

TEST(SahteUsbBoru, CikisAktarimlariKaydedilirVeBetikKismiYazdirir) {
  auto yol = SahteVeriYolu::yap();
  auto [a, t] = acik_aygit(*yol);
  auto cikis = a->boru(0x02);
  cikis->yazma_sonucu(LIBUSB_ERROR_TIMEOUT, 2);
  cikis->yazma_sonucu(LIBUSB_ERROR_TIMEOUT, 0);
  Bayt veri{1, 2, 3};
  // Each scripted outcome serves one write: the first moves 2 of 3 bytes, the second none, and the
  // unscripted third succeeds.
  EXPECT_EQ(t->toplu_aktarim(0x02, veri, 5000).aktarilan, 2u);
  EXPECT_EQ(t->toplu_aktarim(0x02, veri, 5000).kod, LIBUSB_ERROR_TIMEOUT);
  EXPECT_EQ(t->toplu_aktarim(0x02, veri, 5000).kod, 0);
  EXPECT_EQ(t->toplu_aktarim(0x02, {}, 5000).kod, 0);
  // Each entry holds the bytes a write moved; the time-out that moved nothing left no entry, while
  // the empty successful write did.
  EXPECT_EQ(cikis->aktarimlar(), (std::vector<Bayt>{{1, 2}, {1, 2, 3}, {}}));
  // oku joins the recorded writes into one stream of 2 + 3 bytes.
  EXPECT_EQ(cikis->oku(100, 0ms), (Bayt{1, 2, 1, 2, 3}));
}

TEST(SahteUsbAygit, CekilenAygitBekleyenAktarimiUyandirirVeListedenCikar) {
  auto yol = SahteVeriYolu::yap();
  auto [a, t] = acik_aygit(*yol);
  // The device is removed 20 ms in, while the main thread is blocked in a 60-second read, and the
  // test expects that read to end with NO_DEVICE rather than a time-out.
  std::thread cek([&] {
    std::this_thread::sleep_for(20ms);
    yol->cikar(a);
  });
  Bayt tampon(16);
  EXPECT_EQ(t->toplu_aktarim(0x81, tampon, 60'000).kod, LIBUSB_ERROR_NO_DEVICE);
  cek.join();
  EXPECT_TRUE((*yol->baglam_olustur())->aygitlar()->empty());
  EXPECT_EQ(t->arayuzu_al(0), LIBUSB_ERROR_NO_DEVICE);
  // Dropping the handle closes the device, counted as one open and one close.
  t.reset();
  EXPECT_EQ(a->acilan(), 1);
  EXPECT_EQ(a->kapanan(), 1);
}

TEST(SahteUsbVeriYolu, BetikliHatalarBirerKezVeBaglamSonNesneyleGider) {
  auto yol = SahteVeriYolu::yap();
  yol->ekle({});
  yol->baglam_hatasi(LIBUSB_ERROR_NO_MEM);
  yol->usbdk_hatasi(LIBUSB_ERROR_NOT_FOUND);
  yol->liste_hatasi(LIBUSB_ERROR_IO);
  // Each scripted failure hits only the next matching call; the call after it succeeds.
  EXPECT_EQ(yol->baglam_olustur().error(), LIBUSB_ERROR_NO_MEM);
  auto b = *yol->baglam_olustur();
  EXPECT_EQ(b->usbdk_sec(), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(b->usbdk_sec(), 0);
  EXPECT_EQ(b->aygitlar().error(), LIBUSB_ERROR_IO);
  auto l = *b->aygitlar();
  ASSERT_EQ(l.size(), 1u);
  b.reset();
  EXPECT_EQ(yol->canli_baglam(), 1);  // the listed device holds it
  // Clearing the list drops the last device reference, and the context goes with it.
  l.clear();
  EXPECT_EQ(yol->canli_baglam(), 0);
  EXPECT_EQ(yol->canli_aygit(), 0);
}
