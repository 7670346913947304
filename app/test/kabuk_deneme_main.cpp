// kabuk-deneme: the whole program for page tests. The shell (`calistir`) with a real Host on a
// temporary data folder (fixed clock, frame sources of the test kind), QUIC on a free loopback
// port and the real web bridge with the embedded pages; a test tablet connects over QUIC on
// request. One JSON object a line on standard output:
//   {"port": BRIDGE, "quic": PORT, "simdi": MS}     at start (MS: the host's clock, epoch ms)
//   {"pencere": LABEL, "kimlik": N, "adres": URL}   each time a window is shown (its page's address)
//   {"tablet": N, "kod": CODE}                      the pairing code the tablet was sent
//   {"tablet": N, "kabul": BOOL, "neden": TEXT}     the host's decision for the tablet
//   {"tablet": N, "hata": TEXT}                     the tablet's connection or handshake failed
//   {"durum": SNAPSHOT}                             on "durum"
// Standard input, one command a line:
//   pencere LABEL   opens the window as the command `pencere` does
//   tepsi           a left click on the tray icon (shows the tray panel, "menu-acildi")
//   ilerlet MS      moves the host's clock on by MS milliseconds (the panel's guard reads it)
//   tablet N NAME   a tablet with a new identity (N only names it here) connects and shakes hands
//   durum           prints the host's snapshot
// The program ends when standard input ends.
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <nlohmann/json.hpp>

#include "app/host/durum.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "app/kabuk/calistir.hpp"
#include "app/kabuk/monitorler.hpp"
#include "app/kabuk/pencereler.hpp"
#include "app/kabuk/test/kabuk_duzeni.hpp"
#include "ekran/kimlik.hpp"
#include "ekran/tasima/test/test_esi.hpp"
#include "ekran/test/sahte_kaynak.hpp"
#include "ekran/test/tablet.hpp"
#include "masaustu/kopru.hpp"
#include "masaustu/test/sahte_uygulama.hpp"

namespace {

namespace ch = std::chrono;
using nlohmann::json;

std::mutex cikti_kilidi;

void yaz(const json& j) {
  std::lock_guard k(cikti_kilidi);
  std::cout << j.dump() << std::endl;
}

// Prints the address of every window the bridge shows, as a browser would open it.
class YaziciAcici final : public masaustu::PencereAcici {
 public:
  void ac(const masaustu::PencereDurumu& d, const std::string& adres, std::uint64_t) override {
    yaz({{"pencere", d.ayar.etiket}, {"kimlik", d.kimlik}, {"adres", adres}});
  }
  void bitti(std::uint64_t, std::uint64_t) override {}
  bool saklar() const override { return false; }
  bool yalnizca_yazar() const override { return false; }
  void acilacak(const masaustu::PencereDurumu&, std::uint64_t) override {}
  void degisti(const masaustu::PencereDurumu&) override {}
  void odakla(std::uint64_t) override {}
  void gidince(masaustu::TarayiciPenceresiGitti) override {}
  void kapat() override {}
};

// One tablet's life: connect, shake hands, report the code and the decision, then stay connected
// until the program ends.
ekran::tasima::awaitable<void> tablet_calistir(ekran::tasima::test::TestEsi& esi, std::uint16_t quic, int n,
                                               std::string ad,
                                               std::shared_ptr<std::unique_ptr<ekran::test::TestTableti>> yer) {
  auto b = co_await esi.baglan({asio::ip::make_address("127.0.0.1"), quic});
  if (!b) {
    yaz({{"tablet", n}, {"hata", b.error().mesaj}});
    co_return;
  }
  *yer = std::make_unique<ekran::test::TestTableti>(*b, ekran::kimlik_uret(), std::move(ad));
  auto& t = **yer;
  if (auto r = co_await t.tanis(); !r) {
    yaz({{"tablet", n}, {"hata", r.error().mesaj}});
    co_return;
  }
  for (;;) {
    auto m = co_await t.oku();
    if (!m) {
      yaz({{"tablet", n}, {"hata", m.error().mesaj}});
      co_return;
    }
    if (auto* kod = std::get_if<ekran::mesaj::EslesmeKodu>(&*m)) {
      yaz({{"tablet", n}, {"kod", kod->kod}});
    } else if (auto* karar = std::get_if<ekran::mesaj::Karar>(&*m)) {
      yaz({{"tablet", n}, {"kabul", karar->kabul}, {"neden", karar->neden.value_or("")}});
      co_return;
    }
  }
}

}  // namespace

