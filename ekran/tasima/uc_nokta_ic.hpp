#pragma once
// The endpoint behind UcNokta: one datagram socket, the connection-id table that routes packets to
// connections, accepting and connecting. Everything runs on one strand.
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <ngtcp2/ngtcp2.h>

#include "ekran/tasima/baglanti_ic.hpp"
#include "ekran/tasima/uc_nokta.hpp"

namespace ekran::tasima {

// Connection ids: their bytes are random, so a few of them make a good hash.
struct Cid {
  std::array<std::uint8_t, NGTCP2_MAX_CIDLEN> b{};
  std::uint8_t n = 0;
  Cid() = default;
  Cid(const std::uint8_t* veri, std::size_t uzunluk) : n(static_cast<std::uint8_t>(uzunluk)) {
    std::memcpy(b.data(), veri, uzunluk);
  }
  explicit Cid(const ngtcp2_cid& c) : Cid(c.data, c.datalen) {}
  bool operator==(const Cid& o) const { return n == o.n && std::memcmp(b.data(), o.b.data(), n) == 0; }
};
struct CidOzeti {
  std::size_t operator()(const Cid& c) const {
    std::uint64_t h = 0;
    std::memcpy(&h, c.b.data(), 8);
    return static_cast<std::size_t>(h ^ c.n);
  }
};

// Held by the endpoint handle, by its connections until they end, and by its receive loop, which
// ends when kapat() closes the socket; kapat() comes from the handle's kapat or its destructor.
class UcNoktaIc : public std::enable_shared_from_this<UcNoktaIc> {
 public:
  static constexpr std::size_t CID_BOYU = 16;

  UcNoktaIc(asio::any_io_executor yurutucu, std::unique_ptr<DatagramSoketi> soket, UcNoktaAyari ayar);
  ~UcNoktaIc();
  void baslat();

  const asio::any_io_executor& serit() const { return serit_; }
  const asio::ip::udp::endpoint yerel;
  const std::size_t paket_siniri;  // the socket's largest datagram

  // --- handle operations, on the strand ---
  static awaitable<std::shared_ptr<BaglantiIc>> kabul(std::shared_ptr<UcNoktaIc> u);
  static awaitable<ortak::Sonuc<std::shared_ptr<BaglantiIc>>> baglan(std::shared_ptr<UcNoktaIc> u,
                                                                    asio::ip::udp::endpoint adres);
  void kapat(std::uint64_t kod, const std::string& neden);

  // --- for connections ---
  const ngtcp2_path& yol(const asio::ip::udp::endpoint& uzak, ngtcp2_path_storage& ps) const;
  void cid_ekle(const ngtcp2_cid& cid, const std::shared_ptr<BaglantiIc>& b) { cidler_[Cid(cid)] = b; }
  // Only while `sahip` owns it: a client may reuse another's first id.
  void cid_sil(const ngtcp2_cid& cid, const BaglantiIc* sahip) {
    if (auto it = cidler_.find(Cid(cid)); it != cidler_.end() && it->second.get() == sahip) cidler_.erase(it);
  }
  void yeni_cid(ngtcp2_cid& cid, std::uint8_t* jeton);
  void kabul_kuyruguna(std::shared_ptr<BaglantiIc> b);
  void bitti(BaglantiIc* b);
  // Room for one batch of datagrams.
  std::span<std::uint8_t> gonderim_tamponu() { return gonderim_; }
  std::size_t en_cok_parca() const { return en_cok_parca_; }
  // Sends a batch. False when the socket is full: the batch is kept and sent first once it drains,
  // and `b` is written again then.
  bool gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri, std::size_t parca,
              BaglantiIc& b);
  bool tikali() const { return tikali_; }
  void tikaliyken_bekle(BaglantiIc& b);

 private:
  static awaitable<void> alma_dongusu(std::shared_ptr<UcNoktaIc> u);
  static awaitable<void> bosalt(std::shared_ptr<UcNoktaIc> u);
  void datagram_isle(const AlinanDatagram& d, ngtcp2_tstamp ts);
  void surum_anlasmasi(const ngtcp2_version_cid& vc, const asio::ip::udp::endpoint& kaynak);
  // A connection for a client's first Initial, within the accept limits; null when the packet was
  // answered otherwise (refusal, Retry) or dropped.
  std::shared_ptr<BaglantiIc> yeni_baglanti(const ngtcp2_pkt_hd& hd, const asio::ip::udp::endpoint& kaynak,
                                            ngtcp2_tstamp ts);
  // Drops one connection that `havuzda` picks to make room for a newcomer from `kaynak`: the oldest
  // of the address that holds the most of them. False, and nothing dropped, when the newcomer's own
  // address holds some of them and no address at least two more.
  bool yer_ac(const asio::ip::address& kaynak, const std::function<bool(const BaglantiIc&)>& havuzda);
  // A stateless answer to a client's Initial: CONNECTION_CLOSE with `kod`, or a Retry.
  void reddet(const ngtcp2_pkt_hd& hd, const asio::ip::udp::endpoint& kaynak, std::uint64_t kod);
  void retry_gonder(const ngtcp2_pkt_hd& hd, const asio::ip::udp::endpoint& kaynak, ngtcp2_tstamp ts);
  void ham_gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> paket);
  // Memory back to the system once strangers' connections have stopped ending for a while
  // (UcNoktaAyari::bellek_iadesi).
  void bellek_iadesi_planla();
  void iade_bekle(std::chrono::steady_clock::duration sure);

  asio::any_io_executor yurutucu_;
  asio::any_io_executor serit_;
  std::unique_ptr<DatagramSoketi> soket_;
  UcNoktaAyari ayar_;
  bool kapali_ = false;        // no new connections; the close packets still go out
  bool soket_kapali_ = false;
  std::array<std::uint8_t, 32> sifirlama_sirri_{};
  std::array<std::uint8_t, 32> jeton_sirri_{};  // Retry tokens
  ngtcp2_sockaddr_union yerel_adres_{};
  ngtcp2_socklen yerel_boy_ = 0;

  std::unordered_map<Cid, std::shared_ptr<BaglantiIc>, CidOzeti> cidler_;
  std::unordered_map<BaglantiIc*, std::shared_ptr<BaglantiIc>> hepsi_;
  std::deque<std::shared_ptr<BaglantiIc>> kabul_kuyrugu_;
  Sinyal kabul_sinyali_;

  std::vector<std::uint8_t> alma_;
  std::vector<AlinanDatagram> yerler_;
  std::vector<std::shared_ptr<BaglantiIc>> dokunulanlar_;

  std::size_t en_cok_parca_ = 1;
  std::vector<std::uint8_t> gonderim_;
  bool tikali_ = false;
  std::vector<std::uint8_t> bekleyen_;
  asio::ip::udp::endpoint bekleyen_hedef_;
  std::size_t bekleyen_parca_ = 0;
  std::vector<std::weak_ptr<BaglantiIc>> yazmayi_bekleyenler_;

  asio::steady_timer iade_zamanlayici_;
  bool iade_planli_ = false;
  std::chrono::steady_clock::time_point son_yabanci_bitisi_, son_iade_;
};

}  // namespace ekran::tasima
