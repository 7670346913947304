/*
 * Tests CurlAktarici against a local HTTPS test server whose certificate file is its only trusted
 * authority: chunked delivery with and without a declared length, redirects limited to HTTPS,
 * refusal of untrusted or failing connections, the size limit, stop requests, and a receiver that
 * refuses data. Each test builds a HttpsDuzeni, registers canned responses by path, then checks
 * the result or error text and, where it matters, which paths the server saw requested.
 */
#include "masaustu/https.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "masaustu/test/https_sunucusu.hpp"
#include "ortak/test/geri_donus.hpp"
#include "ortak/tanimlayici.hpp"

namespace masaustu {
namespace {

using test::HttpsSunucusu;

// sunucu is declared first so it is constructed before aktarici reads its certificate file.
struct HttpsDuzeni {
  HttpsSunucusu sunucu;
  CurlAktarici aktarici{CurlAktarici::Ayar{.ca_dosyasi = sunucu.sertifika_dosyasi()}};
};

struct Parca {
  std::size_t uzunluk;
  std::optional<std::uint64_t> toplam;
};

TEST(Https, GovdeParcaParcaToplamlaGelir) {
  HttpsDuzeni d;
  std::string govde(300'000, 'a');
  // Each byte is i * 7 truncated to char, so the bytes vary and any lost or reordered chunk
  // changes the comparison.
  for (std::size_t i = 0; i < govde.size(); ++i) govde[i] = static_cast<char>(i * 7);
  // Runs once with the length announced and once without; the expected total in each progress call
  // follows the flag.
  for (bool uzunluk_yok : {false, true}) {
    d.sunucu.yanit("/paket", {200, govde, {}, uzunluk_yok});
    std::vector<Parca> parcalar;
    // The limit equals the body size exactly: the last chunk fills the room to zero, and yaz
    // refuses only a chunk larger than what is left, so this must succeed.
    auto y = d.aktarici.getir(d.sunucu.adres("/paket"), govde.size(),
                              [&](std::size_t n, std::optional<std::uint64_t> t) { parcalar.push_back({n, t}); });
    ASSERT_TRUE(y) << y.error().mesaj;
    EXPECT_EQ(y->durum, 200);
    EXPECT_EQ(y->govde, govde);
    std::size_t toplam = 0;
    for (auto& p : parcalar) {
      toplam += p.uzunluk;
      EXPECT_EQ(p.toplam, uzunluk_yok ? std::nullopt : std::optional<std::uint64_t>(govde.size()));
    }
    EXPECT_EQ(toplam, govde.size());
    // More than one call shows a 300000-byte body arrives in several chunks, not in one.
    EXPECT_GT(parcalar.size(), 1u);
  }
  // A 204 with no body gives no chunks, so the body stays empty and the small limit of 10 never
  // comes into play.
  d.sunucu.yanit("/bos", {204, "", {}, false});
  auto y = d.aktarici.getir(d.sunucu.adres("/bos"), 10);
  ASSERT_TRUE(y) << y.error().mesaj;
  EXPECT_EQ(y->durum, 204);
  EXPECT_EQ(y->govde, "");
}

TEST(Https, YonlendirmeYalnizHttpsIleIzlenir) {
  HttpsDuzeni d;
  d.sunucu.yanit("/son", {200, "tamam", {}, false});
  d.sunucu.yanit("/git", {302, "", {{"Location", d.sunucu.adres("/son")}}, false});
  auto port = std::to_string(d.sunucu.port());
  d.sunucu.yanit("/duz", {302, "", {{"Location", "http://localhost:" + port + "/son"}}, false});
  auto y = d.aktarici.getir(d.sunucu.adres("/git"), 100);
  ASSERT_TRUE(y) << y.error().mesaj;
  EXPECT_EQ(y->govde, "tamam");
  // The Location header points at plain HTTP, which the redirect protocol list refuses, and the
  // failure keeps the usual prefix.
  auto r = d.aktarici.getir(d.sunucu.adres("/duz"), 100);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mesaj.starts_with("sunucuya ulaşılamadı: ")) << r.error().mesaj;
  // /son appears only once, from the HTTPS redirect, so the plain-HTTP redirect was never
  // followed.
  EXPECT_EQ(d.sunucu.istekler(), (std::vector<std::string>{"/git", "/son", "/duz"}));
}

// None of these reaches a body: plain HTTP, a certificate nobody vouched for, a name the certificate
// does not carry, an error status.
TEST(Https, GuvenilmeyenBaglantiReddedilir) {
  HttpsDuzeni d;
  d.sunucu.yanit("/x", {200, "gizli", {}, false});
  // Default Ayar, so the test server's certificate is checked against the system's authorities.
  CurlAktarici sistemin;  // the system's authorities only
  auto port = std::to_string(d.sunucu.port());
  // A reference to the base class lets one loop use either client.
  struct Durum {
    const char* ad;
    Aktarici& a;
    std::string adres;
  } durumlar[] = {
      {"http", d.aktarici, "http://localhost:" + port + "/x"},
      {"unknown authority", sistemin, d.sunucu.adres("/x")},
      {"wrong name", d.aktarici, "https://127.0.0.1:" + port + "/x"},
      {"404", d.aktarici, d.sunucu.adres("/yok")},
  };
  for (auto& c : durumlar) {
    auto r = c.a.getir(c.adres, 100);
    ASSERT_FALSE(r) << c.ad;
    // The 404 case gets this prefix as well, because the error status makes libcurl fail the
    // transfer instead of returning the body.
    EXPECT_TRUE(r.error().mesaj.starts_with("sunucuya ulaşılamadı: ")) << c.ad << ": " << r.error().mesaj;
  }
}

// A 200000-byte body against a 100000 limit, with and without a declared length; either way the
// error is "yanıt çok büyük".
TEST(Https, SiniriAsanGovdeKesilir) {
  HttpsDuzeni d;
  for (bool uzunluk_yok : {false, true}) {
    d.sunucu.yanit("/buyuk", {200, std::string(200'000, 'b'), {}, uzunluk_yok});
    std::size_t gelen = 0;
    auto r = d.aktarici.getir(d.sunucu.adres("/buyuk"), 100'000,
                              [&](std::size_t n, std::optional<std::uint64_t>) { gelen += n; });
    ASSERT_FALSE(r) << uzunluk_yok;
    EXPECT_EQ(r.error().mesaj, "yanıt çok büyük");
    // The progress total never passing the limit shows that no byte beyond en_cok reached the
    // callbacks.
    EXPECT_LE(gelen, 100'000u);
  }
}

// A stop request ends a transfer at once wherever it waits: on a body the server holds back for a
// minute, on a server that never answers the TLS handshake (the connection limit is 30 s). A stop
// asked for before the transfer sends nothing.
TEST(Https, DurdurmaIstegiAktarimiHemenBitirir) {
  HttpsDuzeni d;
  d.sunucu.yanit("/yavas", {200, std::string(20, 'a'), {}, false, 10, std::chrono::seconds(60)});
  // Takes connections into its queue and never reads them.
  ortak::Tanimlayici sessiz(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto a = ortak::test::geri_donus_adresi();
  socklen_t boy = sizeof a;
  ASSERT_EQ(::bind(sessiz.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(sessiz.fd(), 8), 0);
  // Reads back the bound address so its port can go into the URL.
  ASSERT_EQ(::getsockname(sessiz.fd(), reinterpret_cast<sockaddr*>(&a), &boy), 0);
  struct Durum {
    const char* ad;
    std::string adres;
    bool govde_gelir;  // stopped once the first chunk is there, else after a moment
  } durumlar[] = {
      {"body held back", d.sunucu.adres("/yavas"), true},
      {"silent TLS handshake", "https://localhost:" + std::to_string(ntohs(a.sin_port)) + "/x", false},
  };
  for (auto& c : durumlar) {
    std::stop_source dur;
    std::promise<void> ilk;
    bool geldi = false;
    // The transfer runs on another thread so this one can request the stop while it waits.
    auto f = std::async(std::launch::async, [&] {
      return d.aktarici.getir(
          c.adres, 10'000,
          [&](std::size_t, std::optional<std::uint64_t>) {
            // std::exchange makes set_value run only on the first chunk; a second call on the same
            // promise would throw.
            if (!std::exchange(geldi, true)) ilk.set_value();
          },
          dur.get_token());
    });
    // The held-back case waits for the first chunk; the silent case gives the client 200 ms to
    // connect and start the handshake.
    if (c.govde_gelir)
      ASSERT_EQ(ilk.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.ad;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dur.request_stop();
    // Ten seconds is far below the 30 s connection limit and the 60 s hold, so finishing in time
    // means the stop ended it.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.ad;
    auto r = f.get();
    ASSERT_FALSE(r) << c.ad;
    EXPECT_EQ(r.error().mesaj, "aktarım durduruldu") << c.ad;
  }
  EXPECT_TRUE(d.sunucu.yarim_kalan_bekle()) << "the server saw its client leave";

  // Request count taken before, to show a token stopped in advance leads to no request.
  auto istekler = d.sunucu.istekler().size();
  std::stop_source once;
  once.request_stop();
  auto r = d.aktarici.getir(d.sunucu.adres("/yavas"), 10'000, {}, once.get_token());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "aktarım durduruldu");
  EXPECT_EQ(d.sunucu.istekler().size(), istekler);
}

// What the receiver refuses ends the transfer with its error; nothing more reaches it.
TEST(Https, AlicininHatasiAktarimiBitirir) {
  HttpsDuzeni d;
  d.sunucu.yanit("/paket", {200, std::string(300'000, 'p'), {}, false});
  std::size_t alinan = 0;
  // Accepts the first chunk, then refuses every later one.
  GovdeAlici al = [&](std::string_view p) -> ortak::Sonuc<> {
    if (alinan > 0) return ortak::hata("diske yazılamadı: No space left on device");
    alinan += p.size();
    return {};
  };
  // Calls aktar directly to use a custom receiver; the limit is above the body size, so the only
  // error can be the receiver's.
  auto r = d.aktarici.aktar(d.sunucu.adres("/paket"), 1'000'000, al);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mesaj, "diske yazılamadı: No space left on device");
  // Fewer than 300000 bytes taken shows the transfer ended before the whole body came.
  EXPECT_LT(alinan, 300'000u);
}

}  // namespace
}  // namespace masaustu
