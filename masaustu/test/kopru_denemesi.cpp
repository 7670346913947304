/*
 * Runs the real bridge inside a fake application and drives it by text lines: commands come from
 * standard input, and JSON lines go to standard output. A command sent by a page goes to the
 * handler built in kopru_denemesi. The handler logs the call, then tries the caller's extension,
 * then an answer set from input, then the "yankila" echo, and otherwise gives up. The answer map
 * and the call log are shared between that handler and the input loop, so kilit guards both.
 * cikti_kilidi keeps each output line whole.
 */
#include "masaustu/test/kopru_denemesi.hpp"

#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "masaustu/kopru.hpp"
#include "masaustu/test/sahte_uygulama.hpp"
#include "masaustu/yapilandirma.hpp"

namespace masaustu::test {

namespace {

// In the shown code kilit is always taken before cikti_kilidi ("kayit" holds kilit while
// printing), never the other way round.
std::mutex cikti_kilidi;
std::mutex kilit;
std::map<std::string, ortak::Sonuc<JsonDeger>> yanitlar;
std::vector<std::string> cagrilar;

}  // namespace

void satir_yaz(const JsonDeger& j) {
  std::lock_guard k(cikti_kilidi);
  // std::endl flushes, so a test reading the pipe sees each line at once.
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
  // Whatever none of the checks above matched is taken as an object.
  auto r = nlohmann::json::object();
  // Member names are assigned in turn, so a later duplicate name overwrites an earlier one.
  for (auto& u : *d.al<ortak::json::Deger::Nesne>()) r[u.ad] = deger_json(u.deger);
  return r;
}

int kopru_denemesi(const GomuluSayfalar& sayfalar, DenemeEkleri ekler) {
  auto baglam = baglam_kur_ya_da_cik({&sayfalar});
  UygulamaKurulumu kurulum;
  // The extension handler is copied into the lambda, so it stays valid after ekler goes out of
  // scope.
  kurulum.komutlar = [ek = ekler.komutlar](Cagri& c) {
    {
      std::lock_guard k(kilit);
      // The call is logged before any handler runs, so unknown commands also appear, for example:
      // ana yankila {"a":1}.
      cagrilar.push_back(c.pencere + " " + c.komut + " " + deger_json(c.args).dump());
    }
    if (ek && ek(c)) return true;
    std::optional<ortak::Sonuc<JsonDeger>> y;
    {
      std::lock_guard k(kilit);
      // The answer is copied under the lock and sent after releasing it, so c.yanit never runs
      // with kilit held.
      if (auto it = yanitlar.find(c.komut); it != yanitlar.end()) y = it->second;
    }
    if (y) {
      c.yanit(*y);
      return true;
    }
    if (c.komut == "yankila") {
      // The arguments are converted to JsonDeger by dumping them to text and parsing that text
      // again.
      c.yanit(JsonDeger::parse(deger_json(c.args).dump()));
      return true;
    }
    // false leaves the call untaken, which the application reports as an unknown command.
    return false;
  };
  KopruAyari ayar;
  ayar.sayfalar = baglam.sayfalar;
  ayar.politika = baglam.kayit.politika;
  ayar.izinler = &baglam.izinler;
  // An opener that does nothing, so no browser window is ever opened; the test connects to the
  // printed address itself.
  struct Yazici final : PencereAcici {
    bool saklar() const override { return false; }
    bool yalnizca_yazar() const override { return false; }
    void acilacak(const PencereDurumu&, std::uint64_t) override {}
    void ac(const PencereDurumu&, const std::string&, std::uint64_t) override {}
    void bitti(std::uint64_t, std::uint64_t) override {}
    void degisti(const PencereDurumu&) override {}
    void odakla(std::uint64_t) override {}
    void gidince(TarayiciPenceresiGitti) override {}
    void kapat() override {}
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
  alt.dosya_secici = std::make_unique<SahteDosyaSecici>();
  alt.oturum_acilisi = std::make_unique<SahteOturumAcilisi>();
  auto app = Uygulama::yeni(std::move(kurulum), std::move(alt));
  if (ekler.kuruldu) ekler.kuruldu(*app);
  // The port is printed only after the kuruldu hook, so a test that reads it finds the hook's
  // setup done.
  satir_yaz({{"port", k->port()}});

  std::string satir;
  while (std::getline(std::cin, satir)) {
    // Tasks queued on the application's loop run here, once before each input line is handled.
    app->dongu().bekleyenleri_calistir();
    // The line splits at its first two spaces. "yanit ac {"x": 1}" gives the command "yanit", the
    // name "ac" and the value {"x": 1}, and spaces inside the JSON are kept.
    auto bosluk = satir.find(' ');
    auto komut = satir.substr(0, bosluk);
    auto kalan = bosluk == std::string::npos ? "" : satir.substr(bosluk + 1);
    auto ikinci = kalan.find(' ');
    auto ad = kalan.substr(0, ikinci);
    auto deger = ikinci == std::string::npos ? "" : kalan.substr(ikinci + 1);
    if (komut == "pencere") {
      PencereAyari a;
      // The label is the whole rest of the line, spaces included.
      a.etiket = kalan;
      a.gorunur = false;
      // A window whose page closed a moment ago may not count as closed yet: it goes first.
      if (auto eski = app->pencere(kalan)) (void)eski->kapat();
      auto p = app->pencere_olustur(a);
      if (p)
        satir_yaz({{"pencere", kalan}, {"kimlik", p->kimlik()}, {"adres", *k->adres(p->kimlik())}});
      else
        satir_yaz({{"pencere", kalan}, {"hata", p.error().mesaj}});
    } else if (komut == "yanit") {
      std::lock_guard l(kilit);
      // insert_or_assign lets a later line replace an earlier answer for the same name.
      yanitlar.insert_or_assign(ad, JsonDeger::parse(deger));
    } else if (komut == "hata") {
      std::lock_guard l(kilit);
      // A failure set here replaces any JSON answer for the name, and the reverse is also true.
      yanitlar.insert_or_assign(ad, ortak::hata(deger));
    } else if (komut == "yay") {
      app->yay(ad, JsonDeger::parse(deger));
    } else if (komut == "surukle") {
      auto j = nlohmann::json::parse(deger);
      static const std::map<std::string, SurukleOlayi::Tur> turler = {
          {"gir", SurukleOlayi::Tur::Gir}, {"uzerinde", SurukleOlayi::Tur::Uzerinde},
          {"birak", SurukleOlayi::Tur::Birak}, {"ayril", SurukleOlayi::Tur::Ayril}};
      // A drop for an unknown label is ignored. Missing fields default to "birak", no paths, and
      // position 0,0.
      if (auto p = app->pencere(ad))
        k->surukle_bildir(p->kimlik(), {turler.at(j.value("tur", "birak")), j.value("yollar", std::vector<std::string>{}),
                                        j.value("x", 0.0), j.value("y", 0.0)});
    } else if (komut == "kayit") {
      auto pencereler = JsonDeger::array();
      for (auto& d : app->pencereler().hepsi())
        pencereler.push_back({{"etiket", d.ayar.etiket}, {"gorunur", d.gorunur}, {"odakta", d.odakta},
                              {"boyut", {d.boyut.genislik, d.boyut.yukseklik}}, {"olcek", d.olcek}});
      std::lock_guard l(kilit);
      satir_yaz({{"kayit", pencereler}, {"cagrilar", cagrilar}});
    } else if (ekler.satir) {
      // Lines the tool does not know go to the extension; without one, they are dropped.
      ekler.satir(komut, kalan);
    }
  }
  // The end of standard input ends the tool with exit code 0.
  return 0;
}

}  // namespace masaustu::test
