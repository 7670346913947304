/*
 * Runs a QUIC endpoint over one datagram socket, serialised on one strand. A receive loop reads
 * batches into fixed slots and routes each datagram by its destination connection id to a
 * BaglantiIc. For a server, an unknown id may instead admit a new connection under KabulSinirlari;
 * after each batch, every connection touched is written. Unknown or refused clients get stateless
 * answers (Version Negotiation, Retry, CONNECTION_CLOSE) that create no connection. When the
 * socket is full, gonder keeps one batch and a list of connections to write again once bosalt
 * drains it. kapat ends everything once; ended stranger connections feed a throttled memory
 * give-back.
 */
#include "ekran/tasima/uc_nokta_ic.hpp"

#include <malloc.h>

#include <algorithm>
#include <map>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <ngtcp2/ngtcp2_crypto.h>
#include <sodium.h>

#include "ortak/engelleyen.hpp"

namespace ekran::tasima {

namespace {

// Enough receive slots for about 64 KiB of datagrams per wake-up, and never fewer than four.
std::size_t alma_yeri_sayisi(std::size_t paket) { return std::max<std::size_t>(4, 65536 / paket); }

// How long a client may take to come back with the token of our Retry.
constexpr ngtcp2_duration JETON_OMRU = 10 * NGTCP2_SECONDS;

// Memory goes back to the system once no stranger's connection has ended for this long, and at most
// this often.
constexpr std::chrono::seconds IADE_SESSIZLIGI{2};
constexpr std::chrono::seconds IADE_ARASI{30};

}  // namespace

// The socket's datagram limit and segment count size the buffers: one contiguous receive block cut
// into paket_siniri-sized slots, and send room for en_cok_parca datagrams. Both secrets are random
// per endpoint, so reset and Retry tokens made elsewhere do not verify here.
UcNoktaIc::UcNoktaIc(asio::any_io_executor yurutucu, std::unique_ptr<DatagramSoketi> soket, UcNoktaAyari ayar)
    : yerel(soket->yerel_adres()),
      paket_siniri(soket->en_buyuk_yuk()),
      yurutucu_(yurutucu),
      serit_(asio::make_strand(yurutucu)),
      soket_(std::move(soket)),
      ayar_(std::move(ayar)),
      kabul_sinyali_(serit_),
      iade_zamanlayici_(serit_) {
  randombytes_buf(sifirlama_sirri_.data(), sifirlama_sirri_.size());
  randombytes_buf(jeton_sirri_.data(), jeton_sirri_.size());
  // The local address is copied once into ngtcp2's sockaddr form for building paths.
  std::memcpy(&yerel_adres_, yerel.data(), yerel.size());
  yerel_boy_ = static_cast<ngtcp2_socklen>(yerel.size());
  auto yer = alma_yeri_sayisi(paket_siniri);
  alma_.resize(yer * paket_siniri);
  yerler_.resize(yer);
  for (std::size_t i = 0; i < yer; ++i) {
    yerler_[i].tampon = std::span<std::uint8_t>(alma_).subspan(i * paket_siniri, paket_siniri);
  }
  // A socket that reports 0 segments still sends one datagram per call.
  en_cok_parca_ = std::max<std::size_t>(1, soket_->en_cok_parca());
  gonderim_.resize(en_cok_parca_ * paket_siniri);
}

UcNoktaIc::~UcNoktaIc() = default;

// The loop holds a shared_ptr, keeping the endpoint alive until the socket closes.
void UcNoktaIc::baslat() { asio::co_spawn(serit_, alma_dongusu(shared_from_this()), asio::detached); }

const ngtcp2_path& UcNoktaIc::yol(const asio::ip::udp::endpoint& uzak, ngtcp2_path_storage& ps) const {
  // The returned path points into `ps`, so the caller must keep `ps` alive while using it.
  ngtcp2_path_storage_init(&ps, &yerel_adres_.sa, yerel_boy_,
                           static_cast<const ngtcp2_sockaddr*>(static_cast<const void*>(uzak.data())),
                           static_cast<ngtcp2_socklen>(uzak.size()), nullptr);
  return ps.path;
}

awaitable<void> UcNoktaIc::alma_dongusu(std::shared_ptr<UcNoktaIc> u) {
  for (;;) {
    auto n = co_await u->soket_->al(u->yerler_);
    // Checked after each wake-up: a receive failure or kapat ends the loop, and with it the loop's
    // hold on the endpoint.
    if (!n || u->kapali_) break;
    // One timestamp serves the whole batch.
    auto ts = simdi_ns();
    for (std::size_t i = 0; i < *n; ++i) u->datagram_isle(u->yerler_[i], ts);
    // Answer after the whole batch: acknowledgements and data then share packets.
    auto dokunulanlar = std::move(u->dokunulanlar_);
    u->dokunulanlar_.clear();
    for (auto& b : dokunulanlar) b->yaz();
  }
}

void UcNoktaIc::datagram_isle(const AlinanDatagram& d, ngtcp2_tstamp ts) {
  auto veri = std::span<const std::uint8_t>(d.tampon.data(), d.uzunluk);
  if (veri.empty()) return;  // ngtcp2 asserts on an empty datagram
  ngtcp2_version_cid vc;
  // Reads only the version and the connection ids; CID_BOYU gives the length of short-header ids,
  // which do not carry it.
  int r = ngtcp2_pkt_decode_version_cid(&vc, veri.data(), veri.size(), CID_BOYU);
  if (r == NGTCP2_ERR_VERSION_NEGOTIATION) {
    // Only to a datagram as large as an Initial, so that we never amplify a small one.
    if (ayar_.sunucu && !kapali_ && veri.size() >= NGTCP2_MAX_UDP_PAYLOAD_SIZE) surum_anlasmasi(vc, d.kaynak);
    return;
  }
  // Anything else that fails to decode is dropped unanswered.
  if (r != 0) return;
  std::shared_ptr<BaglantiIc> b;
  // A known id is routed to its connection whatever its state, on client endpoints too.
  if (auto it = cidler_.find(Cid(vc.dcid, vc.dcidlen)); it != cidler_.end()) {
    b = it->second;
  } else {
    // Only an open server creates connections, and a version 0 packet (Version Negotiation) never
    // opens one.
    if (!ayar_.sunucu || kapali_ || vc.version == 0) return;
    ngtcp2_pkt_hd hd;
    // ngtcp2_accept turns away anything that is not a valid first packet from a client.
    if (ngtcp2_accept(&hd, veri.data(), veri.size()) != 0) return;
    b = yeni_baglanti(hd, d.kaynak, ts);
    if (!b) return;
  }
  ngtcp2_path_storage ps;
  b->paket_al(yol(d.kaynak, ps), veri, ts);
  // Each connection is listed once per batch, however many of its datagrams arrived.
  if (std::find(dokunulanlar_.begin(), dokunulanlar_.end(), b) == dokunulanlar_.end()) {
    dokunulanlar_.push_back(std::move(b));
  }
}

// Checks run in a fixed order: verify any Retry token, count the live server connections, and
// refuse a peer over its per-address limits. Next, send a Retry to an unproven peer whenever any
// pool is under pressure. Only after that may existing connections be dropped to make room.
std::shared_ptr<BaglantiIc> UcNoktaIc::yeni_baglanti(const ngtcp2_pkt_hd& hd, const asio::ip::udp::endpoint& kaynak,
                                                     ngtcp2_tstamp ts) {
  const auto& sinir = ayar_.kabul;
  std::optional<ngtcp2_cid> ilk_dcid;
  // A Retry token is recognised by its first byte; a peer with any other token counts as unproven.
  if (hd.type == NGTCP2_PKT_INITIAL && hd.token.len > 0 && hd.token.base[0] == NGTCP2_CRYPTO_TOKEN_MAGIC_RETRY) {
    ngtcp2_cid c;
    // Passes only for a token this endpoint made for this source address and this dcid within
    // JETON_OMRU; `c` receives the client's original dcid from before the Retry.
    if (ngtcp2_crypto_verify_retry_token(&c, hd.token.base, hd.token.len, jeton_sirri_.data(), jeton_sirri_.size(),
                                         hd.version, static_cast<const ngtcp2_sockaddr*>(kaynak.data()),
                                         static_cast<ngtcp2_socklen>(kaynak.size()), &hd.dcid,
                                         JETON_OMRU, ts) != 0) {
      // A bad or stale token is refused with INVALID_TOKEN instead of another Retry, so a client
      // cannot loop on Retries.
      reddet(hd, kaynak, NGTCP2_INVALID_TOKEN);
      return nullptr;
    }
    ilk_dcid = c;
  }
  // Connections that closed are no longer counted; a closing one holds nothing worth counting.
  std::size_t el_sikisan = 0, bekleyen = 0, adresten = 0, adresten_el_sikisan = 0;
  // This endpoint's own client connections are not counted.
  for (auto& [p, b] : hepsi_) {
    if (!b->sunucu_mu()) continue;
    const bool el_sikisiyor = b->durum() == BaglantiIc::Durum::ElSikisma;
    const bool canli = el_sikisiyor || b->durum() == BaglantiIc::Durum::Acik;
    el_sikisan += el_sikisiyor;
    bekleyen += canli && !b->kabul_edildi;
    // Per-address counts compare the IP only, so connections from different ports of one host add
    // up.
    if (canli && b->uzak.address() == kaynak.address()) {
      ++adresten;
      adresten_el_sikisan += el_sikisiyor;
    }
  }
  // With the defaults, a host with 8 live connections, or 2 still in handshake, is refused even
  // with a valid token.
  if (adresten >= sinir.adres_basina || adresten_el_sikisan >= sinir.adres_basina_el_sikisan) {
    reddet(hd, kaynak, NGTCP2_CONNECTION_REFUSED);
    return nullptr;
  }
  const bool el_sikisma_dolu = el_sikisan >= sinir.el_sikisan;
  // Only a peer that has proven its address may take another's place.
  if (!ilk_dcid && (el_sikisma_dolu || bekleyen >= sinir.kabulsuz || el_sikisan >= sinir.dogrulama_esigi ||
                    adresten_el_sikisan > 0)) {
    // Without a verified token, a peer gets a Retry when the handshake or unaccepted pool is full,
    // when 16 or more are in handshake, or when its address already has one in handshake; a Retry
    // keeps no state.
    retry_gonder(hd, kaynak, ts);
    return nullptr;
  }
  // The two pools yer_ac may drop from: every connection in handshake, or live unaccepted ones the
  // session does not protect.
  auto el_sikisiyor = [](const BaglantiIc& b) { return b.durum() == BaglantiIc::Durum::ElSikisma; };
  auto birakilabilir = [](const BaglantiIc& b) {
    return (b.durum() == BaglantiIc::Durum::ElSikisma || b.durum() == BaglantiIc::Durum::Acik) && !b.korunuyor &&
           !b.kabul_edildi;
  };
  if (el_sikisma_dolu) {
    if (!yer_ac(kaynak.address(), el_sikisiyor)) {
      reddet(hd, kaynak, NGTCP2_CONNECTION_REFUSED);
      return nullptr;
    }
    // The connection just dropped is taken off the unaccepted count before the next check.
    --bekleyen;
  }
  // Runs after the handshake eviction, so one proven peer may drop up to two connections, one from
  // each pool.
  if (bekleyen >= sinir.kabulsuz && !yer_ac(kaynak.address(), birakilabilir)) {
    reddet(hd, kaynak, NGTCP2_CONNECTION_REFUSED);
    return nullptr;
  }
  // On a setup failure nothing is registered and the packet is dropped.
  auto yeni = BaglantiIc::sunucu_kur(shared_from_this(), hd, kaynak, *ayar_.sunucu, sinir, ilk_dcid);
  if (!yeni) return nullptr;
  // hepsi_, keyed by raw pointer, holds the owning reference; bitti erases by the same pointer.
  hepsi_.emplace(yeni->get(), *yeni);
  return std::move(*yeni);
}

// Groups pool members by IP, counting them and keeping each address's oldest by kurulus, then
// picks the address holding the most, ties going to the older oldest. Example: kaynak holds 1 and
// another address holds 3; since 3 >= 1 + 2, that address's oldest is dropped. If the other
// address held 2, the newcomer would be refused.
bool UcNoktaIc::yer_ac(const asio::ip::address& kaynak, const std::function<bool(const BaglantiIc&)>& havuzda) {
  struct Adres {
    std::size_t sayi = 0;
    BaglantiIc* en_eski = nullptr;
  };
  std::map<asio::ip::address, Adres> adresler;
  for (auto& [p, b] : hepsi_) {
    if (!b->sunucu_mu() || !havuzda(*b)) continue;
    auto& a = adresler[b->uzak.address()];
    ++a.sayi;
    if (!a.en_eski || b->kurulus < a.en_eski->kurulus) a.en_eski = b.get();
  }
  const Adres* secilen = nullptr;
  for (auto& [adres, a] : adresler) {
    if (!secilen || a.sayi > secilen->sayi ||
        (a.sayi == secilen->sayi && a.en_eski->kurulus < secilen->en_eski->kurulus)) {
      secilen = &a;
    }
  }
  auto kendi = adresler.find(kaynak);
  const std::size_t kendisi = kendi == adresler.end() ? 0 : kendi->second.sayi;
  // A newcomer whose address holds none of them always gets in: a tablet among strangers that fill
  // every place. Others only even the counts out, so that a flood cannot keep trading places.
  if (!secilen || (kendisi > 0 && secilen->sayi < kendisi + 2)) return false;
  // Only that single oldest connection is dropped.
  secilen->en_eski->yer_acmak_icin_dusur();
  return true;
}

void UcNoktaIc::reddet(const ngtcp2_pkt_hd& hd, const asio::ip::udp::endpoint& kaynak, std::uint64_t kod) {
  std::array<std::uint8_t, NGTCP2_MAX_UDP_PAYLOAD_SIZE> paket;
  // Built from the client's header alone, with the ids swapped: the client's scid becomes our
  // dcid.
  auto n = ngtcp2_crypto_write_connection_close(paket.data(), paket.size(), hd.version, &hd.scid, &hd.dcid, kod,
                                                nullptr, 0);
  if (n > 0) ham_gonder(kaynak, std::span(paket.data(), static_cast<std::size_t>(n)));
}

// A fresh random scid becomes the client's next dcid. The token binds the source address, that
// scid and the original dcid, with `ts` as its issue time, which is what yeni_baglanti verifies
// when the client returns.
void UcNoktaIc::retry_gonder(const ngtcp2_pkt_hd& hd, const asio::ip::udp::endpoint& kaynak, ngtcp2_tstamp ts) {
  ngtcp2_cid scid;
  scid.datalen = CID_BOYU;
  randombytes_buf(scid.data, scid.datalen);
  std::array<std::uint8_t, NGTCP2_CRYPTO_MAX_RETRY_TOKENLEN> jeton;
  auto jn = ngtcp2_crypto_generate_retry_token(jeton.data(), jeton_sirri_.data(), jeton_sirri_.size(), hd.version,
                                               static_cast<const ngtcp2_sockaddr*>(kaynak.data()),
                                               static_cast<ngtcp2_socklen>(kaynak.size()), &scid, &hd.dcid, ts);
  // If token generation fails, the Initial is dropped unanswered.
  if (jn < 0) return;
  std::array<std::uint8_t, NGTCP2_MAX_UDP_PAYLOAD_SIZE> paket;
  auto n = ngtcp2_crypto_write_retry(paket.data(), paket.size(), hd.version, &hd.scid, &scid, &hd.dcid, jeton.data(),
                                     static_cast<std::size_t>(jn));
  if (n > 0) ham_gonder(kaynak, std::span(paket.data(), static_cast<std::size_t>(n)));
}

void UcNoktaIc::ham_gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> paket) {
  // Answers without a connection are dropped while the socket is full, as a lost datagram would be.
  if (!tikali_ && !soket_kapali_) soket_->gonder(hedef, paket, paket.size());
}

