/*
 * Fetches an HTTPS resource with libcurl, driving the easy handle through a private multi handle
 * so that a stop token can cut any wait short. CurlAktarici::aktar configures the handle, hands an
 * Aktarim record to the write callback yaz, runs yurut, then turns the outcome into an error in a
 * fixed order: size overrun, the receiver's error, a stop, any other libcurl failure. yaz enforces
 * the byte limit and passes each chunk to the receiver, then to the progress callback.
 * Aktarici::getir is built on aktar and collects the body into a string.
 */
#include "masaustu/https.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "masaustu/yapilandirma.hpp"

namespace masaustu {

namespace {

// State shared by aktar and yaz for one transfer; it lives on aktar's stack, and aktar reads
// asildi and alici_hatasi afterwards to pick the error.
struct Aktarim {
  std::size_t en_cok = 0;
  std::size_t alinan = 0;
  bool asildi = false;
  std::optional<ortak::Hata> alici_hatasi;
  const GovdeAlici* al = nullptr;
  const ParcaBildirimi* parca = nullptr;
  CURL* curl = nullptr;
};

// libcurl write callback; libcurl always passes 1 as the unnamed size, so n is the chunk's byte
// count. Returning anything but n stops the transfer.
std::size_t yaz(char* veri, std::size_t, std::size_t n, void* kullanici) {
  auto& a = *static_cast<Aktarim*>(kullanici);
  // Compares against the room left rather than alinan + n, so the sum cannot overflow; alinan
  // never exceeds en_cok. Example: en_cok 100000, alinan 98304, n 16384 gives 16384 > 1696, so the
  // whole chunk is refused and no byte past the limit is passed on.
  if (n > a.en_cok - a.alinan) {
    a.asildi = true;
    return 0;  // ends the transfer with a write error
  }
  // alinan only grows once the receiver accepts the chunk, and the progress callback runs only
  // after it.
  if (auto r = (*a.al)(std::string_view(veri, n)); !r) {
    a.alici_hatasi = std::move(r.error());
    return 0;
  }
  a.alinan += n;
  if (a.parca && *a.parca) {
    curl_off_t toplam = -1;
    std::optional<std::uint64_t> t;
    // libcurl reports -1 while the length is unknown, which leaves t as nullopt.
    if (curl_easy_getinfo(a.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &toplam) == CURLE_OK && toplam >= 0)
      t = static_cast<std::uint64_t>(toplam);
    (*a.parca)(n, t);
  }
  return n;
}

// Runs the transfer on this thread. The wait between two steps is cut short by a stop request, so
// the transfer ends at once also while the server is silent or the connection is being made.
CURLcode yurut(CURL* c, const std::stop_token& dur) {
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> coklu(curl_multi_init(), curl_multi_cleanup);
  if (!coklu || curl_multi_add_handle(coklu.get(), c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode sonuc = CURLE_OK;
  {
    // Scoped to the inner block so it is unregistered before the easy handle is removed and the
    // multi handle freed; if the stop was already requested it fires at once and the loop sees it
    // after the first perform.
    std::stop_callback uyandir(dur, [m = coklu.get()] { curl_multi_wakeup(m); });
    for (int calisan = 1;;) {
      if (curl_multi_perform(coklu.get(), &calisan) != CURLM_OK) {
        sonuc = CURLE_OUT_OF_MEMORY;
        break;
      }
      if (calisan == 0) {
        int kalan = 0;
        auto* ileti = curl_multi_info_read(coklu.get(), &kalan);
        // With a single easy handle, zero running means it finished; its done message carries the
        // result, and no message counts as a receive error.
        sonuc = ileti && ileti->msg == CURLMSG_DONE ? ileti->data.result : CURLE_RECV_ERROR;
        break;
      }
      if (dur.stop_requested()) {
        sonuc = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      // Waits at most one second for socket activity or the wakeup from a stop request, then loops
      // to perform again.
      curl_multi_poll(coklu.get(), nullptr, 0, 1000, nullptr);
    }
  }
  curl_multi_remove_handle(coklu.get(), c);
  return sonuc;
}

}  // namespace

ortak::Sonuc<HttpYaniti> Aktarici::getir(const std::string& adres, std::size_t en_cok, const ParcaBildirimi& parca,
                                         std::stop_token dur) {
  HttpYaniti y;
  GovdeAlici al = [&y](std::string_view p) -> ortak::Sonuc<> {
    y.govde.append(p);
    return {};
  };
  auto durum = aktar(adres, en_cok, al, parca, std::move(dur));
  // On failure the partly collected body is dropped.
  if (!durum) return ortak::hata(durum.error());
  y.durum = *durum;
  return y;
}

CurlAktarici::CurlAktarici() : CurlAktarici(Ayar{}) {}

CurlAktarici::CurlAktarici(Ayar ayar) : ayar_(std::move(ayar)) {
  static std::once_flag kuruldu;
  // Runs once per process however many instances are made.
  std::call_once(kuruldu, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ortak::Sonuc<long> CurlAktarici::aktar(const std::string& adres, std::size_t en_cok, const GovdeAlici& al,
                                       const ParcaBildirimi& parca, std::stop_token dur) {
  // Checked before any handle exists, so nothing is sent.
  if (dur.stop_requested()) return ortak::hata(std::string(AKTARIM_DURDURULDU));
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return ortak::hata("sunucuya ulaşılamadı", "bağlantı hazırlanamadı");
  CURL* c = curl.get();
  Aktarim a{.en_cok = en_cok, .al = &al, .parca = &parca, .curl = c};
  // Zeroed so an empty message can be told apart at the final error check.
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
  // Clearing CAPATH leaves the given file as the only source of trusted authorities.
  if (ayar_.ca_dosyasi) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ayar_.ca_dosyasi->c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ayar_.baglanti_suresi.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(ayar_.durgunluk_suresi.count()));
  // Lets libcurl refuse early when the server announces a length above en_cok; bodies without a
  // length are cut by yaz instead.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(en_cok));
  curl_easy_setopt(c, CURLOPT_USERAGENT, ajan.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hata_metni);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, yaz);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
  auto r = yurut(c, dur);
  // Size and receiver errors come first because refusing a chunk in yaz also makes libcurl report
  // a write error.
  if (a.asildi || r == CURLE_FILESIZE_EXCEEDED) return ortak::hata("yanıt çok büyük");
  if (a.alici_hatasi) return ortak::hata(std::move(*a.alici_hatasi));
  if (r == CURLE_ABORTED_BY_CALLBACK) return ortak::hata(std::string(AKTARIM_DURDURULDU));
  if (r != CURLE_OK) return ortak::hata("sunucuya ulaşılamadı", *hata_metni ? hata_metni : curl_easy_strerror(r));
  long durum = 0;
  // With redirects followed, this is the status of the last response.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &durum);
  return durum;
}

}  // namespace masaustu
