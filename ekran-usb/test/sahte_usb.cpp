/*
 * Implements the scripted bus behind the USB seam. SahteVeriYolu holds the plugged devices and
 * queues of failure codes. Each context it creates lists the devices by wrapping every SahteAygit
 * in a fresh device object; opening that object yields a handle that sends control transfers to
 * the device's script and bulk transfers to one SahteBoru per endpoint. Pipes and devices guard
 * their state with their own mutexes, and pipes wake waiters through a condition variable, so a
 * test thread can play the device while the code under test blocks in transfers. Pulling a device
 * marks it gone, then pulls each of its pipes.
 */
#include "ekran-usb/test/sahte_usb.hpp"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstring>

namespace ekran::usb::test {

// --- SahteBoru -------------------------------------------------------------------------------------

void SahteBoru::gonder(std::vector<std::uint8_t> bayt) {
  {
    std::lock_guard k(kilit_);
    giris_.push_back(Olay{false, 0, std::move(bayt), 0});
  }
  // Waiters are woken after the lock is released, so they do not wake into a held mutex.
  degisti_.notify_all();
}

void SahteBoru::sonuclan(UsbKodu kod, std::vector<std::uint8_t> bayt) {
  {
    std::lock_guard k(kilit_);
    giris_.push_back(Olay{true, kod, std::move(bayt), 0});
  }
  degisti_.notify_all();
}

void SahteBoru::yazma_sonucu(UsbKodu kod, std::size_t en_cok) {
  std::lock_guard k(kilit_);
  yazma_sonuclari_.push_back({kod, en_cok});
}

std::vector<std::vector<std::uint8_t>> SahteBoru::aktarimlar() const {
  std::lock_guard k(kilit_);
  return aktarimlar_;
}

std::vector<std::uint8_t> SahteBoru::alinan() const {
  std::lock_guard k(kilit_);
  return alinan_;
}

std::vector<std::uint8_t> SahteBoru::oku(std::size_t en_cok, std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  // A pulled device ends the wait at once, but bytes still unread are returned first; a time-out
  // with nothing gives an empty vector.
  degisti_.wait_for(k, sure, [&] { return okunan_ < alinan_.size() || cekildi_; });
  auto n = std::min(en_cok, alinan_.size() - okunan_);
  std::vector<std::uint8_t> v(alinan_.begin() + static_cast<std::ptrdiff_t>(okunan_),
                              alinan_.begin() + static_cast<std::ptrdiff_t>(okunan_ + n));
  okunan_ += n;
  return v;
}

std::vector<unsigned> SahteBoru::sureler() const {
  std::lock_guard k(kilit_);
  return sureler_;
}

bool SahteBoru::takili() const {
  std::lock_guard k(kilit_);
  return !cekildi_;
}

void SahteBoru::bekleme_siniri(std::chrono::milliseconds sure) {
  std::lock_guard k(kilit_);
  bekleme_siniri_ = sure;
}

void SahteBoru::cekildi() {
  {
    std::lock_guard k(kilit_);
    cekildi_ = true;
  }
  degisti_.notify_all();
}

TopluAktarim SahteBoru::aktar(bool giris, std::span<std::uint8_t> veri, unsigned zaman_asimi_ms) {
  std::unique_lock k(kilit_);
  // The time-out is logged before any outcome, so failed transfers appear in sureler too.
  sureler_.push_back(zaman_asimi_ms);
  if (cekildi_) return {LIBUSB_ERROR_NO_DEVICE, 0};
  if (!giris) {
    auto taken = veri.size();
    UsbKodu kod = LIBUSB_SUCCESS;
    if (!yazma_sonuclari_.empty()) {
      auto s = yazma_sonuclari_.front();
      yazma_sonuclari_.pop_front();
      kod = s.kod;
      // en_cok defaults to 0, so yazma_sonucu(kod) alone lets the transfer take nothing.
      taken = std::min(taken, s.en_cok);
    }
    // A failure that took nothing is not recorded, while a success with no bytes is kept as an
    // empty transfer. For example, yazma_sonucu(TIMEOUT, 3) on a 10-byte write records 3 bytes and
    // returns TIMEOUT with 3.
    if (kod == LIBUSB_SUCCESS || taken > 0) {
      aktarimlar_.emplace_back(veri.begin(), veri.begin() + static_cast<std::ptrdiff_t>(taken));
      alinan_.insert(alinan_.end(), veri.begin(), veri.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    k.unlock();
    degisti_.notify_all();
    return {kod, taken};
  }

  std::chrono::milliseconds sure{zaman_asimi_ms};
  // With a 1000 ms time-out and a 5 ms limit, the wait is 5 ms.
  if (bekleme_siniri_) sure = std::min(sure, *bekleme_siniri_);
  degisti_.wait_for(k, sure, [&] { return !giris_.empty() || cekildi_; });
  if (cekildi_) return {LIBUSB_ERROR_NO_DEVICE, 0};
  if (giris_.empty()) return {LIBUSB_ERROR_TIMEOUT, 0};
  auto& o = giris_.front();
  // One transfer spends a scripted outcome whatever its buffer holds; bytes beyond the buffer are
  // dropped.
  if (o.sonuc) {
    auto n = std::min(veri.size(), o.bayt.size());
    std::memcpy(veri.data(), o.bayt.data(), n);
    TopluAktarim s{o.kod, n};
    giris_.pop_front();
    return s;
  }
  // Sent bytes are taken in pieces, and the rest stays at the front for the next transfer, which
  // therefore never reaches into the following event.
  auto n = std::min(veri.size(), o.bayt.size() - o.alinan);
  std::memcpy(veri.data(), o.bayt.data() + o.alinan, n);
  o.alinan += n;
  if (o.alinan == o.bayt.size()) giris_.pop_front();
  return {LIBUSB_SUCCESS, n};
}

// --- SahteAygit ------------------------------------------------------------------------------------

void SahteAygit::kontrol_yaniti(KontrolYaniti y) {
  std::lock_guard k(kilit_);
  yanitlar_.push_back(std::move(y));
}

std::vector<KontrolCagrisi> SahteAygit::kontrol_gunlugu() const {
  std::lock_guard k(kilit_);
  return gunluk_;
}

void SahteAygit::kontrol_sonrasi(std::function<void(const KontrolCagrisi&)> f) {
  std::lock_guard k(kilit_);
  kontrol_sonrasi_ = std::move(f);
}

std::shared_ptr<SahteBoru> SahteAygit::boru(std::uint8_t uc_nokta) {
  std::lock_guard k(kilit_);
  // Pipes are made on first use, so the test and the handle get the same one for an endpoint.
  for (auto& [u, b] : borular_)
    if (u == uc_nokta) return b;
  auto b = std::make_shared<SahteBoru>();
  // A pipe first asked for after the pull starts out pulled.
  if (!takili_) b->cekildi();
  borular_.emplace_back(uc_nokta, b);
  return b;
}

UsbKodu SahteAygit::kontrol(const KontrolCagrisi& c, std::span<std::uint8_t> veri) {
  // Without a script the whole buffer length is reported, whatever the direction.
  UsbKodu donus = static_cast<UsbKodu>(veri.size());
  std::function<void(const KontrolCagrisi&)> sonra;
  {
    std::lock_guard k(kilit_);
    gunluk_.push_back(c);
    // The call is logged even when the device is gone.
    if (!takili_) return LIBUSB_ERROR_NO_DEVICE;
    if (!yanitlar_.empty()) {
      auto y = std::move(yanitlar_.front());
      yanitlar_.pop_front();
      std::memcpy(veri.data(), y.veri.data(), std::min(veri.size(), y.veri.size()));
      // The returned count is the script's, not the number of bytes copied.
      donus = y.donus;
    }
    // The callback is copied and run after the lock is dropped, so it may pull this device or plug
    // others in without deadlock.
    sonra = kontrol_sonrasi_;
  }
  if (sonra) sonra(c);
  return donus;
}

void SahteAygit::cek() {
  std::vector<std::shared_ptr<SahteBoru>> b;
  {
    std::lock_guard k(kilit_);
    // The flag is cleared first so that opens and claims fail at once; the pipes are pulled
    // outside the device's lock, each under its own.
    takili_ = false;
    for (auto& [_, boru] : borular_) b.push_back(boru);
  }
  for (auto& boru : b) boru->cekildi();
}

// --- The seam's objects ----------------------------------------------------------------------------

class SahteBaglam;

class SahteTutamac final : public UsbTutamaci {
 public:
  SahteTutamac(std::shared_ptr<SahteBaglam> baglam, std::shared_ptr<SahteAygit> a)
      : baglam_(std::move(baglam)), a_(std::move(a)) {
    ++a_->acilan_;
  }
  ~SahteTutamac() override { ++a_->kapanan_; }

  UsbKodu arayuzu_al(int) override {
    if (!a_->takili_) return LIBUSB_ERROR_NO_DEVICE;
    if (a_->ayar.alma_hatasi) return a_->ayar.alma_hatasi;
    ++a_->alinan_arayuz_;
    return LIBUSB_SUCCESS;
  }
  UsbKodu arayuzu_birak(int) override {
    // A release is counted even on a pulled device, so claims and releases can still be compared.
    ++a_->birakilan_arayuz_;
    return a_->takili_ ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
  }
  UsbKodu kontrol_aktarimi(std::uint8_t istek_turu, std::uint8_t istek, std::uint16_t deger, std::uint16_t indeks,
                           std::span<std::uint8_t> veri, unsigned zaman_asimi_ms) override {
    KontrolCagrisi c{istek_turu, istek, deger, indeks, veri.size(), {}, zaman_asimi_ms};
    // Only host-to-device requests record their bytes; the IN bit of the request type tells the
    // direction.
    if (!(istek_turu & LIBUSB_ENDPOINT_IN)) c.veri.assign(veri.begin(), veri.end());
    return a_->kontrol(c, veri);
  }
  TopluAktarim toplu_aktarim(std::uint8_t uc_nokta, std::span<std::uint8_t> veri, unsigned zaman_asimi_ms) override {
    return a_->boru(uc_nokta)->aktar(uc_nokta & LIBUSB_ENDPOINT_IN, veri, zaman_asimi_ms);
  }

 private:
  std::shared_ptr<SahteBaglam> baglam_;
  std::shared_ptr<SahteAygit> a_;
};

class SahteAygitNesnesi final : public UsbAygiti {
 public:
  SahteAygitNesnesi(std::shared_ptr<SahteBaglam> baglam, std::shared_ptr<SahteVeriYolu> yol,
                    std::shared_ptr<SahteAygit> a)
      : baglam_(std::move(baglam)), yol_(std::move(yol)), a_(std::move(a)) {
    ++yol_->canli_aygit_;
  }
  ~SahteAygitNesnesi() override { --yol_->canli_aygit_; }

  UsbSonucu<AygitTanimi> tanim() const override { return a_->ayar.tanim; }
  UsbSonucu<Yapilandirma> etkin_yapilandirma() const override { return a_->ayar.yapilandirma; }
  std::uint8_t veri_yolu() const override { return a_->ayar.veri_yolu; }
  std::uint8_t adres() const override { return a_->ayar.adres; }
  UsbSonucu<std::unique_ptr<UsbTutamaci>> ac() override {
    if (!a_->takili_) return std::unexpected(LIBUSB_ERROR_NO_DEVICE);
    if (a_->ayar.acma_hatasi) return std::unexpected(a_->ayar.acma_hatasi);
    return std::make_unique<SahteTutamac>(baglam_, a_);
  }

 private:
  std::shared_ptr<SahteBaglam> baglam_;
  std::shared_ptr<SahteVeriYolu> yol_;
  std::shared_ptr<SahteAygit> a_;
};

class SahteBaglam final : public UsbBaglami, public std::enable_shared_from_this<SahteBaglam> {
 public:
  explicit SahteBaglam(std::shared_ptr<SahteVeriYolu> yol) : yol_(std::move(yol)) { ++yol_->canli_baglam_; }
  ~SahteBaglam() override { --yol_->canli_baglam_; }

  UsbKodu usbdk_sec() override {
    ++yol_->usbdk_secimi_;
    std::lock_guard k(yol_->kilit_);
    return SahteVeriYolu::sira(yol_->usbdk_hatalari_);
  }

  UsbSonucu<std::vector<std::shared_ptr<UsbAygiti>>> aygitlar() override {
    std::vector<std::shared_ptr<SahteAygit>> liste;
    // The call is counted before the failure check, so failed listings are included.
    ++yol_->listeleme_;
    {
      std::lock_guard k(yol_->kilit_);
      if (auto h = SahteVeriYolu::sira(yol_->liste_hatalari_)) return std::unexpected(h);
      liste = yol_->aygitlar_;
    }
    std::vector<std::shared_ptr<UsbAygiti>> sonuc;
    // Each listing makes new wrapper objects. shared_from_this needs this context to be owned by a
    // shared_ptr, as baglam_olustur makes it.
    for (auto& a : liste) sonuc.push_back(std::make_shared<SahteAygitNesnesi>(shared_from_this(), yol_, a));
    return sonuc;
  }

 private:
  std::shared_ptr<SahteVeriYolu> yol_;
};

// --- SahteVeriYolu ---------------------------------------------------------------------------------

UsbKodu SahteVeriYolu::sira(std::deque<UsbKodu>& d) {
  // An empty queue answers success, 0, so callers test the code as false.
  if (d.empty()) return LIBUSB_SUCCESS;
  auto k = d.front();
  d.pop_front();
  return k;
}

std::shared_ptr<SahteAygit> SahteVeriYolu::ekle(SahteAygitAyari ayar) {
  auto a = std::make_shared<SahteAygit>(std::move(ayar));
  std::lock_guard k(kilit_);
  aygitlar_.push_back(a);
  return a;
}

void SahteVeriYolu::cikar(const std::shared_ptr<SahteAygit>& aygit) {
  {
    std::lock_guard k(kilit_);
    std::erase(aygitlar_, aygit);
  }
  // The device is pulled outside the bus lock, even when it was not in the list.
  aygit->cek();
}

void SahteVeriYolu::baglam_hatasi(UsbKodu kod) {
  std::lock_guard k(kilit_);
  baglam_hatalari_.push_back(kod);
}

void SahteVeriYolu::usbdk_hatasi(UsbKodu kod) {
  std::lock_guard k(kilit_);
  usbdk_hatalari_.push_back(kod);
}

void SahteVeriYolu::liste_hatasi(UsbKodu kod) {
  std::lock_guard k(kilit_);
  liste_hatalari_.push_back(kod);
}

UsbSonucu<std::shared_ptr<UsbBaglami>> SahteVeriYolu::baglam_olustur() {
  {
    std::lock_guard k(kilit_);
    if (auto h = sira(baglam_hatalari_)) return std::unexpected(h);
  }
  // shared_from_this needs the bus to be owned by a shared_ptr, which only yap creates, through
  // the private constructor.
  return std::make_shared<SahteBaglam>(shared_from_this());
}

}  // namespace ekran::usb::test
