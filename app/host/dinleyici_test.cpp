/*
 * Runs the listener task through a test host and checks the outcomes: identity written and
 * discovery answering on a first start, a corrupt identity set aside with one warning push, a
 * taken UDP port or an unusable data folder reported once while settings keep working, and no
 * discovery when network visibility is off.
 */
#include "app/host/dinleyici.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/host/host.hpp"
#include "app/host/test/host_duzeni.hpp"

using namespace app;
using app::test::HostDuzeni;
namespace fs = std::filesystem;

namespace {

// The port the listener holds; 0 until it is up.
std::uint16_t quic_portu(Host& h) { return h.kesif.ile([](KesifYuvasi& k) { return k.quic_portu; }); }
// True only once a discovery task exists and reports running; polled because the listener comes up
// asynchronously.
bool kesif_calisiyor(Host& h) { return h.kesif.ile([](KesifYuvasi& k) { return k.gorev && k.gorev->calisiyor(); }); }

}  // namespace

TEST(Dinleyici, IlkAcilistaKimlikYazilirVeKesifBaslar) {
  HostDuzeni d;
  d.kur();
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return kesif_calisiyor(*d.host); }));
  EXPECT_NE(quic_portu(*d.host), 0);
  // The data folder is made with owner-only permissions, 0700.
  EXPECT_EQ(fs::status(d.veri()).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<std::string> dosyalar;
  for (auto& e : fs::directory_iterator(d.veri())) dosyalar.push_back(e.path().filename().string());
  // Only the identity file: a first start writes no other store file.
  EXPECT_EQ(dosyalar, std::vector<std::string>{"kimlik.hex"});
  auto kimlik = d.dosya("kimlik.hex");
  // 64 lower-case hex digits, the 32-byte identity as text.
  EXPECT_EQ(kimlik.size(), 64u);
  EXPECT_EQ(kimlik.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(d.host->hata.kopya(), std::nullopt);
  EXPECT_EQ(*d.bildirim, 0) << "a good start pushes nothing itself";

  // Discovery tells the port the listener holds, under the shown name, and follows a rename.
  auto kesif_portu = [&] { return d.host->kesif.ile([](KesifYuvasi& k) { return k.gorev->port(); }); };
  auto quic = std::to_string(quic_portu(*d.host));
  // The reply carries the listener's port, the shown name and the platform, separated by
  // semicolons after a fixed prefix.
  EXPECT_EQ(test::kesif_yokla(kesif_portu()), "OMBD!" + quic + ";MASAUSTU-1;windows");
  UygulamaAyari ayar;
  ayar.ad = "Çalışma Odası";
  ASSERT_TRUE(d.host->uygulama_yaz(ayar));
  EXPECT_EQ(test::kesif_yokla(kesif_portu()), "OMBD!" + quic + ";Çalışma Odası;windows");
}

TEST(Dinleyici, BozukKimlikKenaraAlinipBildirilir) {
  HostDuzeni d;
  const std::string bozuk(62, 'a');
  // 62 digits, two short of the 64 a good identity has, so loading fails and the file is moved
  // aside.
  d.dosya_koy("kimlik.hex", bozuk);
  d.kur();
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return kesif_calisiyor(*d.host); }));
  const std::string satir = "kimlik.hex okunamadı; yeni kimlik oluşturuldu; dosya kimlik.hex.bozuk olarak saklandı";
  EXPECT_EQ(d.gunluk_satirlari(), std::vector<std::string>{satir});
  EXPECT_EQ(d.host->durum(false).kayit_uyarisi, satir);
  EXPECT_EQ(d.host->hata.kopya(), std::nullopt);
  EXPECT_EQ(*d.bildirim, 1) << "the warning is pushed";
  EXPECT_EQ(d.dosya("kimlik.hex.bozuk"), bozuk);
  auto yeni = d.dosya("kimlik.hex");
  EXPECT_EQ(yeni.size(), 64u);
  // The new identity does not reuse the corrupt digits.
  EXPECT_NE(yeni.substr(0, 62), bozuk);
}

TEST(Dinleyici, DoluPortHataVerirGerisiCalisir) {
  asio::io_context io;
  // Another socket holds a free port, so the listener cannot take it.
  asio::ip::udp::socket tutan(io, {asio::ip::make_address("127.0.0.1"), 0});
  auto port = tutan.local_endpoint().port();
  HostDuzeni d;
  auto a = d.ayar();
  a.quic_portu = port;
  d.host = Host::yeni(std::move(a));
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return *d.bildirim == 1; }));
  // The words in brackets are the system's text from the endpoint error, taken after its first ":
  // ".
  auto beklenen = "UDP " + std::to_string(port) + " açılamadı: başka bir Ravez Oduvavi açık olabilir (Address already in use)";
  EXPECT_EQ(d.host->hata.kopya(), beklenen);
  EXPECT_EQ(d.host->durum(false).hata, beklenen);
  EXPECT_FALSE(kesif_calisiyor(*d.host)) << "no discovery after a failed start";
  // The server is never stored after a failed start.
  EXPECT_EQ(d.host->sunucu.kopya(), nullptr);

  // Settings, known devices and the status go on working.
  UygulamaAyari ayar;
  ayar.ad = "Salon";
  ASSERT_TRUE(d.host->uygulama_yaz(ayar));
  EXPECT_EQ(d.host->durum(false).ad, "Salon");
  // The host holds no port: a rename or visibility switch must not advertise one.
  EXPECT_FALSE(kesif_calisiyor(*d.host)) << "a rename after a failed start starts no discovery";
  ayar.ag_gorunur = false;
  ASSERT_TRUE(d.host->uygulama_yaz(ayar));
  ayar.ag_gorunur = true;
  ASSERT_TRUE(d.host->uygulama_yaz(ayar));
  EXPECT_FALSE(kesif_calisiyor(*d.host));
  // Waits a little so that a second push, if any, would be counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(*d.bildirim, 1) << "pushed once";
}

// A file where the data folder should be makes the folder check fail before anything else starts.
TEST(Dinleyici, VeriKlasoruAcilamazsaSistemHatasi) {
  HostDuzeni d;
  { std::ofstream(d.veri()) << "klasör değil"; }
  d.kur();
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return *d.bildirim == 1; }));
  auto hata = d.host->hata.kopya();
  ASSERT_TRUE(hata);
  EXPECT_FALSE(hata->empty());
  // The error comes from the folder check, before any UDP endpoint is opened, and no port is
  // published.
  EXPECT_EQ(hata->find("UDP"), std::string::npos);
  EXPECT_EQ(quic_portu(*d.host), 0);
}

TEST(Dinleyici, AgdaGorunmezkenKesifYok) {
  HostDuzeni d;
  d.dosya_koy("uygulama.json", R"({"ag_gorunur": false})");
  d.kur();
  d.baslat();
  ASSERT_TRUE(test::bekle([&] { return quic_portu(*d.host) != 0; }));
  // Gives discovery time to start, if it were going to.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(d.host->kesif.ile([](KesifYuvasi& k) { return k.gorev != nullptr; }));
  EXPECT_EQ(d.host->hata.kopya(), std::nullopt);
}
