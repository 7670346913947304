/*
 * Drives the accessory's bulk endpoints through one shared AksesuarTutamaci. aksesuar_akisi_ac
 * opens the device, claims the interface, picks the endpoints and hands the handle to both a
 * reader and a writer; aksesuari_ac wraps that pair in a cable endpoint. The reader repeats timed
 * bulk IN transfers until bytes arrive, an error comes or it is stopped. The writer keeps the size
 * of its last write, so that bosalt can decide whether a zero-length packet is owed.
 */
#include "ekran-usb/aksesuar_baglantisi.hpp"

#include <libusb-1.0/libusb.h>

#include <optional>

#include "ekran-usb/usb_hatasi.hpp"

namespace ekran::usb {

namespace {

constexpr int AKSESUAR_ARAYUZU = 0;
constexpr std::uint8_t AKTARIM_TURU = 0x03;  // bits 0-1 of bmAttributes
constexpr std::uint8_t TOPLU = 0x02;

// IN endpoint addresses have the direction bit set; OUT addresses do not.
bool giris_mi(std::uint8_t adres) { return adres & LIBUSB_ENDPOINT_IN; }

ortak::Hata usb_hatasi_metni(UsbKodu kod) { return ortak::Hata{usb_hata_metni(kod)}; }

}  // namespace

AksesuarTutamaci::~AksesuarTutamaci() {
  // A device that has left answers NO_DEVICE here; it is closed all the same.
  (void)tutamac_->arayuzu_birak(AKSESUAR_ARAYUZU);
}

kablo::AkisSonucu<std::size_t> AksesuarOkuyucu::oku(std::span<std::uint8_t> tampon) {
  for (;;) {
    // The flag is read only between transfers, so a stop waits for the running transfer to end, up
    // to 1000 ms; 0 is the end of the stream.
    if (durdu_->load()) return 0;
    auto a = (**tutamac_).toplu_aktarim(giris_, tampon, AKSESUAR_OKUMA_SURESI_MS);
    // Bytes count with a success, and also when a time-out or an interruption cut the transfer
    // short; with any other code they are dropped and the error is returned.
    if (a.aktarilan > 0 &&
        (a.kod == LIBUSB_SUCCESS || a.kod == LIBUSB_ERROR_TIMEOUT || a.kod == LIBUSB_ERROR_INTERRUPTED))
      return a.aktarilan;
    // An empty time-out, and a zero-length packet, which only ends a USB transfer: not the end of
    // the stream.
    if (a.kod == LIBUSB_SUCCESS || a.kod == LIBUSB_ERROR_TIMEOUT) continue;
    // An interruption that brought no bytes also ends here, as an error.
    return std::unexpected(usb_hata_kodu(a.kod));
  }
}

std::function<void()> AksesuarOkuyucu::durdurucu() {
  // The lambda holds its own reference to the flag, so it can still be called after the reader is
  // destroyed.
  return [d = durdu_] { d->store(true); };
}

kablo::AkisSonucu<std::size_t> AksesuarYazici::yaz(std::span<const std::uint8_t> veri) {
  // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
  std::span<std::uint8_t> v(const_cast<std::uint8_t*>(veri.data()), veri.size());
  auto a = (**tutamac_).toplu_aktarim(cikis_, v, AKSESUAR_YAZMA_SURESI_MS);
  bool kismi = a.aktarilan > 0 && (a.kod == LIBUSB_ERROR_TIMEOUT || a.kod == LIBUSB_ERROR_INTERRUPTED);
  // On an error son_yazilan_ keeps the size of the earlier write, so a zero-length packet that was
  // owed stays owed.
  if (a.kod != LIBUSB_SUCCESS && !kismi) return std::unexpected(usb_hata_kodu(a.kod));
  son_yazilan_ = a.aktarilan;
  return a.aktarilan;
}

kablo::AkisSonucu<> AksesuarYazici::bosalt() {
  // Example with 512-byte packets: after a last write of 1024 bytes a zero-length packet goes out,
  // after 1000 none does; a failed one returns before the reset, so the next flush tries it again.
  if (son_yazilan_ != 0 && son_yazilan_ % paket_boyu_ == 0) {
    auto a = (**tutamac_).toplu_aktarim(cikis_, {}, AKSESUAR_YAZMA_SURESI_MS);
    if (a.kod != LIBUSB_SUCCESS) return std::unexpected(usb_hata_kodu(a.kod));
  }
  son_yazilan_ = 0;
  return {};
}

ortak::Sonuc<AksesuarAkisi> aksesuar_akisi_ac(UsbAygiti& aygit) {
  auto acik = aygit.ac();
  if (!acik) return ortak::hata(usb_hatasi_metni(acik.error()));
  if (auto r = (*acik)->arayuzu_al(AKSESUAR_ARAYUZU); r < 0) return ortak::hata(usb_hatasi_metni(r));
  // From here on every path releases the interface before the device is closed.
  auto tutamac = std::make_shared<AksesuarTutamaci>(std::move(*acik));

  auto y = aygit.etkin_yapilandirma();
  if (!y) return ortak::hata(usb_hatasi_metni(y.error()));
  if (y->arayuzler.empty() || y->arayuzler.front().alt_ayarlar.empty()) return ortak::hata("arayüz yok");

  std::optional<std::uint8_t> giris, cikis;
  std::size_t paket_boyu = 0;
  for (const auto& u : y->arayuzler.front().alt_ayarlar.front().uc_noktalar) {
    // Bits 0-1 give the transfer type: interrupt and isochronous endpoints are skipped, and a
    // later bulk endpoint in a direction already taken is ignored.
    if ((u.oznitelikler & AKTARIM_TURU) != TOPLU) continue;
    if (giris_mi(u.adres)) {
      if (!giris) giris = u.adres;
    } else if (!cikis) {
      cikis = u.adres;
      paket_boyu = u.en_buyuk_paket;
    }
  }
  if (!giris) return ortak::hata("giriş uç noktası yok");
  if (!cikis) return ortak::hata("çıkış uç noktası yok");
  return AksesuarAkisi{std::make_unique<AksesuarOkuyucu>(tutamac, *giris),
                       std::make_unique<AksesuarYazici>(tutamac, *cikis, paket_boyu)};
}

ortak::Sonuc<kablo::KabloUcNoktasi> aksesuari_ac(asio::any_io_executor yurutucu, UsbAygiti& aygit,
                                                 std::string_view alpn) {
  auto akis = aksesuar_akisi_ac(aygit);
  if (!akis) return ortak::hata(akis.error());
  return kablo::kablo_uc_noktasi_kur(std::move(yurutucu), alpn, std::move(akis->okuyucu), std::move(akis->yazici));
}

}  // namespace ekran::usb