void UcNoktaIc::surum_anlasmasi(const ngtcp2_version_cid& vc, const asio::ip::udp::endpoint& kaynak) {
  std::array<std::uint8_t, 256> paket;
  // Offers QUIC v1 only; `rastgele` fills the header's unused bits with one random byte.
  const std::uint32_t surumler[] = {NGTCP2_PROTO_VER_V1};
  std::uint8_t rastgele;
  randombytes_buf(&rastgele, 1);
  auto n = ngtcp2_pkt_write_version_negotiation(paket.data(), paket.size(), rastgele, vc.scid, vc.scidlen, vc.dcid,
                                                vc.dcidlen, surumler, 1);
  if (n > 0) ham_gonder(kaynak, std::span(paket.data(), static_cast<std::size_t>(n)));
}

// Each new id gets a stateless reset token derived from the id and the endpoint's secret.
void UcNoktaIc::yeni_cid(ngtcp2_cid& cid, std::uint8_t* jeton) {
  cid.datalen = CID_BOYU;
  randombytes_buf(cid.data, CID_BOYU);
  ngtcp2_crypto_generate_stateless_reset_token(jeton, sifirlama_sirri_.data(), sifirlama_sirri_.size(), &cid);
}

void UcNoktaIc::kabul_kuyruguna(std::shared_ptr<BaglantiIc> b) {
  // After close, connections that finish their handshake are not queued.
  if (kapali_) return;
  kabul_kuyrugu_.push_back(std::move(b));
  kabul_sinyali_.uyandir();
}

