#pragma once
// HTTPS GET for the updater: certificate checks on, HTTPS only (redirects too), a size limit, the
// body handed on chunk by chunk as it arrives, and a stop request that ends a transfer at once.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ortak/hata.hpp"

namespace masaustu {

inline constexpr std::string_view AKTARIM_DURDURULDU = "aktarım durduruldu";

struct HttpYaniti {
  long durum = 0;  // the status of the last response, after redirects
  std::string govde;
};

// Called for every chunk of the body: its length, and the body's whole length when the server
// told it.
using ParcaBildirimi = std::function<void(std::size_t uzunluk, std::optional<std::uint64_t> toplam)>;
// Takes every chunk of the body in order; an error ends the transfer with that error.
using GovdeAlici = std::function<ortak::Sonuc<>(std::string_view parca)>;

class Aktarici {
 public:
  virtual ~Aktarici() = default;
  // GET `adres`: each chunk of the body goes to `al`, then to `parca`; the result is the status of
  // the last response. The transfer ends with "yanıt çok büyük" before a byte past `en_cok` is
  // handed on, with AKTARIM_DURDURULDU as soon as `dur` is asked to stop (at once when it already
  // was, nothing sent), and with the error of `al` when it refuses a chunk. A status of 400 or more
  // is an error. Errors: "sunucuya ulaşılamadı: {library's text}" and the ones above.
  virtual ortak::Sonuc<long> aktar(const std::string& adres, std::size_t en_cok, const GovdeAlici& al,
                                   const ParcaBildirimi& parca = {}, std::stop_token dur = {}) = 0;

  // The same with the body kept in memory (the feed's small answer).
  ortak::Sonuc<HttpYaniti> getir(const std::string& adres, std::size_t en_cok, const ParcaBildirimi& parca = {},
                                 std::stop_token dur = {});
};

// libcurl: HTTPS only, at most five redirects, each to HTTPS; the peer's certificate and name are
// checked against the system's authorities, or against `ca_dosyasi` alone when given (tests). The
// transfer runs on the calling thread.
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
  ortak::Sonuc<long> aktar(const std::string& adres, std::size_t en_cok, const GovdeAlici& al,
                           const ParcaBildirimi& parca = {}, std::stop_token dur = {}) override;

 private:
  Ayar ayar_;
};

}  // namespace masaustu
