#pragma once
// HTTPS GET for the updater: certificate checks on, HTTPS only (redirects too), a size limit, and the
// body reported chunk by chunk as it arrives.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ortak/hata.hpp"

namespace masaustu {

struct HttpYaniti {
  long durum = 0;  // the status of the last response, after redirects
  std::string govde;
};

// Called for every chunk of the body: its length, and the body's whole length when the server
// told it.
using ParcaBildirimi = std::function<void(std::size_t uzunluk, std::optional<std::uint64_t> toplam)>;

class Aktarici {
 public:
  virtual ~Aktarici() = default;
  // GET `adres`. A body longer than `en_cok` bytes ends the transfer with "yanıt çok büyük"; a
  // status of 400 or more is an error. Errors: "sunucuya ulaşılamadı: {library's text}" and the
  // limit's.
  virtual ortak::Sonuc<HttpYaniti> getir(const std::string& adres, std::size_t en_cok,
                                         const ParcaBildirimi& parca = {}) = 0;
};

// libcurl: HTTPS only, at most five redirects, each to HTTPS; the peer's certificate and name are
// checked against the system's authorities, or against `ca_dosyasi` alone when given (tests).
class CurlAktarici final : public Aktarici {
 public:
  struct Ayar {
    std::optional<std::filesystem::path> ca_dosyasi;
    std::chrono::seconds baglanti_suresi{30};
    // A transfer slower than one byte a second for this long is given up.
    std::chrono::seconds durgunluk_suresi{60};
  };
  CurlAktarici();
  explicit CurlAktarici(Ayar ayar);
  ortak::Sonuc<HttpYaniti> getir(const std::string& adres, std::size_t en_cok,
                                 const ParcaBildirimi& parca = {}) override;

 private:
  Ayar ayar_;
};

}  // namespace masaustu