void UcNoktaIc::bitti(BaglantiIc* b) {
  // Only a server connection whose peer was never accepted schedules a memory give-back.
  if (b->sunucu_mu() && !b->kabul_edildi) bellek_iadesi_planla();
  // Erasing drops the endpoint's reference, so the connection may be destroyed here if nothing
  // else holds it.
  hepsi_.erase(b);
}

void UcNoktaIc::bellek_iadesi_planla() {
  // Updated on every such end, so a pending wait stretches until ends stop for IADE_SESSIZLIGI.
  son_yabanci_bitisi_ = std::chrono::steady_clock::now();
  if (iade_planli_ || kapali_) return;
  iade_planli_ = true;
  iade_bekle(IADE_SESSIZLIGI);
}

void UcNoktaIc::iade_bekle(std::chrono::steady_clock::duration sure) {
  iade_zamanlayici_.expires_after(sure);
  // Holds only a weak pointer, so a waiting timer does not keep the endpoint alive.
  iade_zamanlayici_.async_wait([w = weak_from_this()](std::error_code ec) {
    auto u = w.lock();
    if (!u || ec || u->kapali_) return;
    // glibc keeps what the runtime's threads freed in their arenas; after a burst of strangers that
    // can be hundreds of MB that nothing uses. Giving it back holds the arenas' locks for a while
    // (a few hundred ms with a busy heap), so only once the burst is over, and not often.
    const auto simdi = std::chrono::steady_clock::now();
    // Example: last end at 10 s and last give-back at 0 s give max(12, 30) = 30 s, so the timer is
    // set again for the remainder.
    const auto hazir = std::max(u->son_yabanci_bitisi_ + IADE_SESSIZLIGI, u->son_iade_ + IADE_ARASI);
    if (simdi < hazir) {
      u->iade_bekle(hazir - simdi);
      return;
    }
    u->iade_planli_ = false;
    u->son_iade_ = simdi;
    if (u->ayar_.bellek_iadesi) {
      // Posted to the plain executor, off the strand.
      asio::post(u->yurutucu_, u->ayar_.bellek_iadesi);
    } else {
      // glibc's malloc_trim runs on the blocking pool, so the strand does not wait for it.
      ortak::engelleyen_havuz().calistir([] { malloc_trim(0); });
    }
  });
}

