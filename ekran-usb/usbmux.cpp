/*
 * Implements the client side of usbmuxd connections. `hedef` picks the local socket or loopback
 * TCP on each call, and `usbmuxd_baglan` opens a stream there. `usbmux_yaz` and `usbmux_oku` each
 * frame one message: a 16-byte little-endian header (total length, version 1, type 8, tag)
 * followed by a plist payload. `cihaza_baglan` sends Connect, waits for one Result under a
 * deadline and hands back the bare socket, while `usbmux_dinle` sends Listen and then forwards
 * every later message to a channel. When a stop handle is given, it is registered for the whole
 * request so that shutting the socket down unblocks pending I/O.
 */
#include "ekran-usb/usbmux.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include <fmt/format.h>

namespace ekran::usb {

namespace {

using Tur = UsbmuxHatasi::Tur;
using Saat = std::chrono::steady_clock;

std::unexpected<UsbmuxHatasi> hata(Tur tur, std::string mesaj) {
  return std::unexpected(UsbmuxHatasi{tur, std::move(mesaj)});
}

std::unexpected<UsbmuxHatasi> sistem(int e) {
  // ECONNREFUSED gets its own kind so a caller can tell that nothing listens at the address; the
  // message is still the system's text for the errno.
  return std::unexpected(UsbmuxHatasi{e == ECONNREFUSED ? Tur::BaglantiReddedildi : Tur::Sistem,
                                      ortak::sistem_hatasi(e), e});
}

// connect() that rides out EINTR: the connection goes on in the background, so wait for it.
UsbmuxSonuc<> baglan(int fd, const sockaddr* adres, socklen_t boy) {
  if (::connect(fd, adres, boy) == 0) return {};
  if (errno != EINTR) return sistem(errno);
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return sistem(errno);
    }
    int e = 0;
    socklen_t n = sizeof e;
    // SO_ERROR holds the outcome of the connection that went on in the background; 0 means it is
    // established.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &n) != 0) return sistem(errno);
    if (e != 0) return sistem(e);
    return {};
  }
}

