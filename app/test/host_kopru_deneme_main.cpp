// A back end for page tests with a real host: kopru-deneme (masaustu/test/kopru_denemesi.hpp), whose
// `durum` is the snapshot of a Host on a temporary data folder (fixed clock, no network of its
// own), and whose `uygulama_yaz` and `eslesme` go to that Host and push "durum" as the shell does.
// The host is not started: it binds nothing. Further input lines:
//   tani N NAME KIND   a known device with the key byte N
//   doldur             every part of the snapshot that may be empty gets a value
//   durum              prints {"durum": snapshot}
#include <charconv>
#include <string>

#include "app/host/durum.hpp"
#include "app/host/host.hpp"
#include "app/host/test/host_duzeni.hpp"
#include "ekran/tur_adlari.hpp"
#include "masaustu/kopru.hpp"
#include "masaustu/sayfalar.hpp"
#include "masaustu/test/kopru_denemesi.hpp"
#include "ortak/tek_seferlik.hpp"

namespace {

using masaustu::JsonDeger;
using masaustu::test::deger_json;

JsonDeger durum_json(app::Host& host) { return JsonDeger::parse(app::durum_metni(host.durum(false))); }

const ortak::json::Deger* arguman(const ortak::json::Deger& args, std::string_view ad) {
  if (auto* n = args.al<ortak::json::Deger::Nesne>())
    for (auto& u : *n)
      if (u.ad == ad) return &u.deger;
  return nullptr;
}

// The parts that a fresh host leaves empty: a network with a name, a known device with its own
// settings and a finished session, a live session, a pending approval, the last refusal, a start-up
// error, a file transfer, an update and a stored file that did not read.
void doldur(app::test::HostDuzeni& d) {
  auto& host = *d.host;
  d.adres_ayarla("192.168.1.20");
  host.ag_yenile();
  (void)host.ag_adi("Ev");
  d.tani(1, "Tablet", ekran::CihazTuru::Ios);
  ekran::CihazAyari ayar;
  ayar.yerlesim = ekran::Yerlesim::Sag;
  ayar.cozunurluk = std::pair<std::uint32_t, std::uint32_t>{1600, 1200};
  ayar.hz = 60;
  ayar.kayma = 500;
  (void)host.ayar_yaz(app::test::anahtar_metni(1), ayar);
  auto simdi = host.simdi_ms();
  app::BagliCihaz satir{app::test::anahtar_metni(1), "Tablet", 2048, 1536, 60, simdi - 600'000, 12, 60, 20000,
                        std::pair<std::uint8_t, bool>{64, true}, false, ekran::EkranKipi::Genislet,
                        ekran::CihazTuru::Ios};
  host.kullanima_ekle(satir);
  satir.baslangic = simdi - 60'000;
  host.baglilar.ile([&](auto& b) { b.push_back(satir); });
  auto [gonderici, alici] = ortak::tek_seferlik<bool>();
  host.onay.ile([&](auto& o) {
    o = app::BekleyenOnay{{"Yeni Tablet", "123 456", ekran::CihazTuru::Android, {2560, 1600, 120}, "192.168.1.30",
                           simdi + 60'000},
                          std::move(gonderici)};
  });
  host.son_ret.ile([](auto& r) { r = "onaylanmadı"; });
  host.hata.ile([](auto& h) { h = "UDP 7180 açılamadı"; });
  host.dosya.ile([&](auto& f) {
    f = app::DosyaKaydi{{"rapor.pdf", "/tmp/rapor.pdf", true, "Tablet", 1000, true, "disk dolu", simdi}, std::nullopt};
  });
  host.guncelleme.ile([&](auto& g) {
    g = app::GuncellemeDurumu{"0.2.0", "Notlar", std::uint16_t{250}, "bağlantı koptu", simdi};
  });
  host.kayit_uyar("uygulama.json okunamadı; varsayılan ayarlar kullanılıyor; dosya uygulama.json.bozuk olarak saklandı");
}

}  // namespace

int main() {
  masaustu::kopru_surecini_hazirla();
  app::test::HostDuzeni duzen;
  duzen.kur();
  auto host = duzen.host;
  masaustu::Uygulama* uygulama = nullptr;
  auto bildir = [&] { uygulama->yay("durum", durum_json(*host)); };

  masaustu::test::DenemeEkleri ekler;
  ekler.kuruldu = [&](masaustu::Uygulama& u) { uygulama = &u; };
  ekler.komutlar = [&](masaustu::Cagri& c) {
    if (c.komut == "durum") {
      c.yanit(durum_json(*host));
      return true;
    }
    if (c.komut == "uygulama_yaz") {
      auto* a = arguman(c.args, "ayar");
      if (!a) return false;
      auto ayar = app::uygulama_ayari_oku(deger_json(*a).dump());
      if (!ayar) {
        c.yanit(ortak::hata(ayar.error()));
        return true;
      }
      if (auto r = host->uygulama_yaz(std::move(*ayar)); !r) {
        c.yanit(ortak::hata(r.error()));
        return true;
      }
      bildir();
      c.yanit(JsonDeger(nullptr));
      return true;
    }
    if (c.komut == "eslesme") {
      auto* a = arguman(c.args, "acik");
      if (!a || !a->al<bool>()) return false;
      host->eslesme(*a->al<bool>());
      bildir();
      c.yanit(JsonDeger(nullptr));
      return true;
    }
    return false;
  };
  ekler.satir = [&](std::string_view komut, std::string_view kalan) {
    if (komut == "tani") {
      auto b1 = kalan.find(' ');
      auto b2 = kalan.find(' ', b1 + 1);
      unsigned n = 0;
      std::from_chars(kalan.data(), kalan.data() + b1, n);
      auto tur = ekran::CihazTuru::Diger;
      const auto& adlar = ortak::json::Varyantlar<ekran::CihazTuru>::adlar;
      for (std::size_t i = 0; i < adlar.size(); ++i)
        if (adlar[i] == kalan.substr(b2 + 1)) tur = static_cast<ekran::CihazTuru>(i);
      duzen.tani(static_cast<std::uint8_t>(n), std::string(kalan.substr(b1 + 1, b2 - b1 - 1)), tur);
      bildir();
    } else if (komut == "doldur") {
      doldur(duzen);
      bildir();
    } else if (komut == "durum") {
      JsonDeger satir;
      satir["durum"] = durum_json(*host);
      masaustu::test::satir_yaz(satir);
    }
    return true;
  };
  return masaustu::test::kopru_denemesi(masaustu::gomulu_sayfalar(), std::move(ekler));
}