// True means the batch was sent, or the socket is closed and there is nowhere to send. On the
// first failure the batch is copied, because the caller's buffer may be reused, and one bosalt
// drain starts. While blocked, later batches are not kept; their connection only goes on the list
// to write again.
bool UcNoktaIc::gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri, std::size_t parca,
                       BaglantiIc& b) {
  if (soket_kapali_) return true;
  if (!tikali_ && soket_->gonder(hedef, veri, parca)) return true;
  if (!tikali_) {
    tikali_ = true;
    bekleyen_.assign(veri.begin(), veri.end());
    bekleyen_hedef_ = hedef;
    bekleyen_parca_ = parca;
    asio::co_spawn(serit_, bosalt(shared_from_this()), asio::detached);
  }
  tikaliyken_bekle(b);
  return false;
}

// Duplicates are found by owner comparison, which needs no lock on the weak pointers.
void UcNoktaIc::tikaliyken_bekle(BaglantiIc& b) {
  auto w = b.weak_from_this();
  for (auto& v : yazmayi_bekleyenler_) {
    if (!v.owner_before(w) && !w.owner_before(v)) return;
  }
  yazmayi_bekleyenler_.push_back(std::move(w));
}

// Waits for writability and retries the kept batch until it goes out, then clears the blocked
// state and writes every listed connection still alive. A failed wait or a closed socket ends the
// drain with tikali_ still set.
awaitable<void> UcNoktaIc::bosalt(std::shared_ptr<UcNoktaIc> u) {
  for (;;) {
    auto r = co_await u->soket_->yazilabilir();
    if (!r || u->soket_kapali_) co_return;
    if (u->soket_->gonder(u->bekleyen_hedef_, u->bekleyen_, u->bekleyen_parca_)) break;
  }
  u->tikali_ = false;
  u->bekleyen_.clear();
  // Moved out before writing, so connections that block again during yaz are listed for the next
  // drain.
  auto bekleyenler = std::move(u->yazmayi_bekleyenler_);
  u->yazmayi_bekleyenler_.clear();
  for (auto& w : bekleyenler) {
    if (auto b = w.lock()) b->yaz();
  }
}

