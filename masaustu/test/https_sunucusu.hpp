#pragma once
// An HTTPS server on 127.0.0.1 for the updater's tests: a certificate for "localhost" made at start
// with GnuTLS (the key never leaves memory; the certificate is written to a file the test's client
// trusts), fixed answers by path, one connection at a time on a thread of its own.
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

 private:
  void dongu();
  void baglanti(int fd);

  ortak::test::GeciciKlasor klasor_;
  std::filesystem::path sertifika_;
  struct Tls;
  std::unique_ptr<Tls> tls_;
  ortak::Tanimlayici dinleyici_;
  std::uint16_t port_ = 0;
  mutable std::mutex kilit_;
  std::map<std::string, Yanit> yanitlar_;
  std::vector<std::string> istekler_;
  bool bitti_ = false;
  std::thread iplik_;
};

}  // namespace masaustu::test
