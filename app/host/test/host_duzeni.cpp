/*
 * Holds helpers for the host tests: fixed keys, a UDP discovery probe, a connection that only
 * records closes, and the HostDuzeni fixture. HostDuzeni builds a HostAyari over a temporary
 * folder, a fake clock and waiters, loopback and fixed screen answers. kur or oturumlarla_baslat
 * creates the host, and baslat runs it on the fixture's pool. The destructor stops the host, joins
 * the pool, and waits for the ended sessions' frame sources to be released. The log and the local
 * address are shared pointers, so the tests see what the host wrote and what it reads.
 */
#include "app/host/test/host_duzeni.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

#include <gtest/gtest.h>

#include "ortak/test/geri_donus.hpp"
#include "ortak/dosya.hpp"
#include "ortak/onaltilik.hpp"

namespace app::test {

namespace tasima = ekran::tasima;

// Every byte of the key is n, so different n give different keys, and anahtar_metni writes the
// same key as hex.
ekran::AcikAnahtar anahtar(std::uint8_t n) {
  ekran::AcikAnahtar a;
  a.fill(n);
  return a;
}

std::optional<std::string> kesif_yokla(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // SO_RCVTIMEO bounds recv at 2 seconds. A timeout or an empty reply gives none.
  timeval t{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  auto a = ortak::test::geri_donus_adresi(port);
  ::sendto(fd, "OMBD?", 5, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  char b[512];
  // A reply longer than 512 bytes is cut to 512, because a datagram's excess is dropped.
  auto n = ::recv(fd, b, sizeof b, 0);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  return std::string(b, static_cast<std::size_t>(n));
}

std::string anahtar_metni(std::uint8_t n) { return ortak::onaltilik_yaz(anahtar(n)); }

std::string buyuk_harf(std::string s) {
  // The cast to unsigned char keeps bytes above 127 valid input for toupper. Bytes are mapped one
  // at a time.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every stream open or accept fails with the same error, and kapanis completes at once with
// default close info.
KaydedenBaglanti::awaitable_akis KaydedenBaglanti::cift_yonlu_ac() { co_return ortak::hata("kayıt bağlantısı"); }
KaydedenBaglanti::awaitable_akis KaydedenBaglanti::cift_yonlu_kabul() { co_return ortak::hata("kayıt bağlantısı"); }
tasima::awaitable<ortak::Sonuc<std::unique_ptr<tasima::GonderAkisi>>> KaydedenBaglanti::tek_yonlu_ac() {
  co_return ortak::hata("kayıt bağlantısı");
}
tasima::awaitable<ortak::Sonuc<std::unique_ptr<tasima::AlAkisi>>> KaydedenBaglanti::tek_yonlu_kabul() {
  co_return ortak::hata("kayıt bağlantısı");
}
tasima::awaitable<tasima::KapanisBilgisi> KaydedenBaglanti::kapanis() { co_return tasima::KapanisBilgisi{}; }

void KaydedenBaglanti::kapat(std::uint64_t kod, std::string_view neden) {
  // Closes are appended under kapanislar_'s guard. kapanislar returns a copy, so the caller gets a
  // snapshot.
  kapanislar_.ile([&](auto& k) { k.emplace_back(kod, std::string(neden)); });
}

std::vector<std::pair<std::uint64_t, std::string>> KaydedenBaglanti::kapanislar() const {
  return kapanislar_.kopya();
}

HostDuzeni::HostDuzeni() {
  // With APPDATA at the temporary folder, the host's data folder lands inside it.
  ortam.degiskenler["APPDATA"] = klasor.yol().string();
  ortam.degiskenler["COMPUTERNAME"] = "MASAUSTU-1";
  ortam.gecici = klasor.yol();
}

HostDuzeni::~HostDuzeni() {
  // The releaser is taken before the host is reset, since it is reached through the host.
  auto birakici = host ? host->kaynak_birakici : nullptr;
  if (host) host->durdur();
  host.reset();
  // The pool is joined only after durdur, so queued work finishes before the wait for the
  // releaser. A timeout after 5 seconds is recorded as a failure and does not throw.
  havuz.join();
  // The ended sessions' frame sources are released on the pool: they may point into this fixture's
  // simulated machine.
  if (birakici && !birakici->bekle(std::chrono::seconds(5))) ADD_FAILURE() << "kare kaynakları bırakılmadı";
}

HostAyari HostDuzeni::ayar() {
  // Each call makes new waiters and repoints pano_bekleyici and ag_bekleyici at them. HostAyari
  // then owns them, so the pointers refer to the most recent call's pair.
  auto pb = std::make_unique<SahteBekleyici>(&saat);
  auto ab = std::make_unique<SahteBekleyici>(&saat);
  pano_bekleyici = pb.get();
  ag_bekleyici = ab.get();
  HostAyari a;
  a.ortam = &ortam;
  a.saat = &saat;
  a.pano = pano;
  a.dinleme_adresi = asio::ip::make_address("127.0.0.1");
  a.quic_portu = 0;
  a.kesif_portu = 0;
  // The lambda holds the shared address, so an adres_ayarla after start is seen on the next call.
  a.yerel_adres = [adres = adres] { return adres->kopya(); };
  a.pano_bekleyici = std::move(pb);
  a.ag_bekleyici = std::move(ab);
  a.ekran_boyutu = [] { return std::pair<std::int32_t, std::int32_t>{1920, 1080}; };
  a.surucu_kurulu_mu = [] { return true; };
  a.yonetici_mi = [] { return false; };
  a.gunluk = [g = gunluk](std::string_view s) { g->ile([&](auto& v) { v.emplace_back(s); }); };
  a.indirme_klasoru = klasor.yol() / "indirilenler";
  a.kablo.reset();  // no machine's bus or service; cable tests give their own
  return a;
}

std::shared_ptr<Host>& HostDuzeni::kur() {
  // The host is created but not started; baslat must follow.
  host = Host::yeni(ayar());
  return host;
}

void HostDuzeni::baslat() {
  // Each notification and each window callback bumps its shared counter.
  Host::baslat(host, havuz.get_executor(), [b = bildirim] { ++*b; }, [p = pencere] { ++*p; });
}

bool HostDuzeni::oturumlarla_baslat(std::shared_ptr<ekran::KaynakFabrikasi> fabrika,
                                    const std::function<void(HostAyari&)>& degistir) {
  auto a = ayar();
  a.fabrika = [f = std::move(fabrika)] { return f; };
  a.oturum_sureleri = ekran::OturumSureleri{.kontrol_akisi = std::chrono::seconds{5},
                                            .onay = std::chrono::seconds{10},
                                            .reddet_kapanis = std::chrono::milliseconds{100},
                                            .olcum = std::chrono::milliseconds{20},
                                            .yeniden_baglanti_adimi = std::chrono::milliseconds{50}};
  // degistir runs after the defaults above, so it can override any of them, including fabrika.
  if (degistir) degistir(a);
  host = Host::yeni(std::move(a));
  baslat();
  // Returns whether the session server pointer became set before bekle gave up.
  return bekle([&] { return host->sunucu.ile([](auto& s) { return s != nullptr; }); });
}

void HostDuzeni::dosya_koy(std::string_view ad, std::string_view icerik) const {
  (void)veri_klasorunu_olustur(veri());
  (void)ortak::atomik_yaz(veri() / ad, icerik);
}

// A missing or unreadable file reads as "".
std::string HostDuzeni::dosya(std::string_view ad) const { return ortak::dosya_oku(veri() / ad).value_or(""); }

void HostDuzeni::tani(std::uint8_t n, std::string ad, ekran::CihazTuru tur) {
  // The device is stored under key n with a last mode of 2048×1536 at 60 and a panel. Errors from
  // the store are ignored.
  host->taninanlar->ile([&](ekran::TaninanDeposu& d) {
    (void)d.ekle(std::move(ad), anahtar(n));
    (void)d.son_durumu_yaz(anahtar(n), tur, ekran::SonKip{2048, 1536, 60}, ekran::Panel{2048, 1536, 120, 264});
  });
}

void HostDuzeni::adres_ayarla(std::optional<std::string> a) {
  adres->ile([&](auto& x) {
    // The address is reset first, so none leaves the host with no local address. A string that is
    // not an address throws from make_address.
    x.reset();
    if (a) x = asio::ip::make_address(*a);
  });
}

std::vector<std::string> HostDuzeni::gunluk_satirlari() const { return gunluk->kopya(); }

}  // namespace app::test
