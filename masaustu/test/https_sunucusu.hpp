#pragma once
// An HTTPS server on 127.0.0.1 for the updater's tests: a certificate for "localhost" made at start
// with GnuTLS (the key never leaves memory; the certificate is written to a file the test's client
// trusts), fixed answers by path, one connection at a time on a thread of its own. A body can be sent
// slowly, slice by slice, to hold a client in its transfer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ortak/test/gecici_klasor.hpp"
#include "ortak/tanimlayici.hpp"

namespace masaustu::test {

class HttpsSunucusu {
 public:
  struct Yanit {
    int durum = 200;
    std::string govde;
    std::vector<std::pair<std::string, std::string>> basliklar;
    bool uzunluk_yok = false;  // no Content-Length: the body ends when the connection does
    // When set, the body goes `dilim` bytes at a time with `ara` between slices; the server's end
    // cuts it short.
    std::size_t dilim = 0;
    std::chrono::milliseconds ara{0};
  };

  HttpsSunucusu();
  ~HttpsSunucusu();
  HttpsSunucusu(const HttpsSunucusu&) = delete;
  HttpsSunucusu& operator=(const HttpsSunucusu&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://localhost:{port}{yol}"
  std::string adres(std::string_view yol) const;
  const std::filesystem::path& sertifika_dosyasi() const { return sertifika_; }

  // The answer to a GET of `yol`; any other path gets 404.
  void yanit(std::string yol, Yanit y);
  // The paths asked for, in order.
  std::vector<std::string> istekler() const;
  // Blocks until `n` requests have come; false after `sure`.
  bool istek_bekle(std::size_t n, std::chrono::milliseconds sure = std::chrono::seconds(20)) const;
  // Answers whose body the client left before its end.
  std::size_t yarim_kalanlar() const;
  // Blocks until an answer was left unfinished by its client; false after `sure`.
  bool yarim_kalan_bekle(std::chrono::milliseconds sure = std::chrono::seconds(20)) const;

 private:
  void dongu();
  void baglanti(int fd);
  // Sends all of `veri`; false when the client is gone.
  bool gonder(void* oturum, std::string_view veri);
  // Waits `sure` between two slices; false when the client left meanwhile.
  bool bekle(int fd, std::chrono::milliseconds sure);

  ortak::test::GeciciKlasor klasor_;
  std::filesystem::path sertifika_;
  struct Tls;
  std::unique_ptr<Tls> tls_;
  ortak::Tanimlayici dinleyici_;
  std::uint16_t port_ = 0;
  mutable std::mutex kilit_;
  mutable std::condition_variable degisti_;
  std::map<std::string, Yanit> yanitlar_;
  std::vector<std::string> istekler_;
  std::size_t yarim_kalanlar_ = 0;
  bool bitti_ = false;
  std::thread iplik_;
};

}  // namespace masaustu::test
