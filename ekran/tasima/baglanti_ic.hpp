#pragma once
// One QUIC connection on ngtcp2: packets in and out, its timer, its streams, its close. Everything
// here runs on the endpoint's strand; the handle QuicBaglanti forwards to it from any thread.
// ngtcp2's callbacks are in ngtcp2_geri.cpp, the stream operations in akis_islemleri.cpp.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <asio/steady_timer.hpp>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include "ekran/tasima/akis_ic.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ekran/tasima/sinyal.hpp"
#include "ekran/tasima/tls.hpp"
#include "ekran/tasima/tls_oturumu.hpp"
#include "ekran/tasima/uc_nokta.hpp"

namespace ekran::tasima {

class UcNoktaIc;

// ngtcp2's clock: nanoseconds of the monotonic clock, the same one the timers use.
inline ngtcp2_tstamp simdi_ns() {
  return static_cast<ngtcp2_tstamp>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

class BaglantiIc : public std::enable_shared_from_this<BaglantiIc> {
 public:
  enum class Durum { ElSikisma, Acik, Kapaniyor, Bitti };

  // A server connection for the client Initial described by `hd`. `ilk_dcid`: the client proved
  // its address with our Retry token, which carried the id its very first Initial was sent to.
  static ortak::Sonuc<std::shared_ptr<BaglantiIc>> sunucu_kur(std::shared_ptr<UcNoktaIc> uc, const ngtcp2_pkt_hd& hd,
                                                             const asio::ip::udp::endpoint& uzak,
                                                             const SunucuAyari& ayar, const KabulSinirlari& sinir,
                                                             const std::optional<ngtcp2_cid>& ilk_dcid);
  // A client connection to `uzak`; its first packets go out with the first yaz().
  static ortak::Sonuc<std::shared_ptr<BaglantiIc>> istemci_kur(std::shared_ptr<UcNoktaIc> uc,
                                                              const asio::ip::udp::endpoint& uzak,
                                                              const IstemciAyari& ayar);
  BaglantiIc(std::shared_ptr<UcNoktaIc> uc, const asio::ip::udp::endpoint& uzak, TasimaAyariPtr tasima);
  ~BaglantiIc();

  // --- driven by the endpoint ---
  void paket_al(const ngtcp2_path& yol, std::span<const std::uint8_t> veri, ngtcp2_tstamp ts);
  // Writes whatever QUIC may send now and re-arms the timer.
  void yaz();
  // A yaz() soon, once per turn of the strand however often it is asked for.
  void yazma_planla();
  // Application close: CONNECTION_CLOSE with the code and reason, then the closing period.
  void kapat(std::uint64_t kod, const std::string& neden);
  // The endpoint goes away: send the close and end at once.
  void uc_kapaniyor(std::uint64_t kod, const std::string& neden);
  // Server: dropped to make room for a newcomer. The peer hears CONNECTION_REFUSED; nothing is kept.
  void yer_acmak_icin_dusur();
  // Server: the session accepted the peer (Baglanti::kabul_edildi). Opens the whole receive window.
  void kabul_et();

  // --- operations of the handles (on the strand) ---
  static awaitable<ortak::Sonuc<std::shared_ptr<AkisIc>>> akis_ac(std::shared_ptr<BaglantiIc> b, bool cift);
  static awaitable<ortak::Sonuc<std::shared_ptr<AkisIc>>> akis_kabul(std::shared_ptr<BaglantiIc> b, bool cift);
  static awaitable<KapanisBilgisi> kapanis_bekle(std::shared_ptr<BaglantiIc> b);
  // Waits while the handshake runs; the connection's end as an error when it did not complete.
  static awaitable<ortak::Sonuc<>> el_sikisma_bekle(std::shared_ptr<BaglantiIc> b);
  static awaitable<ortak::Sonuc<>> yaz(std::shared_ptr<BaglantiIc> b, std::shared_ptr<AkisIc> a,
                                       std::span<const std::uint8_t> veri);
  static awaitable<ortak::Sonuc<std::size_t>> oku(std::shared_ptr<BaglantiIc> b, std::shared_ptr<AkisIc> a,
                                                  std::span<std::uint8_t> tampon);
  ortak::Sonuc<> bitir(AkisIc& a);
  void sifirla(AkisIc& a, std::uint64_t kod);
  void durdur(AkisIc& a, std::uint64_t kod);
  // A handle of the receive half is gone.
  void okuyucu_birakti(AkisIc& a);

  Durum durum() const { return durum_; }
  bool sunucu_mu() const { return sunucu_; }
  const KapanisBilgisi& kapanis_bilgisi() const { return kapanis_; }
  // The error every operation returns once the connection has ended.
  ortak::Hata kapanis_hatasi() const;

  // The endpoint's strand, which runs all of this.
  const asio::any_io_executor serit;
  // Set before a handle exists and never changed afterwards, so handles read them from any thread.
  asio::ip::udp::endpoint uzak;
  ngtcp2_tstamp kurulus = 0;  // when it was made, on ngtcp2's clock
  // The session's word on the peer (Baglanti::korunsun, kabul_edildi); on the strand.
  bool korunuyor = false;
  bool kabul_edildi = false;
  std::array<std::uint8_t, 32> kanal_bagi{};
  // Smoothed round-trip estimate in ms, refreshed on the strand after each packet read.
  std::atomic<std::uint32_t> rtt_ms{0};

 private:
  friend struct Geri;  // ngtcp2's callbacks

  static ngtcp2_callbacks geri_cagirmalar(bool sunucu);
  static ngtcp2_conn* conn_bul(ngtcp2_crypto_conn_ref* ref);
  // After sunucu_ is set.
  ortak::Sonuc<> tls_kur(const TlsYapilandirmasi& tls);
  void ayarlari_doldur(ngtcp2_settings& s, ngtcp2_transport_params& p, ngtcp2_tstamp ts) const;
  // Neither closing nor ended.
  bool canli() const { return durum_ == Durum::ElSikisma || durum_ == Durum::Acik; }
  void zamanlayici_kur();
  // Waits for the timer's current expiry under the current generation.
  void zamanlayiciyi_bekle();
  void zaman_doldu(std::uint64_t nesil);
  void okuma_hatasi(int hata);
  void hata_ile_kapat(int hata);
  void kapanis_paketi_gonder(const ngtcp2_connection_close_error& ccerr);
  void uygulama_kapanisi_gonder(std::uint64_t kod, const std::string& neden);
  void kapanisa_gir();
  void son();
  void hepsini_uyandir();
  AkisIc* akis(std::int64_t id);
  // The stream of `id`; one the peer opens is made here, with any it skipped. Null once it is gone.
  AkisIc* uzak_akis(std::int64_t id);
  // Nobody will read the stream's unread bytes: they are dropped, their credit goes back, and a
  // waiting reader wakes.
  void gelenleri_at(AkisIc& a);
  void yazma_listesine(AkisIc& a);
  // False when the channel binding cannot be exported: the handshake then fails.
  bool el_sikisma_bitti();
  void krediyi_geri_ver(AkisIc& a, std::uint64_t n);
  void uzak_tek_yonlu_bitti(AkisIc& a);

  std::shared_ptr<UcNoktaIc> uc_;  // released at the end
  TasimaAyariPtr tasima_;
  ngtcp2_conn* conn_ = nullptr;
  std::optional<TlsOturumu> tls_;
  ngtcp2_crypto_conn_ref ref_{};
  ngtcp2_cid ilk_dcid_{};  // server: the client's first destination id, routed here too
  std::uint64_t ek_pencere_ = 0;  // server: what the receive window grows by at acceptance
  bool sunucu_ = false;

  Durum durum_ = Durum::ElSikisma;
  KapanisBilgisi kapanis_;
  Sinyal durum_sinyali_;  // handshake done, or the end

  asio::steady_timer zamanlayici_;
  ngtcp2_tstamp kurulu_zaman_ = UINT64_MAX;
  std::uint64_t nesil_ = 0;
  bool yazma_planli_ = false;
  std::vector<std::uint8_t> kapanis_paketi_;
  asio::ip::udp::endpoint kapanis_hedefi_;
  std::uint64_t kapanista_gelen_ = 0;

  std::unordered_map<std::int64_t, std::shared_ptr<AkisIc>> akislar_;
  std::deque<std::shared_ptr<AkisIc>> yazilacaklar_;
  std::deque<std::shared_ptr<AkisIc>> gelen_akislar_[2];  // [0] unidirectional, [1] bidirectional
  std::int64_t sonraki_uzak_[2] = {0, 0};
  Sinyal akis_sinyali_;  // a stream arrived, or stream credit grew
  std::uint64_t tampondaki_ = 0;  // queued and not yet acknowledged, over all streams
  Sinyal pencere_sinyali_;
};

}  // namespace ekran::tasima
