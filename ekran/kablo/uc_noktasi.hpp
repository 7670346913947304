#pragma once
// A QUIC endpoint over a cable's byte stream, used by the session layer exactly like the network
// endpoint. It differs from that one only in its socket (KabloSoketi), its datagram size (15000
// bytes from the first packet on, never probed for another) and its fixed addresses.
#include <memory>
#include <string_view>

#include <asio/any_io_executor.hpp>

#include "ekran/kablo/bayt_akisi.hpp"
#include "ekran/kablo/hat_durumu.hpp"
#include "ekran/kablo/kablo_soketi.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ekran/tasima/tasima_ayari.hpp"
#include "ortak/hata.hpp"

namespace ekran::kablo {

// One cable link as its owner holds it. The link ends from the stream side (the device closed or
// failed: kapandi() becomes true and every connection is closed with code 0 and "kablo koptu") or
// by the program: a close of the endpoint with a reason of the owner's (kapat, or the endpoint's own
// kapat), or the owner dropping this. Either way the connections' close is written out, then the
// stream's reading is stopped, so both threads and the stream end and nothing stays behind.
class KabloUcNoktasi {
 public:
  KabloUcNoktasi(tasima::UcNoktaPtr uc_nokta, std::shared_ptr<HatDurumu> durum);
  KabloUcNoktasi(KabloUcNoktasi&& o) noexcept = default;
  KabloUcNoktasi& operator=(KabloUcNoktasi&& o) noexcept;
  // Ends the link: the endpoint, if nobody closed it before, is closed with "kablo koptu".
  ~KabloUcNoktasi();

  // The endpoint; its handles may be passed on (the accept loop), they do not keep the link going
  // after this is dropped.
  const tasima::UcNoktaPtr& uc_nokta() const { return uc_nokta_; }
  // The stream side has ended by itself. Stays false after the program's own close.
  bool kapandi() const { return durum_->kapandi(); }
  // Closes every connection with code 0 and `neden`, and the endpoint; the link then ends.
  void kapat(std::string_view neden);

 private:
  tasima::UcNoktaPtr uc_nokta_;
  std::shared_ptr<HatDurumu> durum_;
};

// The network's transport settings with an initial and a minimum MTU of KABLO_MTU and MTU
// discovery off. A new value on every call.
std::shared_ptr<tasima::TasimaAyari> kablo_tasima_ayari();

// Builds the link over the reader and the writer, and on it a QUIC server endpoint at
// 169.254.77.1:7180 that offers `alpn` with a certificate of its own and sees every peer at
// 169.254.77.2:7180. It neither accepts nor connects and waits for no byte of the stream; the
// endpoint and its watchman run on `yurutucu`. Fails when a thread cannot be started (the system's
// text), or with the error of the TLS settings; the stream then ends.
ortak::Sonuc<KabloUcNoktasi> kablo_uc_noktasi_kur(asio::any_io_executor yurutucu, std::string_view alpn,
                                                  std::unique_ptr<BaytOkuyucu> okuyucu,
                                                  std::unique_ptr<BaytYazici> yazici);

}  // namespace ekran::kablo