// Waits until the socket can be read or `son` passes.
UsbmuxSonuc<> okunabilir(int fd, Saat::time_point son) {
  for (;;) {
    // Rounding up keeps a remainder such as 0.4 ms at 1 ms, so the wait is not cut short before
    // the deadline really passes.
    auto kalan = std::chrono::ceil<std::chrono::milliseconds>(son - Saat::now());
    if (kalan.count() <= 0) return hata(Tur::ZamanAsimi, "usbmuxd: yanıt gelmedi");
    pollfd p{fd, POLLIN, 0};
    // poll takes an int timeout, so waits are capped at 60 s and the loop recomputes what is left;
    // EINTR and a 0 result just loop again.
    int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(kalan.count(), 60'000)));
    if (r > 0) return {};
    if (r < 0 && errno != EINTR) return sistem(errno);
  }
}

UsbmuxSonuc<> tam_oku(int fd, std::span<std::uint8_t> hedef, std::optional<Saat::time_point> son) {
  while (!hedef.empty()) {
    // The readiness wait comes before every recv, so `son` bounds the whole message rather than
    // each chunk.
    if (son) {
      if (auto r = okunabilir(fd, *son); !r) return r;
    }
    auto n = ::recv(fd, hedef.data(), hedef.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != ESHUTDOWN) return sistem(errno);
      n = 0;  // a shut-down connection is the end of the stream
    }
    // A close before the message is complete, even before its first header byte, is
    // BeklenmeyenSon; that is also how a listening ends when the service hangs up.
    if (n == 0) return hata(Tur::BeklenmeyenSon, "usbmuxd: bağlantı mesajın ortasında kapandı");
    hedef = hedef.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// Not ortak::hepsini_yaz: a send to a peer that has gone must fail, not raise SIGPIPE, and a send
// that takes nothing is an error of its own.
UsbmuxSonuc<> hepsini_gonder(int fd, std::span<const std::uint8_t> veri) {
  while (!veri.empty()) {
    auto n = ::send(fd, veri.data(), veri.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sistem(errno);
    }
    if (n == 0) return hata(Tur::SifirYazildi, "usbmuxd: gönderilemedi (0 bayt)");
    veri = veri.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// Least significant byte first: 316 (0x13C) becomes 3C 01 00 00.
void le32_yaz(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t le32_oku(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The port as the service wants it: its network-order bytes read as a little-endian number.
std::uint16_t ters_port(std::uint16_t port) { return static_cast<std::uint16_t>(port >> 8 | port << 8); }

// Where the service is reached now: the local socket when its file exists, otherwise TCP loopback.
struct Hedef {
  // Stays AF_INET unless `hedef` finds the local socket file; `boy` is filled in by `hedef`.
  int aile = AF_INET;
  sockaddr_storage adres{};
  socklen_t boy = 0;
  const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(&adres); }
};

UsbmuxSonuc<Hedef> hedef(const UsbmuxdAdresi& adres) {
  Hedef h;
  std::error_code ec;
  // An error while checking the file counts as absent, which falls back to TCP.
  if (!adres.yerel_soket.empty() && std::filesystem::exists(adres.yerel_soket, ec)) {
    auto* sa = reinterpret_cast<sockaddr_un*>(&h.adres);
    sa->sun_family = AF_UNIX;
    const auto& yol = adres.yerel_soket.native();
    // The path and its terminating NUL must both fit, so a path exactly as long as `sun_path` is
    // refused.
    if (yol.size() >= sizeof sa->sun_path) return sistem(ENAMETOOLONG);
    std::memcpy(sa->sun_path, yol.c_str(), yol.size() + 1);
    h.aile = AF_UNIX;
    h.boy = sizeof(sockaddr_un);
    return h;
  }
  auto* sa = reinterpret_cast<sockaddr_in*>(&h.adres);
  sa->sin_family = AF_INET;
  sa->sin_port = htons(adres.port);
  sa->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  h.boy = sizeof(sockaddr_in);
  return h;
}

// While it lives, a stop request shuts the socket down, so that a blocked send or receive returns.
ortak::Durdurma::Kayit durunca_kapat(const ortak::DurdurmaPtr& durdurma, int fd) {
  // Without a stop handle there is nothing to register, and an empty registration is returned.
  if (!durdurma) return {};
  return durdurma->kaydet([fd] { ::shutdown(fd, SHUT_RDWR); });
}

}  // namespace

UsbmuxSonuc<ortak::Tanimlayici> usbmuxd_baglan(const UsbmuxdAdresi& adres) {
  auto h = hedef(adres);
  if (!h) return std::unexpected(h.error());
  ortak::Tanimlayici s(::socket(h->aile, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.acik()) return sistem(errno);
  if (auto r = baglan(s.fd(), h->sa(), h->boy); !r) return std::unexpected(r.error());
  // Only TCP gets TCP_NODELAY, and failing to set it fails the whole connection.
  if (h->aile == AF_INET) {
    int bir = 1;
    if (::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &bir, sizeof bir) != 0) return sistem(errno);
  }
  return s;
}

bool usbmuxd_yanitliyor_mu(const UsbmuxdAdresi& adres, std::chrono::milliseconds sinir) {
  auto h = hedef(adres);
  if (!h) return false;
  // Non-blocking so that connect returns at once and the wait can be bounded by `sinir`.
  ortak::Tanimlayici s(::socket(h->aile, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.acik()) return false;
  if (::connect(s.fd(), h->sa(), h->boy) == 0) return true;
  // EINPROGRESS and EINTR both mean the attempt goes on; any other error means no answer.
  if (errno != EINPROGRESS && errno != EINTR) return false;
  auto son = Saat::now() + sinir;
  for (;;) {
    auto kalan = std::chrono::ceil<std::chrono::milliseconds>(son - Saat::now());
    if (kalan.count() <= 0) return false;
    pollfd p{s.fd(), POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(kalan.count()));
    if (r < 0 && errno == EINTR) continue;
    // A poll error or a timeout (r == 0) both count as not answering.
    if (r <= 0) return false;
    int e = 0;
    socklen_t n = sizeof e;
    return ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &e, &n) == 0 && e == 0;
  }
}

PlistSozlugu usbmux_sozlugu(std::string_view tur) {
  PlistSozlugu d;
  d.metin_koy("MessageType", tur);
  d.metin_koy("ClientVersionString", "ombry-dizoved");
  d.metin_koy("ProgName", "Ravez Oduvavi");
  d.sayi_koy("kLibUSBMuxVersion", 3);
  return d;
}

UsbmuxSonuc<> usbmux_yaz(int soket, std::uint32_t etiket, PlistSozlugu sozluk) {
  auto xml = sozluk.xml();
  if (!xml) return hata(Tur::Diger, "usbmuxd: plist yazılamadı");
  // Keeps header plus payload within the 32-bit length field.
  if (xml->size() > UINT32_MAX - USBMUX_BASLIK_BOYU) return hata(Tur::Diger, "usbmuxd: plist çok büyük");
  std::vector<std::uint8_t> tampon(USBMUX_BASLIK_BOYU + xml->size());
  // The length counts the header too: a 300-byte XML payload gives 316.
  le32_yaz(&tampon[0], static_cast<std::uint32_t>(tampon.size()));
  le32_yaz(&tampon[4], 1);   // surum
  le32_yaz(&tampon[8], 8);   // tur: a property-list message
  le32_yaz(&tampon[12], etiket);
  std::memcpy(tampon.data() + USBMUX_BASLIK_BOYU, xml->data(), xml->size());
  return hepsini_gonder(soket, tampon);
}

UsbmuxSonuc<PlistSozlugu> usbmux_oku(int soket, std::optional<std::chrono::steady_clock::time_point> son) {
  std::array<std::uint8_t, USBMUX_BASLIK_BOYU> baslik{};
  if (auto r = tam_oku(soket, baslik, son); !r) return std::unexpected(r.error());
  // surum, tur and etiket are not looked at.
  auto uzunluk = le32_oku(baslik.data());
  // The bounds are checked before allocating: 15 and 1048577 are refused, while 16 passes with an
  // empty payload that then fails as a plist.
  if (uzunluk < USBMUX_BASLIK_BOYU || uzunluk > USBMUX_EN_BUYUK_MESAJ)
    return hata(Tur::GecersizVeri, "usbmuxd: geçersiz mesaj boyu");
  std::vector<std::uint8_t> yuk(uzunluk - USBMUX_BASLIK_BOYU);
  if (auto r = tam_oku(soket, yuk, son); !r) return std::unexpected(r.error());
  auto d = PlistSozlugu::oku(yuk);
  if (!d) {
    // A root that is not a dictionary is GecersizVeri; every other parse failure is Diger.
    if (d.error() == PlistOkumaHatasi::SozlukDegil) return hata(Tur::GecersizVeri, "usbmuxd: sözlük değil");
    return hata(Tur::Diger, "usbmuxd: plist okunamadı");
  }
  return std::move(*d);
}

std::optional<std::uint64_t> usbmux_sonuc(const PlistSozlugu& yanit) {
  // The match is exact, so "result" or a missing MessageType gives none.
  if (yanit.metin("MessageType") != "Result") return std::nullopt;
  return yanit.sayi("Number");
}

UsbmuxSonuc<ortak::Tanimlayici> cihaza_baglan(std::uint64_t cihaz, std::uint16_t port, const UsbmuxdAdresi& adres,
                                              std::chrono::milliseconds yanit_suresi,
                                              const ortak::DurdurmaPtr& durdurma) {
  auto s = usbmuxd_baglan(adres);
  if (!s) return s;
  // Registered before the request is written, so a stop during the send or the wait for the reply
  // shuts the socket down and the blocked call fails.
  auto kayit = durunca_kapat(durdurma, s->fd());
  auto istek = usbmux_sozlugu("Connect");
  istek.sayi_koy("DeviceID", cihaz);
  // The two port bytes are swapped: 7182 (0x1C0E) is sent as 3612 (0x0E1C).
  istek.sayi_koy("PortNumber", ters_port(port));
  if (auto r = usbmux_yaz(s->fd(), USBMUX_ETIKETI, std::move(istek)); !r) return std::unexpected(r.error());
  // The time limit lives in this read alone, not on the socket: the pipe handed on has none.
  auto yanit = usbmux_oku(s->fd(), Saat::now() + yanit_suresi);
  if (!yanit) return std::unexpected(yanit.error());
  auto n = usbmux_sonuc(*yanit);
  if (!n) return hata(Tur::GecersizVeri, "usbmuxd: beklenmeyen yanıt");
  // Only 0 is success; for example 3 yields "usbmuxd: bağlanılamadı (3)".
  if (*n != 0) return hata(Tur::BaglantiReddedildi, fmt::format("usbmuxd: bağlanılamadı ({})", *n));
  kayit = {};  // the pipe belongs to the caller from here on
  // A stop that arrived before unregistration may already have shut the socket down, so the pipe
  // is not handed back.
  if (durdurma && durdurma->durdu()) return hata(Tur::Diger, "usbmuxd: durduruldu");
  return s;
}

UsbmuxSonuc<> usbmux_dinle(const ortak::Gonderici<PlistSozlugu>& gonderici, const UsbmuxdAdresi& adres,
                           const ortak::DurdurmaPtr& durdurma) {
  auto s = usbmuxd_baglan(adres);
  if (!s) return std::unexpected(s.error());
  auto kayit = durunca_kapat(durdurma, s->fd());
  if (auto r = usbmux_yaz(s->fd(), USBMUX_ETIKETI, usbmux_sozlugu("Listen")); !r) return r;
  // No deadline here: the Listen reply and the notices wait until data arrives, the stream ends or
  // a stop shuts it down.
  auto yanit = usbmux_oku(s->fd());
  if (!yanit) return std::unexpected(yanit.error());
  // A reply that is not a Result gives none, which also differs from 0 and is refused.
  if (usbmux_sonuc(*yanit) != std::uint64_t{0}) return hata(Tur::Diger, "usbmuxd: dinleme reddedildi");
  for (;;) {
    auto bildirim = usbmux_oku(s->fd());
    if (!bildirim) return std::unexpected(bildirim.error());
    // A failed hand-off means the receiver is gone, so the listening ends with success, noticed
    // only when the next notice arrives.
    if (!gonderici.gonder_dene(std::move(*bildirim))) return {};
  }
}

}  // namespace ekran::usb
