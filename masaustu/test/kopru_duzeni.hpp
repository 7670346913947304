#pragma once
// The bridge on an ephemeral port with the test page table and the program's permission table, a
// recording window opener, and a client that plays a window's page: the harness of the bridge's
// tests and its benchmark.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "masaustu/izinler.hpp"
#include "masaustu/kopru.hpp"
#include "masaustu/test/deneme_sayfalari.hpp"
#include "masaustu/uygulama.hpp"

namespace masaustu::test {

class KayitliAcici final : public PencereAcici {
 public:
  struct Acilis {
    std::string etiket;
    std::string adres;
    std::uint64_t numara = 0;
    bool gorunur = false;
  };
  // `saklar`: whether it keeps hidden windows, as the browser windows on an X display are kept;
  // `yalnizca_yazar`: whether it only prints the address, as without a display.
  explicit KayitliAcici(bool saklar = false, bool yalnizca_yazar = false)
      : saklar_(saklar), yalnizca_yazar_(yalnizca_yazar) {}
  bool saklar() const override { return saklar_; }
  bool yalnizca_yazar() const override { return yalnizca_yazar_; }
  void acilacak(const PencereDurumu&, std::uint64_t) override {}
  void ac(const PencereDurumu& d, const std::string& adres, std::uint64_t acilis) override;
  void bitti(std::uint64_t kimlik, std::uint64_t acilis) override;
  void degisti(const PencereDurumu& d) override;
  void odakla(std::uint64_t kimlik) override;
  void gidince(TarayiciPenceresiGitti gitti) override;
  void kapat() override;
  // As the browser window of that launch goes (the bridge hears of it at once, on this thread).
  void tarayici_penceresi_gitti(std::uint64_t kimlik, std::uint64_t acilis, bool ekrandaydi);
  int kapatilma() const;
  std::vector<Acilis> acilislar() const;
  // (window, launch), in the order they ended.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bitenler() const;
  std::vector<PencereDurumu> degisenler() const;
  std::vector<std::uint64_t> odaklananlar() const;

 private:
  mutable std::mutex kilit_;
  std::vector<Acilis> acilislar_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bitenler_;
  std::vector<PencereDurumu> degisenler_;
  std::vector<std::uint64_t> odaklananlar_;
  TarayiciPenceresiGitti gitti_;
  int kapatilma_ = 0;
  const bool saklar_;
  const bool yalnizca_yazar_;
};

struct KopruDuzeniAyari {
  std::uint16_t port = 0;  // 0: one the system chooses
  std::function<std::uint32_t()> ev_cekici;  // the draws of the second host; random when none
  std::chrono::milliseconds ayrilma_payi{1000};
  std::chrono::milliseconds acilis_suresi{30000};
  std::chrono::milliseconds dinlenme_beklemesi{300};
  std::chrono::milliseconds yukleme_beklemesi{2000};
  std::size_t kuyruk_siniri = 1024;
  unsigned baglanti_siniri = KOPRU_BAGLANTI_SINIRI;
  std::chrono::seconds zaman_asimi{5};
  // Longer than the bridge's own, so that a test's slow headers outlive a slow machine's test.
  std::chrono::milliseconds baslik_suresi{30000};
  unsigned basligi_bekleyen_siniri = 256;
  std::size_t okunmayan_bayt = 256 * 1024;
  std::chrono::milliseconds okunmayan_sure{30000};
  bool saklar = false;          // the opener keeps hidden windows
  bool yalnizca_yazar = false;  // the opener only prints the address
  // In place of the recording opener (`KopruDuzeni::acici` is then null), and of the usual pages.
  std::function<std::unique_ptr<PencereAcici>()> acici;
  std::optional<std::map<std::string, std::string>> sayfalar;
  // The built pages themselves, in place of both.
  const GomuluSayfalar* gomulu = nullptr;
};

// The application object over the bridge; the main loop runs on a thread of its own. Throws
// std::runtime_error with the bridge's error when it cannot start.
class KopruDuzeni {
 public:
  explicit KopruDuzeni(UygulamaKurulumu kurulum = {}, KopruDuzeniAyari ayar = {});
  ~KopruDuzeni();

  Uygulama& app() { return *uygulama; }
  WebKoprusu& kopru() { return *kopru_; }
  std::uint16_t port() const { return port_; }
  // A window (created hidden) and the parts of its page address.
  Pencere pencere(const std::string& etiket);
  std::string sir(const Pencere& p);

  UygulamaTutamaci uygulama;
  KayitliAcici* acici;

 private:
  std::unique_ptr<DenemeSayfalari> sayfalar_;
  IzinTablosu izinler_;
  WebKoprusu* kopru_;
  std::uint16_t port_;
  std::thread ana_;
};

// Plays one page load of a window: data requests with its headers, and its event stream.
class DenemeSayfasi {
 public:
  DenemeSayfasi(std::uint16_t port, std::uint64_t kimlik, std::string sir, std::string sayfa = "sayfa0001");
  ~DenemeSayfasi();

  // Status of the request; the body in `govde` when given.
  int komut(std::uint64_t id, const std::string& komut, const std::string& args = "{}", std::string* govde = nullptr);
  int islem(std::uint64_t id, const std::string& islem, const std::string& args = "{}", std::string* govde = nullptr);
  int gonder(const std::string& yol, const std::string& govde, httplib::Headers ek = {}, std::string* cevap = nullptr);

  // Opens the stream (with `son` = the highest number received so far) and collects its lines.
  void akis_ac();
  // Closes the stream, as a page that goes away does.
  void akis_kapat();
  // Stops reading the stream without closing it.
  void okumayi_durdur() { okuma_durdu_ = true; }
  // The next line, or none after `sure`.
  std::optional<nlohmann::json> satir(std::chrono::milliseconds sure = std::chrono::seconds(5));
  // Lines until one matches, or none after `sure`.
  std::optional<nlohmann::json> bekle(const std::function<bool(const nlohmann::json&)>& uyan,
                                      std::chrono::milliseconds sure = std::chrono::seconds(5));
  std::uint64_t son_sira() const { return son_sira_; }
  // Requests report what `okuyucu` has received (several connections of one page load).
  void alinani_paylas(const DenemeSayfasi& okuyucu) { alinan_ = &okuyucu.son_sira_; }
  httplib::Headers basliklar() const;
  // The whole HTTP request of a command as this page load sends it, for a raw connection (one a
  // browser keeps alive between calls).
  std::string ham_komut(std::uint64_t id, const std::string& komut) const;
  // The whole HTTP request of this page load's stream, for a raw connection (one that never reads).
  std::string ham_akis(std::uint64_t son = 0) const;

 private:
  std::uint16_t port_;
  std::uint64_t kimlik_;
  std::string sir_;
  std::string sayfa_;
  std::unique_ptr<httplib::Client> istemci_;
  std::unique_ptr<httplib::Client> akis_istemcisi_;
  std::thread akis_;
  std::atomic<bool> dur_{false};
  std::atomic<bool> okuma_durdu_{false};
  std::mutex kilit_;
  std::condition_variable cv_;
  std::deque<nlohmann::json> satirlar_;
  std::string parca_;
  std::atomic<std::uint64_t> son_sira_{0};
  const std::atomic<std::uint64_t>* alinan_ = &son_sira_;
};

}  // namespace masaustu::test