int main() {
  masaustu::kopru_surecini_hazirla();
  app::test::HostDuzeni d;
  auto fabrika = std::make_shared<ekran::test::SahteFabrika>();
  auto host = d.ayar();
  host.fabrika = [fabrika] { return fabrika; };

  std::uint16_t kopru_portu = 0;
  app::CalistirAyari a;
  a.argumanlar = {"dovuv-avuzora-vuve"};
  a.host = std::move(host);
  a.uygulama_kur = [&kopru_portu](masaustu::UygulamaKurulumu k,
                                  const masaustu::UygulamaBaglami& b) -> ortak::Sonuc<masaustu::UygulamaTutamaci> {
    masaustu::KopruAyari ka;
    ka.sayfalar = b.sayfalar;
    ka.politika = b.kayit.politika;
    ka.izinler = &b.izinler;
    ka.acici = std::make_unique<YaziciAcici>();
    ka.monitorler = app::varsayilan_monitorler;
    auto kopru = masaustu::WebKoprusu::baslat(std::move(ka));
    if (!kopru) return ortak::hata(kopru.error());
    kopru_portu = (*kopru)->port();
    masaustu::UygulamaAltyapisi alt;
    alt.platform = std::move(*kopru);
    alt.dosya_secici = std::make_unique<masaustu::test::SahteDosyaSecici>();
    alt.oturum_acilisi = std::make_unique<masaustu::test::SahteOturumAcilisi>();
    alt.yeniden_baslatici = [] { return ortak::Sonuc<>{}; };
    return masaustu::Uygulama::yeni(std::move(k), std::move(alt));
  };
  a.acici = std::make_shared<app::test::KayitliAcici>();
  a.gorevler = std::make_shared<app::test::SahteGorevler>();
  a.uyu = [](ch::nanoseconds) {};  // a new window shows at once
  a.saat = &d.saat;
  std::promise<std::shared_ptr<app::Kabuk>> kuruldu;
  auto kabuk_gelecek = kuruldu.get_future();
  a.kuruldu = [&kuruldu](const std::shared_ptr<app::Kabuk>& k) { kuruldu.set_value(k); };

  // The input is read beside the framework's loop, which owns the main thread.
  std::thread girdi([&] {
    auto kabuk = kabuk_gelecek.get();
    if (!kabuk) return;  // the program did not start
    auto uygulama = kabuk->uygulama.lock();
    std::uint16_t quic = 0;
    for (int i = 0; i < 1000 && quic == 0; ++i) {
      if (kabuk->host->sunucu.ile([](auto& s) { return s != nullptr; }))
        quic = kabuk->host->kesif.ile([](app::KesifYuvasi& k) { return k.quic_portu; });
      else
        std::this_thread::sleep_for(ch::milliseconds(10));
    }
    auto tasima = ekran::tasima::tasima_ayari();
    tasima->tek_yonlu_akis = 1'000'000;
    auto esi = ekran::tasima::test::TestEsi::kur(d.havuz.get_executor(), {.tasima = tasima});
    if (!esi) {
      std::fprintf(stderr, "%s\n", esi.error().mesaj.c_str());
      uygulama->cik(1);
      return;
    }
    yaz({{"port", kopru_portu}, {"quic", quic}, {"simdi", kabuk->host->simdi_ms()}});
    std::map<int, std::shared_ptr<std::unique_ptr<ekran::test::TestTableti>>> tabletler;

    std::string satir;
    while (std::getline(std::cin, satir)) {
      auto bosluk = satir.find(' ');
      auto komut = satir.substr(0, bosluk);
      auto kalan = bosluk == std::string::npos ? std::string() : satir.substr(bosluk + 1);
      if (komut == "pencere") {
        (void)uygulama->ana_iplikte([kabuk, uygulama, kalan] { app::pencere_ac(*kabuk, *uygulama, kalan); });
      } else if (komut == "tepsi") {
        (void)uygulama->ana_iplikte(
            [kabuk, uygulama] { app::menu_goster(*kabuk, *uygulama, {{1800, 1040}, {24, 24}}); });
      } else if (komut == "ilerlet") {
        d.saat.ilerlet(ch::milliseconds(std::stoll(kalan)));
      } else if (komut == "tablet") {
        auto b = kalan.find(' ');
        int n = std::stoi(kalan.substr(0, b));
        auto yer = std::make_shared<std::unique_ptr<ekran::test::TestTableti>>();
        tabletler[n] = yer;
        asio::co_spawn(d.havuz, tablet_calistir(*esi, quic, n, kalan.substr(b + 1), yer), asio::detached);
      } else if (komut == "durum") {
        yaz({{"durum", json::parse(app::durum_metni(kabuk->host->durum(false)))}});
      }
    }
    uygulama->cik(0);
    // The tablets' tasks end with their connections before the endpoint goes.
    esi->uc_nokta->kapat(0, "bitti");
    std::this_thread::sleep_for(ch::milliseconds(200));
  });
  int kod = app::calistir(std::move(a));
  try {
    kuruldu.set_value(nullptr);
  } catch (const std::future_error&) {
    // set already by the set-up step
  }
  girdi.join();
  return kod;
}
