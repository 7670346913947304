#include "sistem/soket_sahibi.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace sistem {

namespace {

// One socket's address and port in the form the diagnostics take them (network order).
struct Uc {
  std::array<__be32, 4> adres{};
  __be16 port = 0;
};

std::optional<Uc> uc_oku(const sockaddr_storage& a, int aile) {
  Uc u;
  if (aile == AF_INET) {
    const auto& s = reinterpret_cast<const sockaddr_in&>(a);
    u.adres[0] = s.sin_addr.s_addr;
    u.port = s.sin_port;
  } else if (aile == AF_INET6) {
    const auto& s = reinterpret_cast<const sockaddr_in6&>(a);
    std::memcpy(u.adres.data(), &s.sin6_addr, sizeof s.sin6_addr);
    u.port = s.sin6_port;
  } else {
    return std::nullopt;
  }
  return u;
}

bool ayni(const Uc& u, const __be32* adres, __be16 port, int aile) {
  std::size_t n = aile == AF_INET ? 1 : 4;
  return port == u.port && std::memcmp(adres, u.adres.data(), n * sizeof(__be32)) == 0;
}

// The kernel's record of the TCP socket whose own end is `kendi` and whose peer is `karsi`; with
// no peer (all zero) the listener on `kendi`. None when there is no such socket.
ortak::Sonuc<std::optional<inet_diag_msg>> sor(int fd, unsigned sira, int aile, const Uc& kendi, const Uc& karsi) {
  struct {
    nlmsghdr baslik;
    inet_diag_req_v2 istek;
  } soru{};
  soru.baslik.nlmsg_len = sizeof soru;
  soru.baslik.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  soru.baslik.nlmsg_flags = NLM_F_REQUEST;
  soru.baslik.nlmsg_seq = sira;
  soru.istek.sdiag_family = static_cast<__u8>(aile);
  soru.istek.sdiag_protocol = IPPROTO_TCP;
  soru.istek.idiag_states = ~0u;
  soru.istek.id.idiag_sport = kendi.port;
  soru.istek.id.idiag_dport = karsi.port;
  std::memcpy(soru.istek.id.idiag_src, kendi.adres.data(), sizeof soru.istek.id.idiag_src);
  std::memcpy(soru.istek.id.idiag_dst, karsi.adres.data(), sizeof soru.istek.id.idiag_dst);
  soru.istek.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  soru.istek.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  sockaddr_nl cekirdek{};
  cekirdek.nl_family = AF_NETLINK;
  ssize_t n;
  do {
    n = ::sendto(fd, &soru, sizeof soru, 0, reinterpret_cast<sockaddr*>(&cekirdek), sizeof cekirdek);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ortak::hata("soket tanılama sorulamadı", ortak::sistem_hatasi(errno));

  // The kernel answers within the send; what is left over from an earlier question is skipped.
  alignas(nlmsghdr) std::array<char, 8192> tampon;
  for (;;) {
    do {
      n = ::recv(fd, tampon.data(), tampon.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return ortak::hata("soket tanılama yanıt vermedi", ortak::sistem_hatasi(errno));
    auto kalan = static_cast<int>(n);
    for (auto* m = reinterpret_cast<nlmsghdr*>(tampon.data()); NLMSG_OK(m, kalan); m = NLMSG_NEXT(m, kalan)) {
      if (m->nlmsg_seq != sira) continue;
      if (m->nlmsg_type == NLMSG_ERROR) {
        int e = -static_cast<const nlmsgerr*>(NLMSG_DATA(m))->error;
        if (e == ENOENT) return std::optional<inet_diag_msg>{};
        return ortak::hata("soket tanılama yanıt vermedi", ortak::sistem_hatasi(e));
      }
      if (m->nlmsg_type != SOCK_DIAG_BY_FAMILY || m->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      return std::optional<inet_diag_msg>{*static_cast<const inet_diag_msg*>(NLMSG_DATA(m))};
    }
  }
}

}  // namespace

ortak::Sonuc<SoketSahibiSorgusu> SoketSahibiSorgusu::ac() {
  ortak::Tanimlayici fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd.acik()) return ortak::hata("soket tanılama açılamadı", ortak::sistem_hatasi(errno));
  return SoketSahibiSorgusu(std::move(fd));
}

ortak::Sonuc<std::optional<uid_t>> SoketSahibiSorgusu::karsi_ucun_sahibi(int baglanti) {
  sockaddr_storage yerel{}, uzak{};
  socklen_t boy = sizeof yerel;
  if (::getsockname(baglanti, reinterpret_cast<sockaddr*>(&yerel), &boy) != 0)
    return ortak::hata("bağlantı okunamadı", ortak::sistem_hatasi(errno));
  boy = sizeof uzak;
  // A connection whose peer reset it before this look has no peer any more.
  if (::getpeername(baglanti, reinterpret_cast<sockaddr*>(&uzak), &boy) != 0) {
    if (errno == ENOTCONN) return std::optional<uid_t>{};
    return ortak::hata("bağlantı okunamadı", ortak::sistem_hatasi(errno));
  }
  int aile = yerel.ss_family;
  auto bu = uc_oku(yerel, aile);
  auto karsi = uc_oku(uzak, aile);
  if (!bu || !karsi || uzak.ss_family != aile) return ortak::hata("bağlantı okunamadı: TCP bağlantısı değil");

  // The peer's socket: its own end is the connection's remote one.
  auto c = sor(fd_.fd(), ++sira_, aile, *karsi, *bu);
  if (!c) return ortak::hata(c.error());
  // The lookup falls back to a listener on the peer's address and port when no connection has
  // them: that is some other socket, not the peer.
  if (!*c || (*c)->idiag_state == TCP_LISTEN || !ayni(*karsi, (*c)->id.idiag_src, (*c)->id.idiag_sport, aile) ||
      !ayni(*bu, (*c)->id.idiag_dst, (*c)->id.idiag_dport, aile))
    return std::optional<uid_t>{};
  if ((*c)->idiag_inode == 0) return std::optional<uid_t>{};
  return std::optional<uid_t>{(*c)->idiag_uid};
}

ortak::Sonuc<std::optional<uid_t>> SoketSahibiSorgusu::dinleyicinin_sahibi(const sockaddr_in& adres) {
  Uc kendi;
  kendi.adres[0] = adres.sin_addr.s_addr;
  kendi.port = adres.sin_port;
  auto c = sor(fd_.fd(), ++sira_, AF_INET, kendi, Uc{});
  if (!c) return ortak::hata(c.error());
  if (!*c || (*c)->idiag_state != TCP_LISTEN || (*c)->id.idiag_sport != adres.sin_port || (*c)->idiag_inode == 0)
    return std::optional<uid_t>{};
  return std::optional<uid_t>{(*c)->idiag_uid};
}

}  // namespace sistem
