// A back end for page tests: the real bridge with the embedded pages, commands answered as standard
// input says, and windows made on request. One JSON object a line on standard output:
//   {"port": N}                                        at start
//   {"pencere": label, "kimlik": n, "adres": url}      for each window made ("pencere LABEL")
//   {"kayit": [...]}                                   the registry and the calls so far ("kayit")
// Standard input, one command a line:
//   pencere LABEL          make a window (hidden; the page shows it)
//   yanit NAME JSON        the command NAME answers JSON from now on
//   hata NAME TEXT         the command NAME fails with TEXT from now on
//   yay NAME JSON          send the event to every page that listens
//   surukle LABEL JSON     a drop event ({"tur","yollar","x","y"}) to the window's page
//   kayit                  print the registry
// Without an answer set, "yankila" answers its arguments and any other command is unknown. The
// tool ends when standard input ends.
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "masaustu/kopru.hpp"
#include "masaustu/sayfalar.hpp"
#include "masaustu/test/sahte_uygulama.hpp"
#include "masaustu/yapilandirma.hpp"
#include "ortak/json_yaz.hpp"

using namespace masaustu;

namespace {

std::mutex kilit;
std::map<std::string, ortak::Sonuc<JsonDeger>> yanitlar;
std::vector<std::string> cagrilar;

void yaz(const nlohmann::json& j) {
  std::lock_guard k(kilit);
  std::cout << j.dump() << std::endl;
}

nlohmann::json deger_json(const ortak::json::Deger& d) {
  if (d.null_mu()) return nullptr;
  if (auto* b = d.al<bool>()) return *b;
  if (auto* u = d.al<std::uint64_t>()) return *u;
  if (auto* i = d.al<std::int64_t>()) return *i;
  if (auto* k = d.al<ortak::json::Kesirli>()) return k->deger;
  if (auto* s = d.al<std::string>()) return *s;
  if (auto* a = d.al<ortak::json::Deger::Dizi>()) {
    auto r = nlohmann::json::array();
    for (auto& e : *a) r.push_back(deger_json(e));
    return r;
  }
  auto r = nlohmann::json::object();
  for (auto& u : *d.al<ortak::json::Deger::Nesne>()) r[u.ad] = deger_json(u.deger);
  return r;
}

}  // namespace

int main() {
  auto baglam = baglam_kur_ya_da_cik({&gomulu_sayfalar()});
  UygulamaKurulumu kurulum;
  kurulum.komutlar = [](Cagri& c) {
    std::optional<ortak::Sonuc<JsonDeger>> y;
    {
      std::lock_guard k(kilit);
      cagrilar.push_back(c.pencere + " " + c.komut + " " + deger_json(c.args).dump());
      if (auto it = yanitlar.find(c.komut); it != yanitlar.end()) y = it->second;
    }
    if (y) {
      c.yanit(*y);
      return true;
    }
    if (c.komut == "yankila") {
      c.yanit(JsonDeger::parse(deger_json(c.args).dump()));
      return true;
    }
    return false;
  };
  KopruAyari ayar;
  ayar.sayfalar = baglam.sayfalar;
  ayar.politika = baglam.kayit.politika;
  ayar.izinler = &baglam.izinler;
  struct Yazici final : PencereAcici {
    void ac(const PencereDurumu&, const std::string&) override {}
    void bitti(std::uint64_t) override {}
  };
  ayar.acici = std::make_unique<Yazici>();
  auto kopru = WebKoprusu::baslat(std::move(ayar));
  if (!kopru) {
    std::fprintf(stderr, "%s\n", kopru.error().mesaj.c_str());
    return 1;
  }
  WebKoprusu* k = kopru->get();
  UygulamaAltyapisi alt;
  alt.platform = std::move(*kopru);
  alt.dosya_secici = std::make_unique<test::SahteDosyaSecici>();
  alt.oturum_acilisi = std::make_unique<test::SahteOturumAcilisi>();
  auto app = Uygulama::yeni(std::move(kurulum), std::move(alt));
  yaz({{"port", k->port()}});

  std::string satir;
  while (std::getline(std::cin, satir)) {
    app->dongu().bekleyenleri_calistir();
    auto bosluk = satir.find(' ');
    auto komut = satir.substr(0, bosluk);
    auto kalan = bosluk == std::string::npos ? "" : satir.substr(bosluk + 1);
    auto ikinci = kalan.find(' ');
    auto ad = kalan.substr(0, ikinci);
    auto deger = ikinci == std::string::npos ? "" : kalan.substr(ikinci + 1);
    if (komut == "pencere") {
      PencereAyari a;
      a.etiket = kalan;
      a.gorunur = false;
      auto p = app->pencere_olustur(a);
      if (p) yaz({{"pencere", kalan}, {"kimlik", p->kimlik()}, {"adres", *k->adres(p->kimlik())}});
    } else if (komut == "yanit") {
      std::lock_guard l(kilit);
      yanitlar.insert_or_assign(ad, JsonDeger::parse(deger));
    } else if (komut == "hata") {
      std::lock_guard l(kilit);
      yanitlar.insert_or_assign(ad, ortak::hata(deger));
    } else if (komut == "yay") {
      app->yay(ad, JsonDeger::parse(deger));
    } else if (komut == "surukle") {
      auto j = nlohmann::json::parse(deger);
      static const std::map<std::string, SurukleOlayi::Tur> turler = {
          {"gir", SurukleOlayi::Tur::Gir}, {"uzerinde", SurukleOlayi::Tur::Uzerinde},
          {"birak", SurukleOlayi::Tur::Birak}, {"ayril", SurukleOlayi::Tur::Ayril}};
      if (auto p = app->pencere(ad))
        k->surukle_bildir(p->kimlik(), {turler.at(j.value("tur", "birak")), j.value("yollar", std::vector<std::string>{}),
                                        j.value("x", 0.0), j.value("y", 0.0)});
    } else if (komut == "kayit") {
      auto pencereler = nlohmann::json::array();
      for (auto& d : app->pencereler().hepsi())
        pencereler.push_back({{"etiket", d.ayar.etiket}, {"gorunur", d.gorunur}, {"odakta", d.odakta},
                              {"boyut", {d.boyut.genislik, d.boyut.yukseklik}}, {"olcek", d.olcek}});
      std::lock_guard l(kilit);
      std::cout << nlohmann::json{{"kayit", pencereler}, {"cagrilar", cagrilar}}.dump() << std::endl;
    }
  }
  return 0;
}
