#pragma once
// A session server for tests: an in-memory endpoint, the scripted frame source, a known-device
// store in a temporary folder, the host's approval and event receivers, short waits, and a runtime
// of four threads. Tablets connect with `tablet_bagla` and play their side with TestTableti.
#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ekran/kimlik.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/sunucu.hpp"
#include "ekran/test/bellek_baglanti.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/tasima/test/bozan_soket.hpp"
#include "ekran/tasima/test/calistirici.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/test/tablet.hpp"
#include "ortak/saat.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace ekran::test {

// What carries the sessions: in-memory connections, or QUIC on loopback.
enum class Tasima { Bellek, Quic };
std::string tasima_adi(const testing::TestParamInfo<Tasima>& bilgi);

struct DuzenAyari {
  Tasima tasima = Tasima::Bellek;
  SahteAyar kaynak;
  bool kablo = false;
  bool eslesme_acik = false;
  bool sahte_saat = false;  // the loop's clock moves only with `saat.ilerlet`
  // Received files go where the context chose from the environment, not to `indirilenler`.
  bool ortamin_indirme_klasoru = false;
  OturumSureleri sureler{
      .kontrol_akisi = std::chrono::seconds{5},
      .onay = std::chrono::seconds{10},
      .reddet_kapanis = std::chrono::milliseconds{100},
      .olcum = std::chrono::milliseconds{20},
      .yeniden_baglanti_adimi = std::chrono::milliseconds{50},
  };
  // Wraps the host's endpoint (a transport that misbehaves in a way of the test's choosing).
  std::function<tasima::UcNoktaPtr(tasima::UcNoktaPtr)> uc_sarici;
  // QUIC only: decorators around the host's and the tablets' sockets (a lossy network), and the
  // host endpoint's limits on peers.
  tasima::test::SoketSarici sunucu_sarici;
  tasima::test::SoketSarici tablet_sarici;
  tasima::KabulSinirlari kabul;
};

class OturumDuzeni {
 public:
  explicit OturumDuzeni(DuzenAyari ayar = {});
  // Closes the endpoints and waits until every task of every session has ended and their frame
  // sources are released; fails the test when something is still running after a few seconds.
  ~OturumDuzeni();

  // Runs `is` on the runtime and waits for its value; a test that hangs fails after a minute.
  template <class T>
  T calistir(tasima::awaitable<T> is) {
    return calisma.calistir(std::move(is));
  }

  // A new connection to the endpoint, played by a tablet with this identity.
  tasima::awaitable<TestTableti> tablet_bagla(Kimlik kimlik, std::string ad = "Test Tableti");
  // A known tablet past the handshake: the acceptance and Baglandi have been read, and the session
  // listens to the host's broadcast.
  tasima::awaitable<TestTableti> kabul_edilmis(const Kimlik& kimlik);
  // Puts the device in the known-device store.
  void tani(const Kimlik& kimlik, std::string ad = "Test Tableti");
  // Gives a known device these settings.
  void ayarla(const Kimlik& kimlik, const CihazAyari& ayar);

  // The next event of kind E within 10 s, skipping the others (measurements above all).
  template <class E>
  tasima::awaitable<E> olay_bekle();
  // Every event up to and including the next Koptu, measurements left out.
  tasima::awaitable<std::vector<OturumOlayi>> koptuya_kadar();

  // Drained first by the destructor, destroyed last: the members below hold its executor.
  tasima::test::Calistirici calisma{4};
  ortak::test::GeciciKlasor gecici;  // removed after the sessions that write in it
  std::filesystem::path klasor = gecici.yol();
  std::filesystem::path indirilenler;
  ortak::SahteSaat saat;
  std::shared_ptr<const Kimlik> kimlik;
  TaninanlarPtr taninanlar;
  std::shared_ptr<std::atomic<bool>> eslesme_acik;
  std::optional<ortak::Alici<OnayIstegi>> onaylar;
  std::optional<ortak::Alici<OturumOlayi>> olaylar;
  std::shared_ptr<SahteFabrika> fabrika;
  std::shared_ptr<SahteKayit> kayit;
  SunucuPtr sunucu;
  tasima::UcNoktaPtr uc;                    // the host's endpoint
  tasima::UcNoktaPtr sunucu_ucu;            // what the host accepts on (`uc`, or its wrapper)
  std::optional<tasima::test::TestEsi> esi;  // QUIC: the tablets' client endpoint
};

template <class E>
tasima::awaitable<E> OturumDuzeni::olay_bekle() {
  for (;;) {
    auto o = co_await olaylar->al(std::chrono::seconds{10});
    if (!o) throw std::runtime_error("olay gelmedi");
    if (auto* e = std::get_if<E>(&*o)) co_return std::move(*e);
  }
}

}  // namespace ekran::test
