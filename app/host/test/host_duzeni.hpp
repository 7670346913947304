#pragma once
// A host for tests on a folder of its own: a fixed environment, a fake clock, an in-memory
// clipboard, watcher pauses released by the test, an injectable local address, and records of
// the event log, the status pushes and the add-device window.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "app/host/host.hpp"
#include "app/host/test/sahte_bekleyici.hpp"
#include "ekran-win/test/kayitli.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/saat.hpp"
#include "ortak/test/bekle.hpp"
#include "ortak/test/gecici_klasor.hpp"
#include "sistem/pano.hpp"

namespace app::test {

// The 32 bytes `n, n, ..., n`, and their text.
ekran::AcikAnahtar anahtar(std::uint8_t n);
std::string anahtar_metni(std::uint8_t n);
// ASCII letters in upper case, as a page may send a key.
std::string buyuk_harf(std::string s);

using ortak::test::bekle;

// One discovery probe to 127.0.0.1:port; the answer, or none within 2 s.
std::optional<std::string> kesif_yokla(std::uint16_t port);

// A connection that only records how it was closed.
class KaydedenBaglanti final : public ekran::tasima::Baglanti {
 public:
  using awaitable_akis = ekran::tasima::awaitable<ortak::Sonuc<ekran::tasima::CiftYonluAkis>>;
  awaitable_akis cift_yonlu_ac() override;
  awaitable_akis cift_yonlu_kabul() override;
  ekran::tasima::awaitable<ortak::Sonuc<std::unique_ptr<ekran::tasima::GonderAkisi>>> tek_yonlu_ac() override;
  ekran::tasima::awaitable<ortak::Sonuc<std::unique_ptr<ekran::tasima::AlAkisi>>> tek_yonlu_kabul() override;
  void kapat(std::uint64_t kod, std::string_view neden) override;
  ekran::tasima::awaitable<ekran::tasima::KapanisBilgisi> kapanis() override;
  asio::ip::udp::endpoint uzak_adres() const override { return {}; }
  std::array<std::uint8_t, 32> kanal_bagi() const override { return {}; }
  std::uint32_t rtt_ms() const override { return 0; }
  void korunsun() override {}
  void kabul_edildi() override {}

  // (code, reason) of every close, in order.
  std::vector<std::pair<std::uint64_t, std::string>> kapanislar() const;

 private:
  ortak::Kilitli<std::vector<std::pair<std::uint64_t, std::string>>> kapanislar_;
};

class HostDuzeni {
 public:
  HostDuzeni();
  // Stops the host (if built) and waits for the runtime's work to end and for the frame sources of
  // its sessions to be released.
  ~HostDuzeni();

  // The host's settings: this fixture's folder, environment, clock, clipboard, pauses and network.
  HostAyari ayar();
  // Host::yeni with ayar().
  std::shared_ptr<Host>& kur();
  // Host::baslat on the fixture's runtime with its recorders.
  void baslat();
  // Builds and starts the host with this frame-source factory and waits short enough for tests,
  // then waits until its session server is up; whether it came up. `degistir` changes the settings
  // last (cable tasks, say).
  bool oturumlarla_baslat(std::shared_ptr<ekran::KaynakFabrikasi> fabrika,
                          const std::function<void(HostAyari&)>& degistir = {});
  // Runs `is` on the fixture's runtime and waits for its value; throws after 30 s.
  template <class T>
  T calistir(ekran::tasima::awaitable<T> is) {
    auto f = asio::co_spawn(havuz, std::move(is), asio::use_future);
    if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("zaman aşımı");
    return f.get();
  }

  std::filesystem::path veri() const { return klasor.yol() / "Dovuv Avuzora Vuve"; }
  // Puts a file into the data folder (created owner-only as needed).
  void dosya_koy(std::string_view ad, std::string_view icerik) const;
  std::string dosya(std::string_view ad) const;
  // A known device with this key byte, in the store.
  void tani(std::uint8_t n, std::string ad = "Tablet", ekran::CihazTuru tur = ekran::CihazTuru::Ios);
  std::vector<std::string> gunluk_satirlari() const;
  // The local address the network watch will find; none for no network.
  void adres_ayarla(std::optional<std::string> a);

  ortak::test::GeciciKlasor klasor;
  ekranwin::test::SabitOrtam ortam;
  ortak::SahteSaat saat;
  std::shared_ptr<sistem::BellekPanosu> pano = std::make_shared<sistem::BellekPanosu>();
  SahteBekleyici* pano_bekleyici = nullptr;  // owned by the host
  SahteBekleyici* ag_bekleyici = nullptr;
  std::shared_ptr<ortak::Kilitli<std::optional<asio::ip::address>>> adres =
      std::make_shared<ortak::Kilitli<std::optional<asio::ip::address>>>();
  std::shared_ptr<ortak::Kilitli<std::vector<std::string>>> gunluk =
      std::make_shared<ortak::Kilitli<std::vector<std::string>>>();
  std::shared_ptr<std::atomic<int>> bildirim = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> pencere = std::make_shared<std::atomic<int>>(0);
  asio::thread_pool havuz{4};
  std::shared_ptr<Host> host;
};

}  // namespace app::test
