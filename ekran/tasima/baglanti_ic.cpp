/*
 * Drives one QUIC connection through ngtcp2 on the endpoint's strand. Set-up fills ngtcp2's
 * settings and transport parameters, creates the ngtcp2 connection and opens the TLS session;
 * incoming datagrams go through ngtcp2_conn_read_pkt, and yaz() batches outgoing packets for the
 * endpoint. One steady timer follows ngtcp2's expiry, and the generation counter nesil_ turns
 * stale timer callbacks into no-ops. A close moves the state to Kapaniyor, where late packets get
 * our close packet again until a closing period ends, then to Bitti, where son() unregisters the
 * connection ids, deletes the ngtcp2 connection and hands the connection back to the endpoint.
 */
#include "ekran/tasima/baglanti_ic.hpp"

#include <algorithm>
#include <cstring>

#include <asio/post.hpp>
#include <sodium.h>

#include "ekran/tasima/uc_nokta_ic.hpp"
#include "ortak/utf8.hpp"

namespace ekran::tasima {

namespace {

// The capacity handed to AkisIc::vektorler, so one stream offers at most this many buffers per
// write.
constexpr std::size_t VEKTOR_SAYISI = 16;

// Example: 250 ms becomes 250 * NGTCP2_MILLISECONDS, that is 250,000,000 ns.
ngtcp2_duration ns(std::chrono::milliseconds m) {
  return static_cast<ngtcp2_duration>(m.count()) * NGTCP2_MILLISECONDS;
}

// Copies the raw sockaddr that ngtcp2 reports into an asio endpoint; resize records its length, so
// IPv4 and IPv6 addresses both come through.
asio::ip::udp::endpoint uc_noktasi(const ngtcp2_addr& a) {
  asio::ip::udp::endpoint e;
  std::memcpy(e.data(), a.addr, a.addrlen);
  e.resize(a.addrlen);
  return e;
}

}  // namespace

// --- set-up ---

BaglantiIc::BaglantiIc(std::shared_ptr<UcNoktaIc> uc, const asio::ip::udp::endpoint& uzak, TasimaAyariPtr tasima)
    : serit(uc->serit()),
      uzak(uzak),
      uc_(std::move(uc)),
      tasima_(std::move(tasima)),
      durum_sinyali_(serit),
      zamanlayici_(serit),
      akis_sinyali_(serit),
      pencere_sinyali_(serit) {
  // ngtcp2's crypto layer reaches the ngtcp2_conn through &ref_ and conn_bul, so the object must
  // stay where it is while TLS holds that pointer; both factories create it with make_shared.
  ref_.get_conn = conn_bul;
  ref_.user_data = this;
}

// son() deletes conn_ and sets it to null; this only covers a connection that never reached son(),
// such as one whose tls_kur failed after creation.
BaglantiIc::~BaglantiIc() {
  if (conn_) ngtcp2_conn_del(conn_);
}

// Shared by both roles; sunucu_kur overrides some fields afterwards.
void BaglantiIc::ayarlari_doldur(ngtcp2_settings& s, ngtcp2_transport_params& p, ngtcp2_tstamp ts) const {
  const auto& t = *tasima_;
  ngtcp2_settings_default(&s);
  s.initial_ts = ts;
  s.initial_rtt = ns(t.ilk_rtt);
  s.cc_algo = NGTCP2_CC_ALGO_BBR;
  // A handshake that makes no progress within the idle time-out will not make any.
  s.handshake_timeout = ns(t.bosta_kalma);
  if (t.mtu_kesfi) {
    s.max_tx_udp_payload_size = std::min(t.mtu_ust_sinir, uc_->paket_siniri);
  } else {
    s.max_tx_udp_payload_size = std::min(t.ilk_mtu, uc_->paket_siniri);
    s.no_tx_udp_payload_size_shaping = 1;
    s.no_pmtud = 1;
  }
  // These are the credits advertised to the peer: per stream, for the whole connection, and the
  // number of streams of each direction it may open.
  ngtcp2_transport_params_default(&p);
  p.initial_max_stream_data_bidi_local = t.akis_penceresi;
  p.initial_max_stream_data_bidi_remote = t.akis_penceresi;
  p.initial_max_stream_data_uni = t.akis_penceresi;
  p.initial_max_data = t.baglanti_penceresi;
  p.initial_max_streams_bidi = t.cift_yonlu_akis;
  p.initial_max_streams_uni = t.tek_yonlu_akis;
  p.max_idle_timeout = ns(t.bosta_kalma);
  // Tells the peer never to send datagrams larger than this endpoint accepts.
  p.max_udp_payload_size = uc_->paket_siniri;
}

// Needs conn_ to exist and sunucu_ to be set, because the TLS session is opened for that role and
// the stream id counters depend on it.
ortak::Sonuc<> BaglantiIc::tls_kur(const TlsYapilandirmasi& tls) {
  auto t = TlsOturumu::ac(tls, &ref_, sunucu_);
  if (!t) return ortak::hata(t.error());
  tls_.emplace(std::move(*t));
  ngtcp2_conn_set_tls_native_handle(conn_, tls_->yerel());
  if (tasima_->canli_tutma.count() > 0) ngtcp2_conn_set_keep_alive_timeout(conn_, ns(tasima_->canli_tutma));
  // The peer opens its streams from these ids on.
  sonraki_uzak_[1] = sunucu_ ? 0 : 1;
  sonraki_uzak_[0] = sunucu_ ? 2 : 3;
  return {};
}

ortak::Sonuc<std::shared_ptr<BaglantiIc>> BaglantiIc::sunucu_kur(std::shared_ptr<UcNoktaIc> uc, const ngtcp2_pkt_hd& hd,
                                                                const asio::ip::udp::endpoint& uzak,
                                                                const SunucuAyari& ayar, const KabulSinirlari& sinir,
                                                                const std::optional<ngtcp2_cid>& ilk_dcid) {
  auto b = std::make_shared<BaglantiIc>(uc, uzak, ayar.tasima);
  b->sunucu_ = true;
  ngtcp2_cid scid;
  std::uint8_t jeton[NGTCP2_STATELESS_RESET_TOKENLEN];
  // Fills our source connection id and the stateless reset token that goes with it.
  uc->yeni_cid(scid, jeton);
  ngtcp2_settings s;
  ngtcp2_transport_params p;
  b->kurulus = simdi_ns();
  b->ayarlari_doldur(s, p, b->kurulus);
  // A stalled handshake gives its place up long before the idle time-out would.
  s.handshake_timeout = ns(sinir.el_sikisma_suresi);
  p.initial_max_streams_uni = sinir.tek_yonlu_akis;
  // Until acceptance the connection credit is the smaller of the two limits, and the rest waits in
  // ek_pencere_ for kabul_et. Example: 64 KiB and 16 MiB give 64 KiB now and 16 MiB − 64 KiB
  // later.
  p.initial_max_data = std::min(sinir.kabulsuz_pencere, sinir.baglanti_penceresi);
  b->ek_pencere_ = sinir.baglanti_penceresi - p.initial_max_data;
  // original_dcid must name the id of the client's very first Initial, which the Retry token
  // carried when there was a Retry.
  p.original_dcid = ilk_dcid ? *ilk_dcid : hd.dcid;
  if (ilk_dcid) {
    // The client's Initial now goes to the id of our Retry; the client checks that id against
    // the transport parameters.
    p.retry_scid_present = 1;
    p.retry_scid = hd.dcid;
    s.token = hd.token;
  }
  p.stateless_reset_token_present = 1;
  std::memcpy(p.stateless_reset_token, jeton, sizeof jeton);
  auto geri = geri_cagirmalar(true);
  ngtcp2_path_storage ps;
  if (int r = ngtcp2_conn_server_new(&b->conn_, &hd.scid, &scid, &uc->yol(uzak, ps), hd.version, &geri, &s, &p, nullptr,
                                     b.get());
      r != 0) {
    return ortak::hata("bağlantı kurulamadı", ngtcp2_strerror(r));
  }
  if (auto t = b->tls_kur(*ayar.tls); !t) return ortak::hata(t.error());
  b->ilk_dcid_ = hd.dcid;
  // Both ids are routed here only after creation and TLS have succeeded, so a failure leaves no
  // routing entry behind.
  uc->cid_ekle(scid, b);
  uc->cid_ekle(hd.dcid, b);
  return b;
}

ortak::Sonuc<std::shared_ptr<BaglantiIc>> BaglantiIc::istemci_kur(std::shared_ptr<UcNoktaIc> uc,
                                                                 const asio::ip::udp::endpoint& uzak,
                                                                 const IstemciAyari& ayar) {
  auto b = std::make_shared<BaglantiIc>(uc, uzak, ayar.tasima);
  ngtcp2_cid dcid, scid;
  dcid.datalen = UcNoktaIc::CID_BOYU;
  // The client picks a random destination id of CID_BOYU bytes for its first Initial; replies come
  // back to scid.
  randombytes_buf(dcid.data, dcid.datalen);
  std::uint8_t jeton[NGTCP2_STATELESS_RESET_TOKENLEN];
  uc->yeni_cid(scid, jeton);
  ngtcp2_settings s;
  ngtcp2_transport_params p;
  b->ayarlari_doldur(s, p, simdi_ns());
  auto geri = geri_cagirmalar(false);
  ngtcp2_path_storage ps;
  if (int r = ngtcp2_conn_client_new(&b->conn_, &dcid, &scid, &uc->yol(uzak, ps), NGTCP2_PROTO_VER_V1, &geri, &s, &p,
                                     nullptr, b.get());
      r != 0) {
    return ortak::hata("bağlantı kurulamadı", ngtcp2_strerror(r));
  }
  if (auto t = b->tls_kur(*ayar.tls); !t) return ortak::hata(t.error());
  uc->cid_ekle(scid, b);
  return b;
}

// Exports the channel binding first; when that fails the state stays ElSikisma. Only after success
// are waiters woken and a server connection queued, so the endpoint's kabul() yields completed
// handshakes only.
bool BaglantiIc::el_sikisma_bitti() {
  auto bag = tls_->kanal_bagi();
  if (!bag) return false;
  kanal_bagi = *bag;
  durum_ = Durum::Acik;
  durum_sinyali_.uyandir();
  if (sunucu_) uc_->kabul_kuyruguna(shared_from_this());
  return true;
}

// --- packets in ---

void BaglantiIc::paket_al(const ngtcp2_path& yol, std::span<const std::uint8_t> veri, ngtcp2_tstamp ts) {
  // Once ended, packets are ignored.
  if (durum_ == Durum::Bitti) return;
  if (durum_ == Durum::Kapaniyor) {
    // Answer late packets with our close again, ever more rarely: 1st, 2nd, 4th, 8th...
    ++kapanista_gelen_;
    // n & (n − 1) clears the lowest set bit, so it is zero only for powers of two. Example: for n
    // = 6, 6 & 5 = 4, so nothing is sent.
    if (!kapanis_paketi_.empty() && (kapanista_gelen_ & (kapanista_gelen_ - 1)) == 0) {
      uc_->gonder(kapanis_hedefi_, kapanis_paketi_, kapanis_paketi_.size(), *this);
    }
    return;
  }
  ngtcp2_pkt_info pi{};
  // The RTT is refreshed only after a read succeeds.
  if (int r = ngtcp2_conn_read_pkt(conn_, &yol, &pi, veri.data(), veri.size(), ts); r != 0) {
    okuma_hatasi(r);
    return;
  }
  ngtcp2_conn_stat st;
  ngtcp2_conn_get_conn_stat(conn_, &st);
  // smoothed_rtt is in nanoseconds, and the division truncates: 12.7 ms gives 12.
  rtt_ms.store(static_cast<std::uint32_t>(st.smoothed_rtt / NGTCP2_MILLISECONDS), std::memory_order_relaxed);
}

void BaglantiIc::okuma_hatasi(int hata) {
  // kapanisa_gir and son can let the endpoint drop its reference, so this copy keeps the object
  // alive until the method returns.
  auto koru = shared_from_this();
  switch (hata) {
    // The peer closed the connection. Its code and reason are recorded and no close of our own is
    // written, so kapanis_paketi_ stays empty and late packets get no answer.
    case NGTCP2_ERR_DRAINING: {
      ngtcp2_connection_close_error e;
      ngtcp2_conn_get_connection_close_error(conn_, &e);
      kapanis_.kod = e.error_code;
      kapanis_.uygulama = e.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION;
      kapanis_.uzaktan = true;
      // The peer's reason bytes need not be valid UTF-8; they are converted lossily.
      kapanis_.neden = ortak::utf8_kayipli(std::string_view(reinterpret_cast<const char*>(e.reason), e.reasonlen));
      if (kapanis_.neden.empty() && !kapanis_.uygulama) kapanis_.neden = fmt::format("QUIC hata kodu {:#x}", e.error_code);
      kapanisa_gir();
      return;
    }
    // These end the connection at once, with no close packet and no closing period.
    case NGTCP2_ERR_DROP_CONN:
    case NGTCP2_ERR_RETRY:
      kapanis_ = KapanisBilgisi{0, "bağlantı düşürüldü", false, false};
      son();
      return;
    case NGTCP2_ERR_CRYPTO: {
      auto uyari = ngtcp2_conn_get_tls_alert(conn_);
      ngtcp2_connection_close_error e;
      // The TLS alert is mapped to a QUIC crypto error code, which the peer receives in our close.
      ngtcp2_connection_close_error_set_transport_error_tls_alert(&e, uyari, nullptr, 0);
      kapanis_ = KapanisBilgisi{e.error_code, fmt::format("TLS hatası (uyarı {})", uyari), false, false};
      kapanis_paketi_gonder(e);
      kapanisa_gir();
      return;
    }
    default:
      hata_ile_kapat(hata);
  }
}

void BaglantiIc::hata_ile_kapat(int hata) {
  auto koru = shared_from_this();
  ngtcp2_connection_close_error e;
  // Any other library error is mapped to a transport error code, sent in a close, and followed by
  // the closing period.
  ngtcp2_connection_close_error_set_transport_error_liberr(&e, hata, nullptr, 0);
  kapanis_ = KapanisBilgisi{e.error_code, fmt::format("QUIC hatası: {}", ngtcp2_strerror(hata)), false, false};
  kapanis_paketi_gonder(e);
  kapanisa_gir();
}

// --- packets out ---

void BaglantiIc::yazma_planla() {
  // The flag coalesces requests. It is cleared before yaz() runs, so a request made during yaz()
  // schedules another pass. The weak pointer keeps queued work from holding the connection alive.
  if (yazma_planli_ || !canli()) return;
  yazma_planli_ = true;
  asio::post(serit, [w = weak_from_this()] {
    if (auto b = w.lock()) {
      b->yazma_planli_ = false;
      b->yaz();
    }
  });
}

void BaglantiIc::yazma_listesine(AkisIc& a) {
  // A stream enters yazilacaklar_ at most once, guarded by its flag, and only while akislar_ still
  // holds it. A write is scheduled either way.
  if (!a.yazma_listesinde && a.gonderecek_var()) {
    if (auto it = akislar_.find(a.id); it != akislar_.end()) {
      yazilacaklar_.push_back(it->second);
      a.yazma_listesinde = true;
    }
  }
  yazma_planla();
}

void BaglantiIc::yaz() {
  if (!canli()) return;
  if (uc_->tikali()) {
    // The endpoint calls back when its socket drains, instead of this loop spinning.
    uc_->tikaliyken_bekle(*this);
    return;
  }
  auto koru = shared_from_this();
  const auto ts = simdi_ns();
  const auto tampon = uc_->gonderim_tamponu();
  const std::size_t paket = ngtcp2_conn_get_max_tx_udp_payload_size(conn_);
  // Packets per batch: the endpoint's segment limit, capped by how many full packets fit the
  // buffer, and at least 1. Example: a 64 KiB buffer with 1452-byte packets fits 45; with
  // en_cok_parca 10 it is 10.
  const std::size_t en_cok = std::max<std::size_t>(1, std::min(uc_->en_cok_parca(), tampon.size() / paket));
  // The congestion controller's pacing: at most one send quantum now, the timer brings the rest.
  const std::size_t kota = std::max(ngtcp2_conn_get_send_quantum(conn_), paket);

  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi{};
  std::size_t dolu = 0, parca = 0, adet = 0, giden = 0;
  asio::ip::udp::endpoint hedef;
  bool tikandi = false;
  // Sends the dolu bytes as one batch of parca-byte segments, where the last segment may be
  // shorter. A failed send stops the loop, and giden still counts those bytes.
  auto bosalt = [&] {
    if (dolu == 0) return;
    if (!uc_->gonder(hedef, tampon.first(dolu), parca, *this)) tikandi = true;
    giden += dolu;
    dolu = 0;
    adet = 0;
  };
  std::array<ngtcp2_vec, VEKTOR_SAYISI> vek;

  while (!tikandi) {
    std::shared_ptr<AkisIc> a;
    // Streams at the front with nothing left to send drop out and lose their flag.
    while (!yazilacaklar_.empty()) {
      if (yazilacaklar_.front()->gonderecek_var()) {
        a = yazilacaklar_.front();
        break;
      }
      yazilacaklar_.front()->yazma_listesinde = false;
      yazilacaklar_.pop_front();
    }
    std::size_t vn = 0, vbayt = 0;
    // MORE lets ngtcp2 answer WRITE_MORE and keep the packet open for further stream data. With no
    // stream, id −1 writes only control and ACK frames.
    std::uint32_t bayrak = NGTCP2_WRITE_STREAM_FLAG_MORE;
    if (a) {
      vn = a->vektorler(vek.data(), vek.size());
      for (std::size_t i = 0; i < vn; ++i) vbayt += vek[i].len;
      if (a->fin_hazir(vbayt)) bayrak |= NGTCP2_WRITE_STREAM_FLAG_FIN;
    }
    ngtcp2_ssize akis_bayti = -1;
    auto n = ngtcp2_conn_writev_stream(conn_, &ps.path, &pi, tampon.data() + dolu, paket, &akis_bayti, bayrak,
                                       a ? a->id : -1, vek.data(), vn, ts);
    if (a) {
      // Round robin: a stream with more to send goes behind the others, one packet at a time.
      if (!yazilacaklar_.empty() && yazilacaklar_.front() == a) yazilacaklar_.pop_front();
      if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
        a->engelli = true;
      } else if (n == NGTCP2_ERR_STREAM_SHUT_WR || n == NGTCP2_ERR_STREAM_NOT_FOUND) {
        // Only the peer's STOP_SENDING shuts a stream we still write to. Its queued bytes stop
        // counting against the window: QUIC will not deliver them.
        if (!a->gonderme_hatasi) a->gonderme_hatasi = "akış karşı taraftan durduruldu";
        tampondaki_ -= a->serbest_birak();
        pencere_sinyali_.uyandir();
      } else if (akis_bayti >= 0) {
        a->gonderilen += static_cast<std::uint64_t>(akis_bayti);
        // FIN counts as sent only when every offered byte was consumed; otherwise it goes out with
        // a later packet.
        if ((bayrak & NGTCP2_WRITE_STREAM_FLAG_FIN) && static_cast<std::size_t>(akis_bayti) == vbayt) a->fin_gitti = true;
      }
      if (a->gonderecek_var()) {
        yazilacaklar_.push_back(a);
      } else {
        a->yazma_listesinde = false;
      }
    }
    // The packet is unfinished, or this stream could not be written. The loop writes again at the
    // same offset dolu, so other streams can fill it.
    if (n == NGTCP2_ERR_WRITE_MORE || n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
        n == NGTCP2_ERR_STREAM_NOT_FOUND) {
      continue;
    }
    if (n < 0) {
      // Whatever is already batched goes out before the error close.
      bosalt();
      hata_ile_kapat(static_cast<int>(n));
      return;
    }
    // Zero means ngtcp2 has nothing more to send now.
    if (n == 0) break;
    auto boy = static_cast<std::size_t>(n);
    auto yeni_hedef = uc_noktasi(ps.path.remote);
    // A batch needs one destination and equal segments, with only the last one shorter.
    if (adet > 0 && (boy > parca || yeni_hedef != hedef)) {
      // This packet cannot join the batch: send the batch, then start over with the packet.
      auto onceki = dolu;
      bosalt();
      // The new packet was written after the batch at offset onceki, so it moves to the buffer's
      // start and begins the next batch.
      std::memmove(tampon.data(), tampon.data() + onceki, boy);
      if (tikandi) break;  // the packet is lost; QUIC will send its contents again
    }
    if (adet == 0) {
      hedef = yeni_hedef;
      parca = boy;
    }
    dolu += boy;
    ++adet;
    // A shorter packet must end the batch. Example: with parca 1200, an 800-byte packet joins and
    // the batch goes out.
    if (boy < parca || adet >= en_cok || dolu + paket > tampon.size()) bosalt();
    if (giden + dolu >= kota) break;
  }
  if (!tikandi) bosalt();
  // Tells ngtcp2 when packets left, for its pacing, then re-arms the timer because the expiry may
  // have moved.
  ngtcp2_conn_update_pkt_tx_time(conn_, ts);
  zamanlayici_kur();
}

