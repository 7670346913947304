/*
 * Implements DatagramSoketi over a non-blocking Linux UDP socket. udp_soketi_ac opens, binds and
 * enlarges the kernel buffers, then gives the socket and the address it actually got to UdpSoketi.
 * A send goes as one UDP_SEGMENT sendmsg when the kernel accepted that option at construction and
 * the data spans more than one segment, and otherwise as separate sendto calls. A send that finds
 * the queue full reports false so the caller can wait on yazilabilir. Receives fill up to the
 * caller's slots with one recvmmsg and wait for readability only when nothing is queued.
 */
#include "ekran/tasima/udp_soketi.hpp"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

namespace ekran::tasima {

namespace {

// An Ethernet frame's payload minus the IPv4 and UDP headers: peers may pad their first datagram
// up to this; larger datagrams would be fragmented on the way and are not expected.
constexpr std::size_t EN_BUYUK_YUK = 1472;
// One offloaded send carries at most one IP packet's worth of payload.
constexpr std::size_t EN_BUYUK_TOPLAM = 65507;
// 4 << 20 is 4194304 bytes, asked for each of the receive and send buffers.
constexpr int TAMPON_BOYU = 4 << 20;

class UdpSoketi final : public DatagramSoketi {
 public:
  UdpSoketi(asio::ip::udp::socket s, asio::ip::udp::endpoint yerel) : s_(std::move(s)), yerel_(yerel) {
    int sifir = 0;
    // Setting UDP_SEGMENT to 0 succeeds only where the kernel knows the option, so the result
    // decides whether offloaded sends are tried at all.
    gso_ = ::setsockopt(s_.native_handle(), SOL_UDP, UDP_SEGMENT, &sifir, sizeof sifir) == 0;
  }

  asio::ip::udp::endpoint yerel_adres() const override { return yerel_; }
  std::size_t en_buyuk_yuk() const override { return EN_BUYUK_YUK; }
  // With offload, 65507 / 1472 = 44 segments per call by integer division (44 × 1472 = 64768);
  // without it, one.
  std::size_t en_cok_parca() const override { return gso_ ? EN_BUYUK_TOPLAM / EN_BUYUK_YUK : 1; }

  // Returns false only when the very first datagram found the send queue full and nothing went
  // out; on a closed socket it returns true and sends nothing.
  bool gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri,
              std::size_t parca) override {
    if (!s_.is_open()) return true;
    // Offload is tried only when there is more than one segment: 3000 bytes with parca 1200 go as
    // one sendmsg that the kernel cuts into 1200, 1200 and 600.
    if (veri.size() > parca && gso_) {
      switch (gso_ile_gonder(hedef, veri, parca)) {
        case Durum::Gitti: return true;
        case Durum::Dolu: return false;
        // gso_ stays off for good, and the same data falls through to the one-by-one loop below,
        // so this call still sends it.
        case Durum::Desteksiz: gso_ = false; break;
      }
    }
    // For 3000 bytes with parca 1200 the slices start at 0, 1200 and 2400, the last one 600 bytes
    // long.
    for (std::size_t i = 0; i < veri.size(); i += parca) {
      auto p = veri.subspan(i, std::min(parca, veri.size() - i));
      auto n = ::sendto(s_.native_handle(), p.data(), p.size(), MSG_DONTWAIT,
                        static_cast<const sockaddr*>(static_cast<const void*>(hedef.data())), hedef.size());
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Queue full before anything went out: the caller may wait and retry the whole buffer.
        if (i == 0) return false;
        break;  // the rest is lost, as on a full network queue
      }
    }
    return true;
  }

  // Fails when the wait reports an error or the socket was closed while waiting.
  asio::awaitable<ortak::Sonuc<>> yazilabilir() override {
    std::error_code ec;
    co_await s_.async_wait(asio::ip::udp::socket::wait_write, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || !s_.is_open()) co_return ortak::hata("soket kapandı");
    co_return ortak::Sonuc<>{};
  }

