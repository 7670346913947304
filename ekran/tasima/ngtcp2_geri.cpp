/*
 * Registers the connection's handlers with ngtcp2 and turns its events into changes on the
 * BaglantiIc named by the user pointer. Incoming stream bytes are buffered per stream, and the
 * stream's reader is woken. Acknowledgements and stream closes give buffered send bytes back to
 * the connection-wide count `tampondaki_`, and wake writers through `pencere_sinyali_`. Raised
 * stream limits wake openers or put blocked streams back on the write list. New and retired
 * connection ids go to the endpoint `uc_` so it can route datagrams. `hepsi` builds the table: the
 * crypto handlers come from ngtcp2_crypto, and the server and client differ only in the Initial
 * and Retry handlers.
 */
#include <sodium.h>

#include "ekran/tasima/baglanti_ic.hpp"
#include "ekran/tasima/uc_nokta_ic.hpp"

namespace ekran::tasima {

// ngtcp2's callbacks; `u` is always the BaglantiIc.
struct Geri {
  // Every handler turns the opaque user pointer back into the connection with this cast.
  static BaglantiIc& b(void* u) { return *static_cast<BaglantiIc*>(u); }

  static int el_sikisma_tamam(ngtcp2_conn*, void* u) {
    // A false result makes ngtcp2 fail the callback, which ends the connection instead of
    // completing it.
    return b(u).el_sikisma_bitti() ? 0 : NGTCP2_ERR_CALLBACK_FAILURE;
  }

  static int akis_verisi(ngtcp2_conn* conn, std::uint32_t bayrak, std::int64_t id, std::uint64_t ofset,
                         const std::uint8_t* veri, std::size_t boy, void* u, void*) {
    auto& c = b(u);
    auto* a = c.uzak_akis(id);
    // A stream that is unknown, send-only, stopped or reset drops the bytes unread.
    if (!a || !a->alir || a->durduruldu || a->sifirlama_kodu) {
      // Nobody reads these bytes any more; the connection's credit still has to come back.
      ngtcp2_conn_extend_max_offset(conn, boy);
      return 0;
    }
    if (boy > 0) {
      // A new chunk starts when there is none or the last one lacks room for `boy`. Example: the
      // first 100 bytes at offset 0 reserve max(100, min(16384, 100)) = 100. A 1200-byte piece at
      // offset 20000 reserves max(1200, 16384) = 16384.
      if (a->gelen.empty() || a->gelen.back().capacity() - a->gelen.back().size() < boy) {
        // Room for 16 KiB at a time once the stream has carried that much; before, no more than it
        // carried, so that many streams with a few bytes each hold no more than those bytes.
        a->gelen.emplace_back().reserve(std::max<std::size_t>(boy, std::min<std::uint64_t>(16384, ofset + boy)));
      }
      // The room was checked above, so this insert never reallocates the chunk.
      a->gelen.back().insert(a->gelen.back().end(), veri, veri + boy);
      a->gelen_boy += boy;
    }
    // FIN may arrive with zero bytes, so it is recorded even when `boy` is 0.
    if (bayrak & NGTCP2_STREAM_DATA_FLAG_FIN) a->fin_geldi = true;
    a->okuma.uyandir();
    return 0;
  }

  // The stream reports how many buffered bytes the acknowledged offset releases. They leave the
  // connection's total, and waiting writers may find window again. Acks for streams already gone
  // from the map are ignored.
  static int onaylandi(ngtcp2_conn*, std::int64_t id, std::uint64_t ofset, std::uint64_t boy, void* u, void*) {
    auto& c = b(u);
    if (auto* a = c.akis(id)) {
      c.tampondaki_ -= a->onaylandi(ofset + boy);
      c.pencere_sinyali_.uyandir();
    }
    return 0;
  }

  static int akis_acildi(ngtcp2_conn*, std::int64_t id, void* u) {
    b(u).uzak_akis(id);
    return 0;
  }

  static int akis_kapandi(ngtcp2_conn*, std::uint32_t bayrak, std::int64_t id, std::uint64_t kod, void* u, void*) {
    auto& c = b(u);
    // The stream leaves the map here, so later lookups by this id find nothing, while `a` keeps it
    // alive for the wake-ups below.
    auto it = c.akislar_.find(id);
    if (it == c.akislar_.end()) return 0;
    auto a = std::move(it->second);
    c.akislar_.erase(it);
    a->kapandi = true;
    a->kredi_dondu = true;  // QUIC counts the stream as closed itself
    bool hatali = bayrak & NGTCP2_STREAM_CLOSE_FLAG_APP_ERROR_CODE_SET;
    // Only a close that carries an application error code fails a sending stream, and only when it
    // has no error yet.
    if (a->gonderir && !a->gonderme_hatasi && hatali) {
      a->gonderme_hatasi = fmt::format("akış karşı taraftan durduruldu (kod {})", kod);
    }
    // A receiver still waiting for data sees the close as a reset with this code.
    if (a->alir && !a->fin_geldi && !a->sifirlama_kodu && !a->durduruldu) a->sifirlama_kodu = kod;
    c.tampondaki_ -= a->serbest_birak();
    a->parcalar.clear();  // QUIC no longer points into them
    a->okuma.uyandir();
    c.pencere_sinyali_.uyandir();
    return 0;
  }