// --- the timer ---

void BaglantiIc::zamanlayici_kur() {
  if (!canli()) return;
  auto son_an = ngtcp2_conn_get_expiry(conn_);
  // The timer is re-armed only when ngtcp2's expiry changes. Bumping nesil_ makes any callback
  // already pending return without acting.
  if (son_an == kurulu_zaman_) return;
  kurulu_zaman_ = son_an;
  ++nesil_;
  if (son_an == UINT64_MAX) {
    zamanlayici_.cancel();
    return;
  }
  // simdi_ns and this timer share steady_clock's epoch, so ngtcp2's timestamp converts directly.
  zamanlayici_.expires_at(asio::steady_timer::time_point(std::chrono::nanoseconds(son_an)));
  zamanlayiciyi_bekle();
}

void BaglantiIc::zamanlayiciyi_bekle() {
  // Cancellation arrives with ec set and is ignored.
  zamanlayici_.async_wait([w = weak_from_this(), n = nesil_](std::error_code ec) {
    if (ec) return;
    if (auto b = w.lock()) b->zaman_doldu(n);
  });
}

void BaglantiIc::zaman_doldu(std::uint64_t nesil) {
  if (nesil != nesil_) return;
  // Reset so the next zamanlayici_kur re-arms even for the same expiry.
  kurulu_zaman_ = UINT64_MAX;
  // While closing, the timer measures the closing period, and its end finishes the connection.
  if (durum_ == Durum::Kapaniyor) {
    son();
    return;
  }
  if (durum_ == Durum::Bitti) return;
  if (int r = ngtcp2_conn_handle_expiry(conn_, simdi_ns()); r != 0) {
    // Idle and handshake time-outs end silently, with no close packet.
    if (r == NGTCP2_ERR_IDLE_CLOSE) {
      kapanis_ = KapanisBilgisi{0, "bağlantı zaman aşımına uğradı", false, false};
      son();
    } else if (r == NGTCP2_ERR_HANDSHAKE_TIMEOUT) {
      kapanis_ = KapanisBilgisi{0, "el sıkışma zaman aşımına uğradı", false, false};
      son();
    } else {
      hata_ile_kapat(r);
    }
    return;
  }
  // Expiry may call for retransmissions or probes; yaz() also re-arms the timer.
  yaz();
}

