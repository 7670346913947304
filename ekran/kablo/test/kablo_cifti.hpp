#pragma once
// A cable on a local socket pair: the host's end built exactly as the program builds it, and the
// tablet's end, a QUIC client speaking the same frames over the other socket. The frames both ends
// write can be watched, and the cable can be pulled at the tablet's end. The tablet's writes never
// fail: like a device that drains its stream, it learns of the stream's end only by reading, after
// everything the host wrote before it, so what the host sends last is seen the same way every run.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>

#include "ekran/etiketler.hpp"
#include "ekran/kablo/soket_akisi.hpp"
#include "ekran/kablo/uc_noktasi.hpp"
#include "ortak/tanimlayici.hpp"

namespace ekran::kablo::test {

// The payload sizes of the frames written through a GozleyenYazici, in order.
class CerceveGozu {
 public:
  void besle(std::span<const std::uint8_t> baytlar);
  std::vector<std::size_t> boylar() const;

 private:
  mutable std::mutex kilit_;
  std::vector<std::size_t> boylar_;
  std::vector<std::uint8_t> baslik_;  // header bytes of the current frame so far
  std::size_t kalan_ = 0;             // payload bytes of the current frame still to come
};

// A writer that passes everything on and shows what it took to `goz`.
std::unique_ptr<BaytYazici> gozleyen_yazici(std::unique_ptr<BaytYazici> ic, std::shared_ptr<CerceveGozu> goz);

// Two connected stream sockets; the error carries the system's text.
ortak::Sonuc<std::pair<ortak::Tanimlayici, ortak::Tanimlayici>> soket_cifti();

// The device's end of a cable: a client endpoint at 169.254.77.2:7180 that reaches the host at
// 169.254.77.1:7180, with its own watchman. `tasima` null: the cable's settings with plenty of
// unidirectional stream credit (the host opens one stream per video frame, and ngtcp2 0.12 never
// hands that credit back).
ortak::Sonuc<KabloUcNoktasi> kablo_tableti_kur(asio::any_io_executor yurutucu, BaytAkisi akis,
                                               std::string_view alpn = ALPN, tasima::TasimaAyariPtr tasima = nullptr);

struct KabloCiftiAyari {
  std::string tablet_alpn{ALPN};
};

class KabloCifti {
 public:
  // Throws when a part cannot be made.
  explicit KabloCifti(asio::any_io_executor yurutucu, KabloCiftiAyari ayar = {});

  // The tablet's connection to the host.
  tasima::awaitable<ortak::Sonuc<tasima::BaglantiPtr>> baglan();
  // Pulls the cable at the tablet's end: its socket ends both ways, no QUIC close is sent.
  void cek();

  std::optional<KabloUcNoktasi> host;
  std::optional<KabloUcNoktasi> tablet;
  std::shared_ptr<CerceveGozu> host_giden = std::make_shared<CerceveGozu>();    // frames the host wrote
  std::shared_ptr<CerceveGozu> tablet_giden = std::make_shared<CerceveGozu>();  // frames the tablet wrote

 private:
  ortak::Tanimlayici tablet_soketi_;  // another descriptor of the tablet's socket
};

}  // namespace ekran::kablo::test
