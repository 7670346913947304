#pragma once
// One QUIC stream's buffers and state, kept on the connection's strand; and the stream handles the
// session layer holds.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <ngtcp2/ngtcp2.h>

#include "ekran/tasima/baglanti.hpp"
#include "ekran/tasima/sinyal.hpp"

namespace ekran::tasima {

class QuicBaglanti;

// Touched only on the strand. Owned by the connection's stream table and by the handles.
class AkisIc {
 public:
  AkisIc(std::int64_t id, const asio::any_io_executor& serit, bool gonderir, bool alir)
      : id(id), gonderir(gonderir), alir(alir), okuma(serit) {}

  const std::int64_t id;

  // --- send half. QUIC keeps pointers into `parcalar` until the bytes are acknowledged. ---
  const bool gonderir;
  std::deque<std::vector<std::uint8_t>> parcalar;
  std::uint64_t parca_basi = 0;  // stream offset of parcalar.front()[0]
  std::uint64_t gonderilen = 0;  // bytes handed to QUIC
  std::uint64_t sira_sonu = 0;   // bytes queued
  std::uint64_t onaylanan = 0;   // bytes counted as acknowledged (or given up)
  bool fin_istendi = false;
  bool fin_gitti = false;
  bool yazma_listesinde = false;
  bool engelli = false;  // waits for the peer's stream credit
  std::optional<std::string> gonderme_hatasi;

  bool gonderecek_var() const {
    return !kapandi && !gonderme_hatasi && !engelli && (gonderilen < sira_sonu || (fin_istendi && !fin_gitti));
  }
  // The unsent bytes as up to `en_cok` vectors; the count.
  std::size_t vektorler(ngtcp2_vec* v, std::size_t en_cok) const;
  bool fin_hazir(std::size_t vektorle_gidecek) const {
    return fin_istendi && gonderilen + vektorle_gidecek == sira_sonu;
  }
  void ekle(std::span<const std::uint8_t> veri);
  // The peer acknowledged every byte below `son`: frees the parts below it and returns how many
  // bytes stopped counting as queued.
  std::uint64_t onaylandi(std::uint64_t son);
  // Nothing queued counts any more (the stream was reset or closed); the bytes this released. The
  // parts stay until QUIC lets go of them.
  std::uint64_t serbest_birak();

  // --- receive half ---
  const bool alir;
  std::deque<std::vector<std::uint8_t>> gelen;
  std::size_t gelen_basi = 0;  // read position in gelen.front()
  std::uint64_t gelen_boy = 0; // unread bytes
  bool fin_geldi = false;
  bool fin_okundu = false;
  std::optional<std::uint64_t> sifirlama_kodu;
  bool durduruldu = false;
  Sinyal okuma;
  // Copies unread bytes into `hedef`; the count.
  std::size_t oku(std::span<std::uint8_t> hedef);

  bool kapandi = false;      // QUIC has closed the stream
  bool kredi_dondu = false;  // the peer may open another stream in its place
};

class QuicGonderAkisi final : public GonderAkisi {
 public:
  QuicGonderAkisi(std::shared_ptr<QuicBaglanti> b, std::shared_ptr<AkisIc> a) : b_(std::move(b)), a_(std::move(a)) {}
  // Dropped without bitir() or sifirla(): the stream is reset with code 0, so a peer never takes
  // a cut stream for a whole one.
  ~QuicGonderAkisi() override;
  awaitable<ortak::Sonuc<>> yaz(std::span<const std::uint8_t> veri) override;
  awaitable<ortak::Sonuc<>> bitir() override;
  void sifirla(std::uint64_t kod) override;
  std::int64_t kimlik() const override { return a_->id; }

 private:
  std::shared_ptr<QuicBaglanti> b_;
  std::shared_ptr<AkisIc> a_;
  bool bitti_ = false;
};

class QuicAlAkisi final : public AlAkisi {
 public:
  QuicAlAkisi(std::shared_ptr<QuicBaglanti> b, std::shared_ptr<AkisIc> a) : b_(std::move(b)), a_(std::move(a)) {}
  // Dropped before the end: the peer is asked to stop (code 0).
  ~QuicAlAkisi() override;
  awaitable<ortak::Sonuc<std::size_t>> oku(std::span<std::uint8_t> tampon) override;
  void durdur(std::uint64_t kod) override;
  std::int64_t kimlik() const override { return a_->id; }

 private:
  std::shared_ptr<QuicBaglanti> b_;
  std::shared_ptr<AkisIc> a_;
};

}  // namespace ekran::tasima
