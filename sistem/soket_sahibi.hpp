#pragma once
// Which user holds the other end of a local TCP connection. The kernel reports it through its
// socket diagnostics (netlink, one socket looked up by its exact addresses and ports, as `ss -e`
// shows it); no privilege is needed. SO_PEERCRED answers only for Unix sockets.
//
// A connection's address and port say nothing of who made it: only the kernel's record of the
// other socket does, and only while a process holds that socket. A peer that has already closed
// (FIN_WAIT, TIME_WAIT) or is half-open is reported without an owner (inode 0, uid 0); such a peer
// is nobody's, so a connect-and-close flood is never taken for root's or the user's own.
#include <netinet/in.h>
#include <sys/types.h>

#include <optional>

#include "ortak/hata.hpp"
#include "ortak/tanimlayici.hpp"

namespace sistem {

// One netlink socket for the lookups of one thread; not shared between threads.
class SoketSahibiSorgusu {
 public:
  // Error: the socket diagnostics cannot be asked here (no netlink, or the kernel lacks them).
  static ortak::Sonuc<SoketSahibiSorgusu> ac();

  // The user of the process that holds the peer of `baglanti` (a connected TCP socket over IPv4 or
  // IPv6); none when no process holds it (closed, half-open, not found). Error: the kernel did not
  // answer the question (the descriptor is no TCP connection, or netlink failed).
  ortak::Sonuc<std::optional<uid_t>> karsi_ucun_sahibi(int baglanti);

  // The user of the process that listens on `adres` (IPv4, a given address and port); none when
  // nothing listens there. A listener on the wildcard address on that port counts.
  ortak::Sonuc<std::optional<uid_t>> dinleyicinin_sahibi(const sockaddr_in& adres);

  // Whether the peer of `baglanti` is held by a process of `kullanici`. A lookup that fails counts
  // as not.
  bool karsi_uc_kullanicinin(int baglanti, uid_t kullanici) {
    auto s = karsi_ucun_sahibi(baglanti);
    return s && *s && **s == kullanici;
  }

 private:
  explicit SoketSahibiSorgusu(ortak::Tanimlayici fd) : fd_(std::move(fd)) {}
  ortak::Tanimlayici fd_;
  unsigned sira_ = 0;
};

}  // namespace sistem
