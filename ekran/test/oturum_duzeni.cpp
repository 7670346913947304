#include "ekran/test/oturum_duzeni.hpp"

#include <cstdlib>

#include <asio/detached.hpp>

#include "ekran/taninan_deposu.hpp"

namespace ekran::test {

OturumDuzeni::OturumDuzeni(DuzenAyari ayar) {
  char sablon[] = "/tmp/oturum_duzeni_XXXXXX";
  klasor = ::mkdtemp(sablon);
  indirilenler = klasor / "indirilenler";
  kimlik = std::make_shared<Kimlik>(kimlik_uret());
  taninanlar = std::make_shared<ortak::Kilitli<TaninanDeposu>>(TaninanDeposu::yukle(klasor / "taninanlar.json"));
  eslesme_acik = std::make_shared<std::atomic<bool>>(ayar.eslesme_acik);
  auto [onay_g, onay_a] = ortak::kanal<OnayIstegi>(ONAY_KANALI_KAPASITESI);
  auto [olay_g, olay_a] = ortak::kanal<OturumOlayi>(std::nullopt);
  onaylar.emplace(std::move(onay_a));
  olaylar.emplace(std::move(olay_a));
  auto ortam = OturumOrtami::yeni("Ofis PC", kimlik, taninanlar, std::move(onay_g), std::move(olay_g), 60000,
                                  600000000, 1, eslesme_acik);
  ortam.indirme_klasoru = indirilenler;
  ortam.sureler = ayar.sureler;
  if (ayar.sahte_saat) ortam.saat = &saat;
  fabrika = std::make_shared<SahteFabrika>(ayar.kaynak);
  kayit = fabrika->kayit();
  sunucu = Sunucu::yeni(std::move(ortam), fabrika);
  uc = std::make_shared<BellekUcNokta>(havuz.get_executor());
  asio::co_spawn(havuz, baglanti_kabul(sunucu, uc, ayar.kablo), asio::detached);
}

OturumDuzeni::~OturumDuzeni() {
  uc->kapat(0, "test bitti");
  onaylar.reset();
  olaylar.reset();
  havuz.join();
  std::error_code ec;
  std::filesystem::remove_all(klasor, ec);
}

tasima::awaitable<TestTableti> OturumDuzeni::tablet_bagla(Kimlik k, std::string ad) {
  auto b = co_await uc->baglan({});
  if (!b) throw std::runtime_error(b.error().mesaj);
  co_return TestTableti(std::move(*b), std::move(k), std::move(ad));
}

void OturumDuzeni::tani(const Kimlik& k, std::string ad) {
  auto r = taninanlar->ile([&](TaninanDeposu& d) { return d.ekle(std::move(ad), k.acik()); });
  if (!r) throw std::runtime_error(r.error().mesaj);
}

tasima::awaitable<std::vector<OturumOlayi>> OturumDuzeni::koptuya_kadar() {
  std::vector<OturumOlayi> v;
  for (;;) {
    auto o = co_await olaylar->al(std::chrono::seconds{10});
    if (!o) throw std::runtime_error("Koptu gelmedi");
    if (std::holds_alternative<olay::Olcum>(*o)) continue;
    bool son = std::holds_alternative<olay::Koptu>(*o);
    v.push_back(std::move(*o));
    if (son) co_return v;
  }
}

}  // namespace ekran::test
