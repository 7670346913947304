// The presence probe on the scripted bus, and its service test against real sockets.
#include "ekran-usb/ipad_varligi.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include <gtest/gtest.h>
#include <libusb.h>

#include "ekran-usb/test/sahte_usb.hpp"
#include "ortak/test/gecici_klasor.hpp"

using namespace ekran::usb;
using ekran::IpadKablo;
using ekran::usb::test::SahteVeriYolu;
using namespace std::chrono_literals;

namespace {

// A loopback TCP socket listening with room for `bekleyen` connections not yet accepted (-1: bound
// only, not listening: connections are refused).
struct Dinleyici {
  // The port stays zero from value-initialisation, so bind takes a free ephemeral port, which
  // getsockname reads back into adres; with bekleyen -1, listen is skipped and a connect to that
  // port is refused.
  explicit Dinleyici(int bekleyen) : s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (bekleyen >= 0) ::listen(s.fd(), bekleyen);
    socklen_t n = sizeof sa;
    ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &n);
    // No local socket path is given, so only the TCP port is offered to the probe.
    adres = UsbmuxdAdresi{.yerel_soket = {}, .port = ntohs(sa.sin_port)};
  }
  ortak::Tanimlayici s;
  UsbmuxdAdresi adres;
};

}  // namespace

// One table row holds a test name, the descriptors the scripted bus lists (each either read or
// failing with a libusb code), and whether an iPad should be counted.
struct VeriYoluSatiri {
  const char* ad;
  std::vector<ekran::usb::UsbSonucu<AygitTanimi>> aygitlar;
  bool takili;
};

class KabloIpadVarligi : public testing::TestWithParam<VeriYoluSatiri> {};

// Each row's devices go on a fresh bus while the service listens, so apple is expected true in
// every row; the probe must also drop every context and device it took, leaving both live counts
// at zero.
TEST_P(KabloIpadVarligi, AppleVeUrunAraligiSayilirBaglamVeListeBirakilir) {
  auto yol = SahteVeriYolu::yap();
  for (const auto& t : GetParam().aygitlar) yol->ekle({.tanim = t});
  Dinleyici hizmet(8);
  auto k = ipad_var_mi(*yol, hizmet.adres);
  EXPECT_EQ(k, (IpadKablo{GetParam().takili, true}));
  EXPECT_EQ(yol->canli_baglam(), 0);
  EXPECT_EQ(yol->canli_aygit(), 0);
}

// The rows bracket the product range from both sides: 0x1290 and 0x12BF count, 0x128F and 0x12C0
// do not, and 0x1290 under vendor 0x18D1 does not either.
INSTANTIATE_TEST_SUITE_P(
    Tablo, KabloIpadVarligi,
    testing::Values(
        VeriYoluSatiri{"Bos", {}, false},
        VeriYoluSatiri{"IlkUrun", {AygitTanimi{0x05AC, 0x1290, 0}}, true},
        VeriYoluSatiri{"SonUrun", {AygitTanimi{0x05AC, 0x12BF, 0}}, true},
        VeriYoluSatiri{"AraliginAlti", {AygitTanimi{0x05AC, 0x128F, 0}}, false},
        VeriYoluSatiri{"AraliginUstu", {AygitTanimi{0x05AC, 0x12C0, 0}}, false},
        VeriYoluSatiri{"BaskaUretici", {AygitTanimi{0x18D1, 0x1290, 0}}, false},
        // An unreadable descriptor is passed over; the walk goes on.
        VeriYoluSatiri{"OkunamayanAtlanir",
                       {std::unexpected(LIBUSB_ERROR_IO), AygitTanimi{0x05AC, 0x12A8, 0}}, true}),
    [](const auto& i) { return std::string(i.param.ad); });

// Both USB failure points, the context and the device list, run in one loop; either gives takili
// false, but the service is still asked, so apple stays true and no context is left alive.
TEST(KabloIpadVarligiHata, UsbHatasiYanlisSayilirHizmetYineSorulur) {
  for (bool baglam : {true, false}) {
    SCOPED_TRACE(baglam ? "bağlam kurulamaz" : "liste alınamaz");
    auto yol = SahteVeriYolu::yap();
    yol->ekle({.tanim = AygitTanimi{0x05AC, 0x12A8, 0}});
    if (baglam)
      yol->baglam_hatasi(LIBUSB_ERROR_NO_MEM);
    else
      yol->liste_hatasi(LIBUSB_ERROR_IO);
    Dinleyici hizmet(8);
    EXPECT_EQ(ipad_var_mi(*yol, hizmet.adres), (IpadKablo{false, true}));
    EXPECT_EQ(yol->canli_baglam(), 0);
  }
}

TEST(KabloIpadVarligiHizmet, ReddedenVeSureIcindeKabulEtmeyenHizmetYok) {
  auto yol = SahteVeriYolu::yap();
  Dinleyici kapali(-1);
  EXPECT_FALSE(ipad_var_mi(*yol, kapali.adres).apple);

  // A backlog already full: the connection is not taken within the limit.
  Dinleyici dolu(0);
  ortak::Tanimlayici doldurucu(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(dolu.adres.port);
  // This connect must succeed so that the zero backlog is taken before the probe runs; the probe's
  // own connection then waits past the 50 ms limit and apple comes out false.
  ASSERT_EQ(::connect(doldurucu.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  EXPECT_FALSE(ipad_var_mi(*yol, dolu.adres, 50ms).apple);
}

// A Unix socket listens in a temporary folder while the TCP port refuses, so apple being true
// shows the probe asked the local socket rather than the port.
TEST(KabloIpadVarligiHizmet, YerelSoketVarsaOrayaSorulur) {
  ortak::test::GeciciKlasor k;
  auto yol_adi = k.yol() / "usbmuxd";
  ortak::Tanimlayici s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  // sa{} zeroed the last byte of sun_path and strncpy copies at most one less, so the path stays
  // terminated even when cut short.
  std::strncpy(sa.sun_path, yol_adi.c_str(), sizeof sa.sun_path - 1);
  ASSERT_EQ(::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(s.fd(), 8), 0);
  Dinleyici kapali(-1);  // TCP would be refused
  auto yol = SahteVeriYolu::yap();
  EXPECT_TRUE(ipad_var_mi(*yol, {.yerel_soket = yol_adi, .port = kapali.adres.port}).apple);
}
