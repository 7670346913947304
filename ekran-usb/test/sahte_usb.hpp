#pragma once
// A scripted USB bus behind the USB seam, for tests: devices with descriptors and configurations
// (or errors), control transfers answered from a script and logged, bulk pipes backed by byte
// queues with scripted time-outs, partial transfers, zero-length packets and errors, and counters
// that show whether every open was closed and every claim released.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ekran-usb/usb_api.hpp"

namespace ekran::usb::test {

struct KontrolCagrisi {
  std::uint8_t istek_turu = 0;
  std::uint8_t istek = 0;
  std::uint16_t deger = 0;
  std::uint16_t indeks = 0;
  std::size_t uzunluk = 0;
  std::vector<std::uint8_t> veri;  // host to device: the bytes sent; device to host: empty
  unsigned zaman_asimi_ms = 0;
  bool operator==(const KontrolCagrisi&) const = default;
};

// The answer of one control transfer: the bytes moved (or a negative code), and for a device-to-host
// request the bytes placed at the start of the buffer.
struct KontrolYaniti {
  UsbKodu donus = 0;
  std::vector<std::uint8_t> veri;
};

// One bulk endpoint of a fake device. Thread-safe; the test plays the device side.
class SahteBoru {
 public:
  // IN (device to host). Each call queues what the next transfers find, in order. Sent bytes are
  // taken by the transfers as far as their buffers reach; one transfer never takes bytes of two
  // calls (each ends in a short packet).
  void gonder(std::vector<std::uint8_t> bayt);
  // The next transfer ends with `kod` after `bayt` (a time-out with bytes is a partial transfer;
  // kod 0 with no byte is a zero-length packet).
  void sonuclan(UsbKodu kod, std::vector<std::uint8_t> bayt = {});

  // OUT (host to device). The next transfer takes at most `en_cok` bytes and returns `kod`; without
  // a script every transfer takes everything and succeeds.
  void yazma_sonucu(UsbKodu kod, std::size_t en_cok = 0);
  // Every OUT transfer as it was taken (a zero-length packet as an empty one), and all bytes in order.
  std::vector<std::vector<std::uint8_t>> aktarimlar() const;
  std::vector<std::uint8_t> alinan() const;
  // Takes up to `en_cok` of the bytes written so far, waiting at most `sure` for the first; empty
  // when none came or the device is gone.
  std::vector<std::uint8_t> oku(std::size_t en_cok, std::chrono::milliseconds sure);

  // The time-out of every transfer so far, in order.
  std::vector<unsigned> sureler() const;
  // False once the device was pulled out.
  bool takili() const;

  // An empty IN queue waits at most this long (or the transfer's own time-out, if shorter) before
  // answering a time-out.
  void bekleme_siniri(std::chrono::milliseconds sure);

 private:
  friend class SahteAygit;
  friend class SahteTutamac;
  TopluAktarim aktar(bool giris, std::span<std::uint8_t> veri, unsigned zaman_asimi_ms);
  void cekildi();

  struct Olay {
    bool sonuc = false;  // false: sent bytes; true: a scripted transfer outcome
    UsbKodu kod = 0;
    std::vector<std::uint8_t> bayt;
    std::size_t alinan = 0;  // of `bayt`, already taken
  };
  struct YazmaSonucu {
    UsbKodu kod;
    std::size_t en_cok;
  };

  mutable std::mutex kilit_;
  std::condition_variable degisti_;
  std::deque<Olay> giris_;
  std::deque<YazmaSonucu> yazma_sonuclari_;
  std::vector<std::vector<std::uint8_t>> aktarimlar_;
  std::vector<unsigned> sureler_;
  std::vector<std::uint8_t> alinan_;
  std::size_t okunan_ = 0;  // of alinan_, taken by oku
  std::optional<std::chrono::milliseconds> bekleme_siniri_;
  bool cekildi_ = false;
};

struct SahteAygitAyari {
  std::uint8_t veri_yolu = 1;
  std::uint8_t adres = 1;
  UsbSonucu<AygitTanimi> tanim = AygitTanimi{};
  UsbSonucu<Yapilandirma> yapilandirma = Yapilandirma{};
  UsbKodu acma_hatasi = 0;  // libusb_open fails with it
  UsbKodu alma_hatasi = 0;  // claiming fails with it
};

// One device on the fake bus, as the test sees it.
class SahteAygit {
 public:
  explicit SahteAygit(SahteAygitAyari ayar) : ayar(std::move(ayar)) {}