  // Only streams that receive take the reset code. Their buffered incoming bytes are dropped at
  // once, not left for a reader.
  static int akis_sifirlandi(ngtcp2_conn*, std::int64_t id, std::uint64_t, std::uint64_t kod, void* u, void*) {
    auto& c = b(u);
    auto* a = c.uzak_akis(id);
    if (!a || !a->alir) return 0;
    a->sifirlama_kodu = kod;
    c.gelenleri_at(*a);
    return 0;
  }

  // Registered for both bidirectional and unidirectional limits. Any opener waiting for stream
  // credit re-checks.
  static int yerel_akis_kredisi(ngtcp2_conn*, std::uint64_t, void* u) {
    b(u).akis_sinyali_.uyandir();
    return 0;
  }

  static int akis_kredisi(ngtcp2_conn*, std::int64_t id, std::uint64_t, void* u, void*) {
    auto& c = b(u);
    // Only a stream marked blocked goes back on the write list. The flag is cleared first, so it
    // is queued once.
    if (auto* a = c.akis(id); a && a->engelli) {
      a->engelli = false;
      c.yazma_listesine(*a);
    }
    return 0;
  }

  // Fills ngtcp2's random bytes from libsodium.
  static void rastgele(std::uint8_t* hedef, std::size_t boy, const ngtcp2_rand_ctx*) { randombytes_buf(hedef, boy); }

  static int yeni_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* jeton, std::size_t, void* u) {
    auto& c = b(u);
    // The endpoint fills the new id and its stateless-reset token.
    c.uc_->yeni_cid(*cid, jeton);
    // It then maps the id to this connection, so datagrams carrying it are routed here. This needs
    // the BaglantiIc to be owned by a shared_ptr.
    c.uc_->cid_ekle(*cid, c.shared_from_this());
    return 0;
  }

  static int cid_kaldir(ngtcp2_conn*, const ngtcp2_cid* cid, void* u) {
    auto& c = b(u);
    // Removes the id from the endpoint's routing, passing this connection along with it.
    c.uc_->cid_sil(*cid, &c);
    return 0;
  }

  static ngtcp2_callbacks hepsi(bool sunucu) {
    // Zero-initialised, so any handler not set below stays null.
    ngtcp2_callbacks g{};
    // A server only receives a client Initial; a client sends one and may receive a Retry.
    if (sunucu) {
      g.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
    } else {
      g.client_initial = ngtcp2_crypto_client_initial_cb;
      g.recv_retry = ngtcp2_crypto_recv_retry_cb;
    }
    g.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
    g.encrypt = ngtcp2_crypto_encrypt_cb;
    g.decrypt = ngtcp2_crypto_decrypt_cb;
    g.hp_mask = ngtcp2_crypto_hp_mask_cb;
    g.update_key = ngtcp2_crypto_update_key_cb;
    g.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
    g.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
    g.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
    g.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
    g.handshake_completed = el_sikisma_tamam;
    g.recv_stream_data = akis_verisi;
    g.acked_stream_data_offset = onaylandi;
    g.stream_open = akis_acildi;
    g.stream_close = akis_kapandi;
    g.stream_reset = akis_sifirlandi;
    g.extend_max_local_streams_bidi = yerel_akis_kredisi;
    g.extend_max_local_streams_uni = yerel_akis_kredisi;
    g.extend_max_stream_data = akis_kredisi;
    g.rand = rastgele;
    g.get_new_connection_id = yeni_cid;
    g.remove_connection_id = cid_kaldir;
    return g;
  }
};

ngtcp2_callbacks BaglantiIc::geri_cagirmalar(bool sunucu) { return Geri::hepsi(sunucu); }

// The crypto layer holds a conn ref whose user data is the BaglantiIc; this gives it the ngtcp2
// connection.
ngtcp2_conn* BaglantiIc::conn_bul(ngtcp2_crypto_conn_ref* ref) { return static_cast<BaglantiIc*>(ref->user_data)->conn_; }

}  // namespace ekran::tasima
