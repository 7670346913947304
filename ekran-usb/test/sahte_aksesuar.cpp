/*
 * Builds fake Android devices for the scripted bus, and the app side of an accessory's bulk pipes.
 * The phone's control callback swaps the phone for an accessory on the bus. The app's reader and
 * writer hold the accessory's pipes: bytes the host sends to the OUT pipe reach the reader, and
 * bytes the writer sends wait in the IN pipe for the host.
 */
#include "ekran-usb/test/sahte_aksesuar.hpp"

#include <atomic>

namespace ekran::usb::test {

namespace {

class UygulamaOkuyucu final : public kablo::BaytOkuyucu {
 public:
  explicit UygulamaOkuyucu(std::shared_ptr<SahteBoru> boru) : boru_(std::move(boru)) {}
  kablo::AkisSonucu<std::size_t> oku(std::span<std::uint8_t> tampon) override {
    // Short 20 ms reads let a stop request or a pulled device end the loop quickly; both cases
    // return 0.
    while (!durdu_->load() && boru_->takili()) {
      auto v = boru_->oku(tampon.size(), std::chrono::milliseconds{20});
      if (!v.empty()) {
        std::copy(v.begin(), v.end(), tampon.begin());
        return v.size();
      }
    }
    return 0;
  }
  std::function<void()> durdurucu() override {
    // The closure holds its own reference to the flag, so it can be called after the reader is
    // gone.
    return [d = durdu_] { d->store(true); };
  }

 private:
  std::shared_ptr<SahteBoru> boru_;
  std::shared_ptr<std::atomic<bool>> durdu_ = std::make_shared<std::atomic<bool>>(false);
};

class UygulamaYazici final : public kablo::BaytYazici {
 public:
  explicit UygulamaYazici(std::shared_ptr<SahteBoru> boru) : boru_(std::move(boru)) {}
  kablo::AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) override {
    if (!boru_->takili()) return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    // One write is one queued event, so no host transfer mixes its bytes with the next write's.
    boru_->gonder({veri.begin(), veri.end()});
    return veri.size();
  }
  kablo::AkisSonucu<> bosalt() override { return {}; }

 private:
  std::shared_ptr<SahteBoru> boru_;
};

Yapilandirma tek_arayuz(std::uint8_t sinif, std::vector<UcNoktaTanimi> uc_noktalar) {
  Yapilandirma y;
  y.arayuzler.push_back(Arayuz{{AltAyar{sinif, std::move(uc_noktalar)}}});
  return y;
}

}  // namespace

SahteAygitAyari aksesuar_aygiti(std::uint8_t veri_yolu, std::uint8_t adres) {
  return SahteAygitAyari{
      .veri_yolu = veri_yolu,
      .adres = adres,
      .tanim = AygitTanimi{0x18D1, 0x2D01, 0},
      .yapilandirma = tek_arayuz(0xFF, {{AKSESUAR_GIRIS, 0x02, 512}, {AKSESUAR_CIKIS, 0x02, 512}}),
  };
}

SahteAygitAyari telefon_aygiti(std::uint8_t veri_yolu, std::uint8_t adres) {
  return SahteAygitAyari{
      .veri_yolu = veri_yolu,
      .adres = adres,
      .tanim = AygitTanimi{0x04E8, 0x6860, 0},
      .yapilandirma = tek_arayuz(0xFF, {{0x81, 0x02, 512}, {0x01, 0x02, 512}, {0x82, 0x03, 28}}),
  };
}

std::shared_ptr<SahteAygit> aksesuar_tak(SahteVeriYolu& yol, std::uint8_t veri_yolu, std::uint8_t adres,
                                         std::chrono::milliseconds bekleme) {
  auto a = yol.ekle(aksesuar_aygiti(veri_yolu, adres));
  a->boru(AKSESUAR_GIRIS)->bekleme_siniri(bekleme);
  return a;
}

std::shared_ptr<SahteAygit> gecen_telefon_tak(SahteVeriYolu& yol, std::uint8_t veri_yolu, std::uint8_t adres,
                                              std::uint8_t yeni_adres,
                                              std::function<void(std::shared_ptr<SahteAygit>)> geri_geldi) {
  auto t = yol.ekle(telefon_aygiti(veri_yolu, adres));
  // The first control transfer gets two bytes, 2 and 0: version 2 with its low byte first.
  t->kontrol_yaniti({2, {2, 0}});
  // Weak references are used because the callback is stored in the phone itself; strong ones would
  // keep the phone and the bus alive through it.
  std::weak_ptr<SahteVeriYolu> w = yol.shared_from_this();
  std::weak_ptr<SahteAygit> wt = t;
  t->kontrol_sonrasi([w, wt, veri_yolu, yeni_adres, geri_geldi](const KontrolCagrisi& c) {
    if (c.istek != 53) return;
    auto y = w.lock();
    auto tel = wt.lock();
    if (!y || !tel) return;
    // Changing the bus here is allowed because callbacks run outside the device's lock.
    y->cikar(tel);
    auto a = aksesuar_tak(*y, veri_yolu, yeni_adres);
    if (geri_geldi) geri_geldi(a);
  });
  return t;
}

kablo::BaytAkisi uygulama_akisi(SahteAygit& aksesuar) {
  return {std::make_unique<UygulamaOkuyucu>(aksesuar.boru(AKSESUAR_CIKIS)),
          std::make_unique<UygulamaYazici>(aksesuar.boru(AKSESUAR_GIRIS))};
}

}  // namespace ekran::usb::test