  const SahteAygitAyari ayar;

  // Answers of the next control transfers, in order; without one a transfer moves its whole length
  // (leaving a device-to-host buffer as it was).
  void kontrol_yaniti(KontrolYaniti y);
  std::vector<KontrolCagrisi> kontrol_gunlugu() const;
  // Called after every control transfer, outside the device's lock (a test may change the bus).
  void kontrol_sonrasi(std::function<void(const KontrolCagrisi&)> f);

  std::shared_ptr<SahteBoru> boru(std::uint8_t uc_nokta);

  int acilan() const { return acilan_; }
  int kapanan() const { return kapanan_; }
  int alinan_arayuz() const { return alinan_arayuz_; }
  int birakilan_arayuz() const { return birakilan_arayuz_; }
  bool takili() const { return takili_; }

 private:
  friend class SahteVeriYolu;
  friend class SahteTutamac;
  friend class SahteAygitNesnesi;
  UsbKodu kontrol(const KontrolCagrisi& c, std::span<std::uint8_t> veri);
  void cek();

  mutable std::mutex kilit_;
  std::deque<KontrolYaniti> yanitlar_;
  std::vector<KontrolCagrisi> gunluk_;
  std::function<void(const KontrolCagrisi&)> kontrol_sonrasi_;
  std::vector<std::pair<std::uint8_t, std::shared_ptr<SahteBoru>>> borular_;
  std::atomic<int> acilan_{0}, kapanan_{0}, alinan_arayuz_{0}, birakilan_arayuz_{0};
  std::atomic<bool> takili_{true};
};

class SahteVeriYolu final : public UsbApi, public std::enable_shared_from_this<SahteVeriYolu> {
 public:
  static std::shared_ptr<SahteVeriYolu> yap() { return std::shared_ptr<SahteVeriYolu>(new SahteVeriYolu); }

  // Plugs a device in; it is listed after the ones already there.
  std::shared_ptr<SahteAygit> ekle(SahteAygitAyari ayar);
  // Pulls it out: it leaves the list, its transfers and opens fail with NO_DEVICE.
  void cikar(const std::shared_ptr<SahteAygit>& aygit);

  // Failures of the next contexts, back-end selections and listings: each queued code answers one
  // call, in order.
  void baglam_hatasi(UsbKodu kod);
  void usbdk_hatasi(UsbKodu kod);
  void liste_hatasi(UsbKodu kod);

  UsbSonucu<std::shared_ptr<UsbBaglami>> baglam_olustur() override;

  int canli_baglam() const { return canli_baglam_; }
  int canli_aygit() const { return canli_aygit_; }  // listed device objects not yet dropped
  int usbdk_secimi() const { return usbdk_secimi_; }
  int listelemeler() const { return listeleme_; }  // device lists asked for, failed ones included

 private:
  friend class SahteBaglam;
  friend class SahteAygitNesnesi;
  SahteVeriYolu() = default;
  static UsbKodu sira(std::deque<UsbKodu>& d);

  mutable std::mutex kilit_;
  std::vector<std::shared_ptr<SahteAygit>> aygitlar_;
  std::deque<UsbKodu> baglam_hatalari_, usbdk_hatalari_, liste_hatalari_;
  std::atomic<int> canli_baglam_{0}, canli_aygit_{0}, usbdk_secimi_{0}, listeleme_{0};
};

}  // namespace ekran::usb::test
