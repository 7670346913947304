// The Android cable task on the fake bus, with short scan pauses, and sessions of the session core's
// test tablet over the fake bulk pipes.
#include "ekran-usb/android_kablosu.hpp"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include "ekran-usb/test/sahte_aksesuar.hpp"
#include "ekran-usb/test/sahte_usb.hpp"
#include "ekran/kablo/kablo_soketi.hpp"
#include "ekran/kablo/test/kablo_cifti.hpp"
#include "ekran/kablo/test/sayan_uc_nokta.hpp"
#include "ekran/test/oturum_duzeni.hpp"

using namespace ekran;
using namespace ekran::usb;
using namespace ekran::usb::test;
using namespace std::chrono_literals;
using ekran::test::OturumDuzeni;
using ekran::test::TestTableti;
using tasima::awaitable;

namespace {

// The exact lines the task prints after a successful switch and after opening an accessory.
constexpr const char* GECIRILIYOR = "kablo: Android aksesuar moduna geçiriliyor";
constexpr const char* BAGLANDI = "kablo: Android bağlandı";

// Polls `kosul` for at most 10 s.
bool bekle(const std::function<bool()>& kosul) {
  // Checks every millisecond until the deadline.
  for (auto son = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < son;) {
    if (kosul()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // One last check, so a condition that becomes true right at the deadline still counts.
  return kosul();
}

// Collects the task's lines under a lock, because the task runs on another thread than the test
// body.
class Satirlar {
 public:
  void ekle(std::string_view s) {
    std::lock_guard k(kilit_);
    satirlar_.emplace_back(s);
  }
  std::vector<std::string> kopya() const {
    std::lock_guard k(kilit_);
    return satirlar_;
  }
  std::size_t say(std::string_view s) const {
    auto v = kopya();
    // Counts only whole-line matches.
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
  }

 private:
  mutable std::mutex kilit_;
  std::vector<std::string> satirlar_;
};

// Every open closed and every claim released.
bool dengeli(const SahteAygit& a) {
  // An accessory that was claimed and then closed satisfies this again only after both its close
  // and its release.
  return a.kapanan() == a.acilan() && a.birakilan_arayuz() == a.alinan_arayuz();
}

}  // namespace

// The task on a session server of its own, over a fake bus; it is asked to stop at the end of the test.
class AndroidKablosu : public ::testing::Test {
 protected:
  ~AndroidKablosu() override {
    // Stops a task that is still running, so it does not outlive the fixture's server and fake
    // bus.
    if (basladi_) durdur();
  }

  void baslat() {
    basladi_ = true;
    durdurma_ = ortak::Durdurma::yeni();
    // The 5 ms pause keeps the scans quick; the line sink holds its own copy of the shared
    // pointer, so it outlives a replaced satirlar.
    AndroidKablosuAyari ayar{yol, 5ms, [s = satirlar](std::string_view x) { s->ekle(x); }, durdurma_};
    // The completion handler only flags the end, and ignores any exception.
    asio::co_spawn(d.calisma.yurutucu(), android_kablo_gorevi(d.sunucu, std::move(ayar)),
                   [b = bitti_](std::exception_ptr) { b->store(true); });
  }
  void durdur() {
    durdurma_->durdur();
    // The task ends between scans, so waiting for the end flag confirms that the stop was seen.
    EXPECT_TRUE(bekle([&] { return bitti(); }));
    basladi_ = false;
  }
  bool bitti() const { return bitti_->load(); }
  // After the task ended by itself: ready for another start.
  void bitmis_say() {
    basladi_ = false;
    // Clears the end flag so a later baslat waits for a fresh end.
    bitti_->store(false);
  }

  // Waits until the task has listed the bus `n` more times.
  bool taramalar(int n) {
    // The target is relative to the listings so far, so n whole scans must begin after the call.
    auto hedef = yol->listelemeler() + n;
    return bekle([&] { return yol->listelemeler() >= hedef; });
  }
  bool satir_bekle(std::string_view s, std::size_t kac = 1) {
    return bekle([&] { return satirlar->say(s) >= kac; });
  }

  // A known tablet's session over the accessory's pipes, from the handshake to its own leave.
  void oturum(SahteAygit& aksesuar, const Kimlik& tk) {
    // The tablet side runs over the app-side stream of the accessory's fake bulk pipes.
    auto tablet = kablo::test::kablo_tableti_kur(d.calisma.yurutucu(), uygulama_akisi(aksesuar));
    ASSERT_TRUE(tablet) << tablet.error().mesaj;
    d.calistir([&]() -> awaitable<void> {
      auto b = co_await tablet->uc_nokta()->baglan(kablo::KABLO_SUNUCU_ADRESI);
      EXPECT_TRUE(b);
      if (!b) co_return;
      TestTableti t(std::move(*b), tk);
      auto merhaba = co_await t.tanis();
      EXPECT_TRUE(merhaba) << merhaba.error().mesaj;
      // The server must accept a tablet that d.tani made known.
      auto karar = co_await t.oku_tur<mesaj::Karar>();
      EXPECT_TRUE(karar && karar->kabul);
      auto baglandi = co_await d.olay_bekle<olay::Baglandi>();
      // The connected event must name this tablet's public key.
      EXPECT_EQ(baglandi.acik, tk.acik());
      // Video comes over the cable.
      for (int i = 0; i < 3; ++i) {
        auto kare = co_await t.kare_al();
        EXPECT_TRUE(kare) << kare.error().mesaj;
        if (!kare) break;
        // Each frame is acknowledged by its sequence number, as a tablet would.
        const Mesaj alindi = mesaj::KareAlindi{kare->baslik.sira};
        co_await t.gonder(alindi);
      }
      co_await t.ayril();
      auto v = co_await d.koptuya_kadar();
      // Leaving on the tablet's side ends the session with reason "bitti".
      EXPECT_EQ(std::get<olay::Koptu>(v.back()).neden, "bitti");
    }());
  }

  OturumDuzeni d;
  std::shared_ptr<SahteVeriYolu> yol = SahteVeriYolu::yap();
  std::shared_ptr<Satirlar> satirlar = std::make_shared<Satirlar>();

 private:
  ortak::DurdurmaPtr durdurma_;
  std::shared_ptr<std::atomic<bool>> bitti_ = std::make_shared<std::atomic<bool>>(false);
  bool basladi_ = false;
};

TEST_F(AndroidKablosu, UsbDkYoksaTekSatirVeTaramaYok) {
  struct Durum {
    const char* ad;
    void (SahteVeriYolu::*hata)(UsbKodu);
    UsbKodu kod;
    std::string satir;
  };
  // Both a failed UsbDk selection and a failed context creation give the same single line, with
  // the libusb text of the code.
  const std::vector<Durum> tablo{
      {"UsbDkYok", &SahteVeriYolu::usbdk_hatasi, LIBUSB_ERROR_NOT_FOUND,
       "Android kablosu izlenemiyor: UsbDk kurulu değil (Entity not found): Android kablosu için "
       "`dovuv-avuzora-vuve usb-kur`"},
      {"BaglamYok", &SahteVeriYolu::baglam_hatasi, LIBUSB_ERROR_NO_MEM,
       "Android kablosu izlenemiyor: UsbDk kurulu değil (Insufficient memory): Android kablosu için "
       "`dovuv-avuzora-vuve usb-kur`"},
  };
  for (const auto& t : tablo) {
    SCOPED_TRACE(t.ad);
    yol = SahteVeriYolu::yap();
    satirlar = std::make_shared<Satirlar>();
    auto telefon = gecen_telefon_tak(*yol, 1, 2, 3);
    ((*yol).*(t.hata))(t.kod);
    baslat();
    ASSERT_TRUE(bekle([&] { return bitti(); }));
    bitmis_say();
    EXPECT_EQ(satirlar->kopya(), std::vector<std::string>{t.satir});
    // No listing, no live context and no transfer to the phone: the task ends before its first
    // scan.
    EXPECT_EQ(yol->listelemeler(), 0);
    EXPECT_EQ(yol->canli_baglam(), 0);
    EXPECT_TRUE(telefon->kontrol_gunlugu().empty());
  }
}

TEST_F(AndroidKablosu, TelefonGecirilirAksesuarOlarakAcilirTabletleTamOturumSonraKabloCekilir) {
  auto tk = kimlik_uret();
  d.tani(tk);
  std::promise<std::shared_ptr<SahteAygit>> geldi;
  auto telefon = gecen_telefon_tak(*yol, 1, 4, 5, [&](auto a) { geldi.set_value(a); });
  baslat();
  ASSERT_TRUE(satir_bekle(BAGLANDI));
  // The phone was switched in one scan and its accessory form opened in a later one, and nothing
  // else was printed.
  EXPECT_EQ(satirlar->kopya(), (std::vector<std::string>{GECIRILIYOR, BAGLANDI}));
  EXPECT_EQ(telefon->kontrol_gunlugu().size(), 7u);
  // The switch opens and closes the phone itself.
  EXPECT_TRUE(dengeli(*telefon));
  auto aksesuar = geldi.get_future().get();
  EXPECT_EQ(aksesuar->acilan(), 1);
  // The link holds the accessory open with one claimed interface until the cable is pulled.
  EXPECT_EQ(aksesuar->alinan_arayuz(), 1);

  oturum(*aksesuar, tk);

  // Pulled: the link ends and the device is released and closed; nothing else is printed.
  yol->cikar(aksesuar);
  EXPECT_TRUE(bekle([&] { return dengeli(*aksesuar); }));
  // Three more scans with no further lines show that the pulled accessory is neither reported nor
  // reopened.
  ASSERT_TRUE(taramalar(3));
  EXPECT_EQ(satirlar->kopya(), (std::vector<std::string>{GECIRILIYOR, BAGLANDI}));
  EXPECT_EQ(aksesuar->acilan(), 1);
}

TEST_F(AndroidKablosu, CekilipYenidenTakilanAcilirSiradanKipteGelenYenidenGecirilir) {
  auto tk = kimlik_uret();
  d.tani(tk);
  auto ilk = aksesuar_tak(*yol, 2, 7);
  baslat();
  ASSERT_TRUE(satir_bekle(BAGLANDI));
  yol->cikar(ilk);
  ASSERT_TRUE(bekle([&] { return dengeli(*ilk); }));
  // Two scans make sure that one full scan ran after the removal, so the key has been pruned
  // before the replug.
  ASSERT_TRUE(taramalar(2));

  // Back under the same key: a new device to the task, opened and served again.
  auto ikinci = aksesuar_tak(*yol, 2, 7);
  ASSERT_TRUE(satir_bekle(BAGLANDI, 2));
  oturum(*ikinci, tk);

  // Back in its ordinary mode under that key: switched again.
  yol->cikar(ikinci);
  ASSERT_TRUE(bekle([&] { return dengeli(*ikinci); }));
  ASSERT_TRUE(taramalar(2));
  // The same key now shows a device in its ordinary mode; since the key was pruned, the device is
  // examined and switched again.
  auto telefon = gecen_telefon_tak(*yol, 2, 7, 8);
  ASSERT_TRUE(satir_bekle(BAGLANDI, 3));
  EXPECT_EQ(satirlar->kopya(), (std::vector<std::string>{BAGLANDI, BAGLANDI, GECIRILIYOR, BAGLANDI}));
}

TEST_F(AndroidKablosu, AkisiBitenBaglantiKapanirAygitTakiliykenYenidenAcilmaz) {
  auto aksesuar = aksesuar_tak(*yol, 1, 3);
  baslat();
  ASSERT_TRUE(satir_bekle(BAGLANDI));
  // The app's side fails while the device stays on the bus.
  aksesuar->boru(AKSESUAR_GIRIS)->sonuclan(LIBUSB_ERROR_IO);
  ASSERT_TRUE(bekle([&] { return dengeli(*aksesuar); }));
  // Five scans later the accessory is still opened only once, because its key stays seen during
  // this stay.
  ASSERT_TRUE(taramalar(5));
  EXPECT_EQ(aksesuar->acilan(), 1);
  EXPECT_EQ(satirlar->kopya(), std::vector<std::string>{BAGLANDI});
}

TEST_F(AndroidKablosu, SurumSifirFareVeBellekBirDahaDenenmez) {
  auto surum0 = yol->ekle(telefon_aygiti(1, 2));
  // Version 0 in the get-protocol reply makes the switch fail after one transfer.
  surum0->kontrol_yaniti({2, {0, 0}});
  auto fare = yol->ekle({.veri_yolu = 1,
                         .adres = 3,
                         .tanim = AygitTanimi{0x046D, 0xC077, 0},
                         .yapilandirma = Yapilandirma{{Arayuz{{AltAyar{0x03, {}}}}}}});
  auto bellek = yol->ekle({.veri_yolu = 1,
                           .adres = 4,
                           .tanim = AygitTanimi{0x0781, 0x5567, 0},
                           .yapilandirma = Yapilandirma{{Arayuz{{AltAyar{0x08, {}}}}}}});
  baslat();
  ASSERT_TRUE(taramalar(5));
  EXPECT_EQ(surum0->kontrol_gunlugu().size(), 1u);
  EXPECT_TRUE(dengeli(*surum0));
  EXPECT_EQ(fare->acilan(), 0);
  EXPECT_EQ(bellek->acilan(), 0);
  // A failed switch prints nothing, and the key stays seen, so the version-0 phone is not tried
  // again.
  EXPECT_TRUE(satirlar->kopya().empty());
}

TEST_F(AndroidKablosu, GirisUcNoktasiOlmayanAksesuarHerTaramadaYazilir) {
  auto ayar = aksesuar_aygiti(1, 6);
  // Leaves only endpoint 0x02, a bulk OUT endpoint, so the accessory has no IN endpoint.
  ayar.yapilandirma->arayuzler[0].alt_ayarlar[0].uc_noktalar = {{0x02, 0x02, 512}};
  auto a = yol->ekle(ayar);
  baslat();
  const std::string satir = "kablo: aksesuar açılamadı: giriş uç noktası yok";
  ASSERT_TRUE(satir_bekle(satir, 3));
  // Stopping first freezes the counts before they are compared.
  durdur();
  // One line per scan, and every attempt's device released and closed.
  EXPECT_EQ(satirlar->kopya(), std::vector<std::string>(static_cast<std::size_t>(yol->listelemeler()), satir));
  EXPECT_EQ(a->acilan(), yol->listelemeler());
  EXPECT_TRUE(dengeli(*a));
}

TEST_F(AndroidKablosu, IkiAksesuarIkiAyriBaglanti) {
  auto tk1 = kimlik_uret(), tk2 = kimlik_uret();
  d.tani(tk1, "Bir");
  d.tani(tk2, "İki");
  auto a1 = aksesuar_tak(*yol, 1, 5);
  // Two keys differ by bus alone, so two separate links are made.
  auto a2 = aksesuar_tak(*yol, 3, 5);  // same address on another bus
  baslat();
  ASSERT_TRUE(satir_bekle(BAGLANDI, 2));
  EXPECT_EQ(a1->acilan(), 1);
  EXPECT_EQ(a2->acilan(), 1);
  oturum(*a1, tk1);
  oturum(*a2, tk2);
  ASSERT_TRUE(taramalar(2));
  // Neither accessory is reopened while its link lives.
  EXPECT_EQ(satirlar->say(BAGLANDI), 2u);
}

TEST_F(AndroidKablosu, OkunamayanListeHerSeyiKapatirSonrakiTaramaYenidenBaslar) {
  auto aksesuar = aksesuar_tak(*yol, 1, 5);
  auto surum0 = yol->ekle(telefon_aygiti(1, 2));
  surum0->kontrol_yaniti({2, {0, 0}});
  // Two version-0 replies make each of the two switch attempts fail at the first transfer.
  surum0->kontrol_yaniti({2, {0, 0}});
  baslat();
  ASSERT_TRUE(satir_bekle(BAGLANDI));
  ASSERT_TRUE(taramalar(1));
  ASSERT_EQ(surum0->kontrol_gunlugu().size(), 1u);
  // The failed listing is handled like an empty bus: the live link is closed and both keys are
  // forgotten.
  yol->liste_hatasi(LIBUSB_ERROR_IO);
  // The link of the scan that saw an empty bus is closed, and both devices are new to the next.
  ASSERT_TRUE(satir_bekle(BAGLANDI, 2));
  // The accessory is opened a second time, by the scan after the empty one.
  EXPECT_EQ(aksesuar->acilan(), 2);
  EXPECT_TRUE(bekle([&] { return aksesuar->kapanan() == 1 && aksesuar->birakilan_arayuz() == 1; }));
  EXPECT_TRUE(bekle([&] { return surum0->kontrol_gunlugu().size() == 2; }));
  ASSERT_TRUE(taramalar(3));
  // After that second try the phone is seen again and is not retried.
  EXPECT_EQ(surum0->kontrol_gunlugu().size(), 2u);
  EXPECT_EQ(satirlar->kopya(), (std::vector<std::string>{BAGLANDI, BAGLANDI}));
}

TEST_F(AndroidKablosu, CokenIsGoreviSatiriylaBitirir) {
  auto telefon = yol->ekle(telefon_aygiti(1, 2));
  telefon->kontrol_yaniti({2, {2, 0}});
  telefon->kontrol_sonrasi([](const KontrolCagrisi& c) {
    // A throwing fake transfer on the second string makes the blocking job fail with an exception.
    if (c.istek == 52 && c.indeks == 1) throw std::runtime_error("sürücü çöktü");
  });
  baslat();
  ASSERT_TRUE(bekle([&] { return bitti(); }));
  bitmis_say();
  EXPECT_EQ(satirlar->kopya(),
            std::vector<std::string>{"Android kablosu izlenemiyor: engelleyen iş çöktü: sürücü çöktü"});
  auto n = yol->listelemeler();
  std::this_thread::sleep_for(30ms);
  // The task has ended, so no more listings happen.
  EXPECT_EQ(yol->listelemeler(), n);
  // The test expects the phone to be closed even though the switch job threw.
  EXPECT_TRUE(dengeli(*telefon));
}

// --- The two prunings ---------------------------------------------------------------------------------

TEST(AndroidKablosuAyiklama, GorulenlerYalnizBustakilerKalir) {
  Gorulenler g{{1, 2}, {1, 3}, {2, 2}};
  // Keys not present are removed, and a present key that was not in the set, {4, 4}, is not added.
  gorulenleri_ayikla(g, {{1, 3}, {2, 2}, {4, 4}});
  EXPECT_EQ(g, (Gorulenler{{1, 3}, {2, 2}}));
  // An empty bus forgets every key.
  gorulenleri_ayikla(g, {});
  EXPECT_TRUE(g.empty());
}

TEST(AndroidKablosuAyiklama, GidenVeAkisiBitenKabloCekildiIleKapanirDigerineDokunulmaz) {
  struct Hat {
    UsbAdresi k;
    bool kapandi;
    bool busta;
    bool kalir;
  };
  // Only a link that is both present and still open stays; every other one is closed with code 0
  // and "kablo cekildi" and removed.
  const std::vector<Hat> tablo{
      {{1, 1}, false, true, true},
      {{1, 2}, false, false, false},
      {{1, 3}, true, true, false},
      {{1, 4}, true, false, false},
  };
  Kablolar kablolar;
  std::map<UsbAdresi, std::shared_ptr<kablo::test::SayanUcNokta>> uclar;
  std::set<UsbAdresi> mevcut;
  for (const auto& h : tablo) {
    auto uc = std::make_shared<kablo::test::SayanUcNokta>();
    auto durum = std::make_shared<kablo::HatDurumu>([] {});
    // Marking the state as ended stands for a stream that has already closed.
    if (h.kapandi) durum->kapandi_isaretle();
    kablolar.emplace(h.k, kablo::KabloUcNoktasi(uc, durum));
    uclar[h.k] = uc;
    if (h.busta) mevcut.insert(h.k);
  }
  kablolari_ayikla(kablolar, mevcut);
  for (const auto& h : tablo) {
    SCOPED_TRACE(static_cast<int>(h.k.adres));
    EXPECT_EQ(kablolar.contains(h.k), h.kalir);
    auto kapanislar = uclar[h.k]->kapanislar();
    if (h.kalir) {
      EXPECT_TRUE(kapanislar.empty());
    } else {
      ASSERT_FALSE(kapanislar.empty());
      EXPECT_EQ(kapanislar.front(), (std::pair<std::uint64_t, std::string>{0, "kablo cekildi"}));
    }
  }
}
