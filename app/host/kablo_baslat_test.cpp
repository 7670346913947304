// The host with its cable tasks started as the program starts them: the iPad listener reaches a
// stand-in usbmux service, an iPad pairs over the cable, the status follows the presence probe, and
// stopping the host ends every cable task.
#include "app/host/kablo_baslat.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "app/host/host.hpp"
#include "app/host/kablo_izle.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "ekran-usb/test/ipad_uygulamasi.hpp"
#include "ekran-usb/test/sahte_aksesuar.hpp"
#include "ekran-usb/test/sahte_usb.hpp"
#include "ekran-usb/test/sahte_usbmuxd.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/test/tablet.hpp"

using namespace app;
using app::test::bekle;
using J = nlohmann::json;
using namespace std::chrono_literals;
namespace mesaj = ekran::mesaj;

namespace {

class HostKabloGorevleri : public testing::Test {
 protected:
  void SetUp() override {
    ipad_kablo().ile([](ekran::IpadKablo& k) { k = {}; });
    ASSERT_TRUE(d.oturumlarla_baslat(fabrika, [&](HostAyari& a) {
      KabloAyari k;
      k.ipad.adres = hizmet.adres();
      k.ipad.sureler = {.dinleme_araligi = 50ms, .baglanti_araligi = 50ms, .yoklama = 10ms};
      k.ipad.gunluk = a.gunluk;
      k.izleme.aralik = 10ms;
      k.izleme.yokla = [y = yoklama] { return ekran::IpadKablo{y->load(), true}; };
      k.usb = usb;
      a.kablo = std::move(k);
    }));
  }

  test::HostDuzeni d;
  std::shared_ptr<ekran::test::SahteFabrika> fabrika = std::make_shared<ekran::test::SahteFabrika>();
  ekran::usb::test::SahteUsbmuxd hizmet{J{{"hizmet", {{"bicim", "xml"}}}}};
  ekran::usb::test::IpadUygulamasi uygulama;
  std::shared_ptr<std::atomic<bool>> yoklama = std::make_shared<std::atomic<bool>>(false);
  // The Android task's bus, with an accessory on it from the start.
  std::shared_ptr<ekran::usb::test::SahteVeriYolu> usb = ekran::usb::test::SahteVeriYolu::yap();
  std::shared_ptr<ekran::usb::test::SahteAygit> aksesuar = ekran::usb::test::aksesuar_tak(*usb, 1, 5);
};

}  // namespace

TEST_F(HostKabloGorevleri, IpadKablodanEslesirAdresBosGosterilir) {
  ASSERT_FALSE(hizmet.rapor_bekle("dinleme").is_null());
  hizmet.komut({{"cihaz", 3}, {"hedef", uygulama.port}});
  hizmet.komut({{"bildir", {{"MessageType", "Attached"}, {"DeviceID", 3}, {"Properties", {{"ConnectionType", "USB"}}}}}});
  auto tablet = uygulama.tablet_ucu(d.havuz.get_executor());
  auto b = d.calistir(tablet.uc_nokta()->baglan(ekran::kablo::KABLO_SUNUCU_ADRESI));
  ASSERT_TRUE(b) << b.error().mesaj;

  d.host->eslesme(true);
  ekran::test::TestTableti t(*b, ekran::kimlik_uret(), "Test iPad");
  ASSERT_TRUE(d.calistir(t.tanis()));
  auto kod = d.calistir(t.oku_tur<mesaj::EslesmeKodu>());
  ASSERT_TRUE(kod);
  ASSERT_TRUE(bekle([&] { return d.host->durum(false).onay.has_value(); }));
  EXPECT_EQ(d.host->durum(false).onay->adres, "");
  d.host->onay_yanit(true, kod->kod);
  auto karar = d.calistir(t.oku_tur<mesaj::Karar>());
  ASSERT_TRUE(karar && karar->kabul);
  ASSERT_TRUE(d.calistir(t.kare_al()));
  auto satirlar = d.gunluk_satirlari();
  EXPECT_NE(std::find(satirlar.begin(), satirlar.end(), "kablo: iPad (3) bağlandı"), satirlar.end());

  // Stopping the host ends the link and the tasks (the fixture then waits for the runtime).
  d.host->durdur();
  EXPECT_EQ(d.calistir(t.baglanti()->kapanis()).neden, "kablo bitti");
  EXPECT_FALSE(hizmet.rapor_bekle("dinleme_bitti").is_null());
}

TEST_F(HostKabloGorevleri, DurumIpadKablosuYoklamayiIzlerDegisimBasinaTekBildirim) {
  auto durum = [&] { return d.host->durum(false).ipad_kablo; };
  // The probe keeps answering the initial value: no notification for it.
  ASSERT_TRUE(bekle([&] { return durum() == (ekran::IpadKablo{false, true}); }));
  int once = *d.bildirim;
  yoklama->store(true);
  ASSERT_TRUE(bekle([&] { return durum().takili; }));
  std::this_thread::sleep_for(100ms);  // many probes later, one notification
  EXPECT_EQ(*d.bildirim, once + 1);
  yoklama->store(false);
  ASSERT_TRUE(bekle([&] { return !durum().takili; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(*d.bildirim, once + 2);
}

TEST_F(HostKabloGorevleri, AndroidGoreviAksesuariAcarHostDuruncaBiter) {
  auto satirlar = [&] { return d.gunluk_satirlari(); };
  ASSERT_TRUE(bekle([&] {
    auto v = satirlar();
    return std::find(v.begin(), v.end(), "kablo: Android bağlandı") != v.end();
  }));
  EXPECT_EQ(aksesuar->acilan(), 1);
  // The host's stop ends the task and its link: the device is released and closed.
  d.host->durdur();
  EXPECT_TRUE(bekle([&] { return aksesuar->kapanan() == 1 && aksesuar->birakilan_arayuz() == 1; }));
  auto n = usb->listelemeler();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(usb->listelemeler(), n);
}