// Connections queued when their handshake finished may have closed since, and those are skipped.
// Returns null once the endpoint is closed, or when the signal wait reports false.
awaitable<std::shared_ptr<BaglantiIc>> UcNoktaIc::kabul(std::shared_ptr<UcNoktaIc> u) {
  for (;;) {
    while (!u->kabul_kuyrugu_.empty()) {
      auto b = std::move(u->kabul_kuyrugu_.front());
      u->kabul_kuyrugu_.pop_front();
      if (b->durum() == BaglantiIc::Durum::Acik) co_return b;
    }
    if (u->kapali_) co_return nullptr;
    bool uyandi = co_await u->kabul_sinyali_.bekle();
    if (!uyandi) co_return nullptr;
  }
}

awaitable<ortak::Sonuc<std::shared_ptr<BaglantiIc>>> UcNoktaIc::baglan(std::shared_ptr<UcNoktaIc> u,
                                                                      asio::ip::udp::endpoint adres) {
  if (u->kapali_) co_return ortak::hata("bağlantı kurulamadı: uç nokta kapalı");
  if (!u->ayar_.istemci) co_return ortak::hata("bağlantı kurulamadı: bu uç nokta bağlantı açmaz");
  auto b = BaglantiIc::istemci_kur(u, adres, *u->ayar_.istemci);
  if (!b) co_return ortak::hata(b.error());
  // Held in hepsi_ from the start, so kapat reaches it while its handshake is still pending.
  u->hepsi_.emplace(b->get(), *b);
  (*b)->yaz();
  // Suspends until the handshake ends either way; a failure keeps its reason under a general
  // prefix.
  auto r = co_await BaglantiIc::el_sikisma_bekle(*b);
  if (!r) co_return ortak::hata(ortak::Hata::sebepli("bağlantı kurulamadı", r.error()));
  co_return std::move(*b);
}

// Runs only once. Connections are copied out first, so the loop is unaffected if they leave hepsi_
// during uc_kapaniyor. The socket closes after the connections have been told, which ends the
// receive loop and any drain. The signal wakes a waiting kabul, which then returns null.
void UcNoktaIc::kapat(std::uint64_t kod, const std::string& neden) {
  if (kapali_) return;
  kapali_ = true;
  std::vector<std::shared_ptr<BaglantiIc>> hepsi;
  for (auto& [p, b] : hepsi_) hepsi.push_back(b);
  for (auto& b : hepsi) b->uc_kapaniyor(kod, neden);
  hepsi_.clear();
  cidler_.clear();
  soket_->kapat();
  soket_kapali_ = true;
  kabul_kuyrugu_.clear();
  kabul_sinyali_.uyandir();
  yazmayi_bekleyenler_.clear();
  iade_zamanlayici_.cancel();
}

}  // namespace ekran::tasima
