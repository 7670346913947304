#include "masaustu/https.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "masaustu/yapilandirma.hpp"

namespace masaustu {

namespace {

struct Aktarim {
  std::string govde;
  std::size_t en_cok = 0;
  bool asildi = false;
  const ParcaBildirimi* parca = nullptr;
  CURL* curl = nullptr;
};

std::size_t yaz(char* veri, std::size_t, std::size_t n, void* kullanici) {
  auto& a = *static_cast<Aktarim*>(kullanici);
  if (n > a.en_cok - a.govde.size()) {
    a.asildi = true;
    return 0;  // ends the transfer with a write error
  }
  a.govde.append(veri, n);
  if (a.parca && *a.parca) {
    curl_off_t toplam = -1;
    std::optional<std::uint64_t> t;
    if (curl_easy_getinfo(a.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &toplam) == CURLE_OK && toplam >= 0)
      t = static_cast<std::uint64_t>(toplam);
    (*a.parca)(n, t);
  }
  return n;
}

}  // namespace

CurlAktarici::CurlAktarici() : CurlAktarici(Ayar{}) {}

CurlAktarici::CurlAktarici(Ayar ayar) : ayar_(std::move(ayar)) {
  static std::once_flag kuruldu;
  std::call_once(kuruldu, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ortak::Sonuc<HttpYaniti> CurlAktarici::getir(const std::string& adres, std::size_t en_cok, const ParcaBildirimi& parca) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return ortak::hata("sunucuya ulaşılamadı", "bağlantı hazırlanamadı");
  CURL* c = curl.get();
  Aktarim a{.en_cok = en_cok, .parca = &parca, .curl = c};
  char hata_metni[CURL_ERROR_SIZE] = {};
  static const std::string ajan = fmt::format("{}/{}", URUN_ADI, SURUM);
  curl_easy_setopt(c, CURLOPT_URL, adres.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);  // a 4xx or 5xx body is no answer
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (ayar_.ca_dosyasi) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ayar_.ca_dosyasi->c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ayar_.baglanti_suresi.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(ayar_.durgunluk_suresi.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(en_cok));
  curl_easy_setopt(c, CURLOPT_USERAGENT, ajan.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hata_metni);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, yaz);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
  auto r = curl_easy_perform(c);
  if (a.asildi || r == CURLE_FILESIZE_EXCEEDED) return ortak::hata("yanıt çok büyük");
  if (r != CURLE_OK) return ortak::hata("sunucuya ulaşılamadı", *hata_metni ? hata_metni : curl_easy_strerror(r));
  HttpYaniti y;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &y.durum);
  y.govde = std::move(a.govde);
  return y;
}

}  // namespace masaustu
