#pragma once
// An Android device in accessory mode as a cable link: its first interface's bulk IN and bulk OUT
// endpoints are the byte stream in each direction between the PC and the companion app, read by
// "kablo-oku" through AksesuarOkuyucu and written by "kablo-yaz" through AksesuarYazici.
//
// The device stays open, with interface 0 claimed, until both the reader and the writer are gone,
// that is until both threads of the link have ended: the reader's when a transfer fails (the device
// left the bus) or after the link's owner stopped it, the writer's when its datagram channel closes
// or a write fails. The last of the two releases the interface and closes the device.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <asio/any_io_executor.hpp>

#include "ekran-usb/usb_api.hpp"
#include "ekran/kablo/bayt_akisi.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ortak/hata.hpp"

namespace ekran::usb {

inline constexpr unsigned AKSESUAR_OKUMA_SURESI_MS = 1000;
inline constexpr unsigned AKSESUAR_YAZMA_SURESI_MS = 5000;

// The open device with interface 0 claimed; dropping it releases the interface, then closes.
class AksesuarTutamaci {
 public:
  explicit AksesuarTutamaci(std::unique_ptr<UsbTutamaci> tutamac) : tutamac_(std::move(tutamac)) {}
  ~AksesuarTutamaci();
  AksesuarTutamaci(const AksesuarTutamaci&) = delete;
  AksesuarTutamaci& operator=(const AksesuarTutamaci&) = delete;

  UsbTutamaci& operator*() const { return *tutamac_; }

 private:
  std::unique_ptr<UsbTutamaci> tutamac_;
};

// Bulk IN transfers of up to the caller's whole buffer, 1000 ms each. A transfer that ends empty,
// by its time-out or as a zero-length packet, is simply made again, for as long as the device stays
// silent; a departed device ends the stream through its error. Once stopped (durdurucu), the next
// empty transfer, or the next call, reports the end of the stream instead.
class AksesuarOkuyucu final : public kablo::BaytOkuyucu {
 public:
  AksesuarOkuyucu(std::shared_ptr<AksesuarTutamaci> tutamac, std::uint8_t giris)
      : tutamac_(std::move(tutamac)), giris_(giris) {}

  kablo::AkisSonucu<std::size_t> oku(std::span<std::uint8_t> tampon) override;
  std::function<void()> durdurucu() override;

  std::uint8_t giris() const { return giris_; }

 private:
  std::shared_ptr<AksesuarTutamaci> tutamac_;
  std::uint8_t giris_;
  std::shared_ptr<std::atomic<bool>> durdu_ = std::make_shared<std::atomic<bool>>(false);
};

// Bulk OUT transfers of 5000 ms. A write may take only part of its bytes (a time-out after some
// went out); a write that takes none is an error. A flush after a write that ended exactly on a
// packet boundary sends a zero-length packet, so that the device sees the transfer end.
class AksesuarYazici final : public kablo::BaytYazici {
 public:
  AksesuarYazici(std::shared_ptr<AksesuarTutamaci> tutamac, std::uint8_t cikis, std::size_t paket_boyu)
      : tutamac_(std::move(tutamac)), cikis_(cikis), paket_boyu_(paket_boyu == 0 ? 1 : paket_boyu) {}

  kablo::AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) override;
  kablo::AkisSonucu<> bosalt() override;

  std::uint8_t cikis() const { return cikis_; }
  std::size_t paket_boyu() const { return paket_boyu_; }

 private:
  std::shared_ptr<AksesuarTutamaci> tutamac_;
  std::uint8_t cikis_;
  std::size_t paket_boyu_;     // wMaxPacketSize of the OUT endpoint, at least 1
  std::size_t son_yazilan_ = 0;  // bytes of the last write since the last flush
};

struct AksesuarAkisi {
  std::unique_ptr<AksesuarOkuyucu> okuyucu;
  std::unique_ptr<AksesuarYazici> yazici;
};

// Opens the device, claims interface 0 and takes the first bulk IN and the first bulk OUT endpoint
// of that interface's first alternate setting, as the device presents itself (no configuration or
// setting is chosen). Errors: libusb's text of the failing call, "arayüz yok", "giriş uç noktası
// yok", "çıkış uç noktası yok"; the interface is released and the device closed on each.
ortak::Sonuc<AksesuarAkisi> aksesuar_akisi_ac(UsbAygiti& aygit);

// The accessory as a cable link: its stream under a QUIC server endpoint offering `alpn`, whose
// watchman runs on `yurutucu`. Fails as aksesuar_akisi_ac, or with the endpoint builder's error.
ortak::Sonuc<kablo::KabloUcNoktasi> aksesuari_ac(asio::any_io_executor yurutucu, UsbAygiti& aygit,
                                                 std::string_view alpn);

}  // namespace ekran::usb
