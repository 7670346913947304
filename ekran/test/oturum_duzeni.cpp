/*
 * Builds and tears down the session server that the tests run against. The constructor puts a
 * fresh identity, a known-device store loaded from the temporary folder, the approval and event
 * channels and a scripted source factory into the context given to Sunucu. It then picks an
 * in-memory or QUIC endpoint and spawns the accept loop on the runtime. The helpers connect
 * tablets through that endpoint, edit the store under its lock, and drain the event receiver with
 * 10-second waits. The destructor closes the endpoints and drops the receivers before draining the
 * runtime, then waits for the frame sources to be released.
 */
#include "ekran/test/oturum_duzeni.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "ekran/taninan_deposu.hpp"

namespace ekran::test {

OturumDuzeni::OturumDuzeni(DuzenAyari ayar) {
  indirilenler = klasor / "indirilenler";
  kimlik = std::make_shared<Kimlik>(kimlik_uret());
  // Shared and locked, so the server's sessions and tani/ayarla read and write the same store.
  taninanlar = std::make_shared<ortak::Kilitli<TaninanDeposu>>(TaninanDeposu::yukle(klasor / "taninanlar.json"));
  eslesme_acik = std::make_shared<std::atomic<bool>>(ayar.eslesme_acik);
  // The fixture keeps the receiving ends and the context gets the sending ends. The approval
  // channel is bounded by ONAY_KANALI_KAPASITESI; the event channel is created with no capacity
  // value.
  auto [onay_g, onay_a] = ortak::kanal<OnayIstegi>(ONAY_KANALI_KAPASITESI);
  auto [olay_g, olay_a] = ortak::kanal<OturumOlayi>(std::nullopt);
  onaylar.emplace(std::move(onay_a));
  olaylar.emplace(std::move(olay_a));
  auto ortam = OturumOrtami::yeni("Ofis PC", kimlik, taninanlar, std::move(onay_g), std::move(olay_g), 60000,
                                  600000000, 1, eslesme_acik);
  // Received files go to the fixture's folder unless the test asks for the environment's choice.
  if (!ayar.ortamin_indirme_klasoru) ortam.indirme_klasorunu_sec(indirilenler);
  ortam.sureler = ayar.sureler;
  // The context keeps a pointer to the fixture's clock; `saat` is declared before `sunucu`, so it
  // is destroyed after the server.
  if (ayar.sahte_saat) ortam.saat = &saat;
  fabrika = std::make_shared<SahteFabrika>(ayar.kaynak);
  // Taken before the factory is handed to the server, so tests read the same record the sources
  // write.
  kayit = fabrika->kayit();
  sunucu = Sunucu::yeni(std::move(ortam), fabrika);
  if (ayar.tasima == Tasima::Bellek) {
    uc = std::make_shared<BellekUcNokta>(calisma.yurutucu());
  } else {
    auto u = tasima::test::test_sunucusu(calisma.yurutucu(), nullptr, ayar.sunucu_sarici, ALPN, ayar.kabul);
    // A failed QUIC endpoint setup throws, so the test fails while it is being constructed.
    if (!u) throw std::runtime_error(u.error().mesaj);
    uc = std::move(*u);
    // The tablet takes one video stream per frame; ngtcp2 0.12 never gives credit for a
    // peer-opened unidirectional stream back, so it grants plenty up front.
    auto t = tasima::tasima_ayari();
    // 1 << 30 is 1,073,741,824 streams.
    t->tek_yonlu_akis = std::uint64_t{1} << 30;
    auto e = tasima::test::TestEsi::kur(calisma.yurutucu(), {.tasima = t, .sarici = ayar.tablet_sarici});
    if (!e) throw std::runtime_error(e.error().mesaj);
    esi.emplace(std::move(*e));
  }
  // The accept loop uses the wrapper when there is one, but `uc` stays the endpoint that is closed
  // and whose address tablets dial.
  sunucu_ucu = ayar.uc_sarici ? ayar.uc_sarici(uc) : uc;
  asio::co_spawn(calisma.yurutucu(), baglanti_kabul(sunucu, sunucu_ucu, ayar.kablo), asio::detached);
}

OturumDuzeni::~OturumDuzeni() {
  // Closing both endpoints first ends every connection, so the sessions can finish before the
  // runtime is drained.
  uc->kapat(0, "test bitti");
  if (esi) esi->uc_nokta->kapat(0, "test bitti");
  onaylar.reset();
  olaylar.reset();
  calisma.bitir();
  // The ended sessions' frame threads are joined and their sources released on the pool; they may
  // point into the test's.
  if (!sunucu->ortam.kaynak_birakici->bekle(std::chrono::seconds{5}))
    ADD_FAILURE() << "oturumların kare kaynakları bırakılmadı";
}

std::string tasima_adi(const testing::TestParamInfo<Tasima>& bilgi) {
  // Any value other than Bellek is named Quic; this names the parameterised test instances.
  return bilgi.param == Tasima::Bellek ? "Bellek" : "Quic";
}

tasima::awaitable<TestTableti> OturumDuzeni::tablet_bagla(Kimlik k, std::string ad) {
  // Starts as an error and is overwritten by whichever branch runs.
  ortak::Sonuc<tasima::BaglantiPtr> b = ortak::hata("bağlanılmadı");
  if (esi) {
    // Over QUIC, tablets dial the host's local address from their own client endpoint; in memory,
    // they connect on the host's endpoint with an empty address.
    b = co_await esi->baglan(uc->yerel_adres());
  } else {
    b = co_await uc->baglan({});
  }
  if (!b) throw std::runtime_error(b.error().mesaj);
  co_return TestTableti(std::move(*b), std::move(k), std::move(ad));
}

tasima::awaitable<TestTableti> OturumDuzeni::kabul_edilmis(const Kimlik& k) {
  auto t = co_await tablet_bagla(k);
  auto m = co_await t.tanis();
  if (!m) throw std::runtime_error(m.error().mesaj);
  auto karar = co_await t.oku_tur<mesaj::Karar>();
  if (!karar || !karar->kabul) throw std::runtime_error("kabul edilmedi");
  co_await olay_bekle<olay::Baglandi>();
  // The loop subscribes to the host's broadcast right after Baglandi; tests broadcast at once.
  asio::steady_timer zamanlayici(co_await asio::this_coro::executor);
  // Polls every 1 ms for up to 5000 rounds (about 5 s). If no receiver appears, the tablet is
  // still returned without failing.
  for (int i = 0; i < 5000 && sunucu->ortam.yayin.alici_sayisi() == 0; ++i) {
    zamanlayici.expires_after(std::chrono::milliseconds{1});
    co_await zamanlayici.async_wait(asio::use_awaitable);
  }
  co_return t;
}

void OturumDuzeni::tani(const Kimlik& k, std::string ad) {
  // Stores the public key under the given name; an error from the store becomes an exception.
  auto r = taninanlar->ile([&](TaninanDeposu& d) { return d.ekle(std::move(ad), k.acik()); });
  if (!r) throw std::runtime_error(r.error().mesaj);
}

void OturumDuzeni::ayarla(const Kimlik& k, const CihazAyari& ayar) {
  auto r = taninanlar->ile([&](TaninanDeposu& d) { return d.ayar_yaz(k.acik(), ayar); });
  if (!r) throw std::runtime_error(r.error().mesaj);
}

tasima::awaitable<std::vector<OturumOlayi>> OturumDuzeni::koptuya_kadar() {
  std::vector<OturumOlayi> v;
  for (;;) {
    // Each event has its own 10 s limit. Olcum events are skipped, and the Koptu is kept as the
    // last element.
    auto o = co_await olaylar->al(std::chrono::seconds{10});
    if (!o) throw std::runtime_error("Koptu gelmedi");
    if (std::holds_alternative<olay::Olcum>(*o)) continue;
    bool son = std::holds_alternative<olay::Koptu>(*o);
    v.push_back(std::move(*o));
    if (son) co_return v;
  }
}

}  // namespace ekran::test