// --- closing ---

void BaglantiIc::kapanis_paketi_gonder(const ngtcp2_connection_close_error& ccerr) {
  // When ngtcp2 writes nothing or fails, the buffer is emptied, and late packets then get no
  // answer. The destination falls back to uzak when ngtcp2 leaves the path empty.
  kapanis_paketi_.resize(uc_->paket_siniri);
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi{};
  auto n = ngtcp2_conn_write_connection_close(conn_, &ps.path, &pi, kapanis_paketi_.data(), kapanis_paketi_.size(),
                                              &ccerr, simdi_ns());
  if (n <= 0) {
    kapanis_paketi_.clear();
    return;
  }
  kapanis_paketi_.resize(static_cast<std::size_t>(n));
  kapanis_hedefi_ = ps.path.remote.addrlen > 0 ? uc_noktasi(ps.path.remote) : uzak;
  uc_->gonder(kapanis_hedefi_, kapanis_paketi_, kapanis_paketi_.size(), *this);
}

void BaglantiIc::uygulama_kapanisi_gonder(std::uint64_t kod, const std::string& neden) {
  ngtcp2_connection_close_error e;
  ngtcp2_connection_close_error_set_application_error(&e, kod, reinterpret_cast<const std::uint8_t*>(neden.data()),
                                                      neden.size());
  kapanis_ = KapanisBilgisi{kod, neden, true, false};
  kapanis_paketi_gonder(e);
}