  asio::awaitable<ortak::Sonuc<std::size_t>> al(std::span<AlinanDatagram> yerler) override {
    if (yerler.empty()) co_return 0;
    // Scratch arrays are sized to the slot count before the headers point into them.
    hazirla(yerler.size());
    for (;;) {
      if (!s_.is_open()) co_return ortak::hata("soket kapandı");
      // The headers are rebuilt on each pass because the kernel overwrites msg_namelen with the
      // sender's address size.
      for (std::size_t i = 0; i < yerler.size(); ++i) {
        iov_[i] = iovec{yerler[i].tampon.data(), yerler[i].tampon.size()};
        auto& h = mesajlar_[i].msg_hdr;
        h = msghdr{};
        h.msg_name = &adresler_[i];
        h.msg_namelen = sizeof(sockaddr_storage);
        h.msg_iov = &iov_[i];
        h.msg_iovlen = 1;
      }
      int n = ::recvmmsg(s_.native_handle(), mesajlar_.data(), static_cast<unsigned>(yerler.size()), MSG_DONTWAIT,
                         nullptr);
      if (n > 0) {
        for (int i = 0; i < n; ++i) {
          auto& y = yerler[static_cast<std::size_t>(i)];
          // Clamped so uzunluk never exceeds the slot's buffer.
          y.uzunluk = std::min<std::size_t>(mesajlar_[static_cast<std::size_t>(i)].msg_len, y.tampon.size());
          auto uzunluk = mesajlar_[static_cast<std::size_t>(i)].msg_hdr.msg_namelen;
          // kaynak takes the raw sockaddr bytes and their length, so IPv4 and IPv6 senders both
          // fit.
          std::memcpy(y.kaynak.data(), &adresler_[static_cast<std::size_t>(i)], uzunluk);
          y.kaynak.resize(uzunluk);
        }
        co_return static_cast<std::size_t>(n);
      }
      // Nothing queued, or an error an earlier send left behind (ICMP), which concerns no datagram
      // here: wait for the next one.
      std::error_code ec;
      // Only a failed wait ends the loop; after readability the receive is tried again.
      co_await s_.async_wait(asio::ip::udp::socket::wait_read, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return ortak::hata("soket kapandı", ec.message());
    }
  }

  // The error code keeps close from throwing; afterwards gonder returns true without sending and
  // al fails.
  void kapat() override {
    std::error_code ec;
    s_.close(ec);
  }

 private:
  enum class Durum { Gitti, Dolu, Desteksiz };

  // Sends the whole buffer with one sendmsg whose UDP_SEGMENT control message gives the segment
  // size, so the kernel does the splitting.
  Durum gso_ile_gonder(const asio::ip::udp::endpoint& hedef, std::span<const std::uint8_t> veri,
                       std::size_t parca) {
    iovec iov{const_cast<std::uint8_t*>(veri.data()), veri.size()};
    alignas(cmsghdr) char kontrol[CMSG_SPACE(sizeof(std::uint16_t))] = {};
    msghdr m{};
    m.msg_name = const_cast<void*>(static_cast<const void*>(hedef.data()));
    m.msg_namelen = static_cast<socklen_t>(hedef.size());
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = kontrol;
    m.msg_controllen = sizeof kontrol;
    auto* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_UDP;
    c->cmsg_type = UDP_SEGMENT;
    c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
    // The option carries the segment size as a 16-bit value.
    auto boy = static_cast<std::uint16_t>(parca);
    std::memcpy(CMSG_DATA(c), &boy, sizeof boy);
    if (::sendmsg(s_.native_handle(), &m, MSG_DONTWAIT) >= 0) return Durum::Gitti;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Durum::Dolu;
    // EIO: the route's device cannot segment; send one by one from now on.
    if (errno == EIO || errno == EINVAL || errno == EOPNOTSUPP) return Durum::Desteksiz;
    // Any other error counts as sent, so the data is dropped rather than sent again.
    return Durum::Gitti;
  }

  // Grows the scratch arrays and never shrinks them, so they are reused across calls.
  void hazirla(std::size_t n) {
    if (mesajlar_.size() >= n) return;
    mesajlar_.resize(n);
    iov_.resize(n);
    adresler_.resize(n);
  }

  asio::ip::udp::socket s_;
  asio::ip::udp::endpoint yerel_;
  bool gso_ = false;
  std::vector<mmsghdr> mesajlar_;
  std::vector<iovec> iov_;
  std::vector<sockaddr_storage> adresler_;
};

}  // namespace

ortak::Sonuc<std::unique_ptr<DatagramSoketi>> udp_soketi_ac(asio::any_io_executor yurutucu,
                                                            asio::ip::udp::endpoint yerel) {
  asio::ip::udp::socket s(yurutucu);
  std::error_code ec;
  s.open(yerel.protocol(), ec);
  // Each step runs only if the one before succeeded; a failure names the requested port.
  if (!ec) s.bind(yerel, ec);
  if (!ec) s.non_blocking(true, ec);
  if (ec) return ortak::hata(fmt::format("UDP {} portu açılamadı", yerel.port()), ec.message());
  // Larger kernel buffers ride out bursts; the kernel caps them at its own limits.
  s.set_option(asio::socket_base::receive_buffer_size(TAMPON_BOYU), ec);
  s.set_option(asio::socket_base::send_buffer_size(TAMPON_BOYU), ec);
  // Reads back the bound address, which holds the port the kernel chose when `yerel` asked for
  // port 0.
  auto gercek = s.local_endpoint(ec);
  if (ec) return ortak::hata("UDP soketinin adresi okunamadı", ec.message());
  return std::unique_ptr<DatagramSoketi>(new UdpSoketi(std::move(s), gercek));
}

}  // namespace ekran::tasima