void BaglantiIc::kapanisa_gir() {
  // The closing period: three probe time-outs, long enough for the peer to hear of the close.
  const auto sure = 3 * ngtcp2_conn_get_pto(conn_);
  durum_ = Durum::Kapaniyor;
  hepsini_uyandir();
  // Voids any wait on ngtcp2's expiry; from here on the timer measures only the closing period.
  kurulu_zaman_ = UINT64_MAX;
  ++nesil_;
  zamanlayici_.expires_after(std::chrono::nanoseconds(sure));
  zamanlayiciyi_bekle();
}

void BaglantiIc::kapat(std::uint64_t kod, const std::string& neden) {
  // Repeated calls do nothing once the connection is closing or has ended.
  if (!canli()) return;
  auto koru = shared_from_this();
  uygulama_kapanisi_gonder(kod, neden);
  kapanisa_gir();
}

void BaglantiIc::uc_kapaniyor(std::uint64_t kod, const std::string& neden) {
  auto koru = shared_from_this();
  if (canli()) uygulama_kapanisi_gonder(kod, neden);
  // No closing period: the endpoint is going away, so the connection ends at once.
  son();
}

void BaglantiIc::yer_acmak_icin_dusur() {
  if (!canli()) return;
  auto koru = shared_from_this();
  ngtcp2_connection_close_error e;
  ngtcp2_connection_close_error_set_transport_error(&e, NGTCP2_CONNECTION_REFUSED, nullptr, 0);
  kapanis_paketi_gonder(e);
  // Set after the send; kapanis_paketi_gonder does not read kapanis_.
  kapanis_ = KapanisBilgisi{NGTCP2_CONNECTION_REFUSED, "yer açmak için kapatıldı", false, false};
  son();
}

void BaglantiIc::kabul_et() {
  // Protection is recorded even on an ended or already accepted connection, but the window grows
  // at most once.
  korunuyor = true;
  if (kabul_edildi || !canli()) return;
  kabul_edildi = true;
  // The peer learns of it with the next MAX_DATA.
  if (ek_pencere_ > 0) ngtcp2_conn_extend_max_offset(conn_, ek_pencere_);
  // Schedules a write so the new MAX_DATA goes out soon.
  yazma_planla();
}

// Wakes every kind of waiter, so pending operations see the new state and can fail with
// kapanis_hatasi().
void BaglantiIc::hepsini_uyandir() {
  durum_sinyali_.uyandir();
  akis_sinyali_.uyandir();
  pencere_sinyali_.uyandir();
  for (auto& [id, a] : akislar_) a->okuma.uyandir();
  for (auto& kuyruk : gelen_akislar_) {
    for (auto& a : kuyruk) a->okuma.uyandir();
  }
}

void BaglantiIc::son() {
  if (durum_ == Durum::Bitti) return;
  auto koru = shared_from_this();
  durum_ = Durum::Bitti;
  // Stale timer callbacks become no-ops.
  ++nesil_;
  zamanlayici_.cancel();
  hepsini_uyandir();
  yazilacaklar_.clear();
  if (conn_) {
    // Every source id is removed from the endpoint's routing before conn_ is deleted; a server
    // also removes the client's first destination id.
    std::vector<ngtcp2_cid> cidler(ngtcp2_conn_get_num_scid(conn_));
    ngtcp2_conn_get_scid(conn_, cidler.data());
    for (auto& c : cidler) uc_->cid_sil(c, this);
    if (sunucu_) uc_->cid_sil(ilk_dcid_, this);
    ngtcp2_conn_del(conn_);
    conn_ = nullptr;
  }
  // The TLS session is released only after the ngtcp2 connection is gone.
  tls_.reset();
  for (auto& [id, a] : akislar_) a->parcalar.clear();
  // uc_ is released and bitti() runs last, since the endpoint may drop its reference there; koru
  // keeps the object alive until this returns.
  auto uc = std::move(uc_);
  uc->bitti(this);
}

ortak::Hata BaglantiIc::kapanis_hatasi() const {
  // With no reason text only the code is shown, as in "bağlantı kapandı (kod 0)".
  if (kapanis_.neden.empty()) return ortak::Hata{fmt::format("bağlantı kapandı (kod {})", kapanis_.kod)};
  return ortak::Hata::sebepli("bağlantı kapandı", kapanis_.neden);
}

}  // namespace ekran::tasima
