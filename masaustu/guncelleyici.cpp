#include "masaustu/guncelleyici.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ortak/dosya.hpp"
#include <nlohmann/json.hpp>
#include "ortak/tanimlayici.hpp"

namespace masaustu {

namespace fs = std::filesystem;

namespace {

void degistir(std::string& s, std::string_view yer_tutucu, std::string_view deger) {
  for (auto i = s.find(yer_tutucu); i != std::string::npos; i = s.find(yer_tutucu, i + deger.size()))
    s.replace(i, yer_tutucu.size(), deger);
}

class BeslemesizGuncelleyici final : public Guncelleyici {
 public:
  ortak::Sonuc<std::optional<Guncelleme>> denetle() override { return std::nullopt; }
  ortak::Sonuc<> indir_ve_kur(const Guncelleme&, const ParcaBildirimi&) override {
    return ortak::hata("güncelleme sunucusu yok");
  }
};

class BeslemeGuncelleyicisi final : public Guncelleyici {
 public:
  BeslemeGuncelleyicisi(std::string adres, AnlamsalSurum mevcut, minisign::AcikAnahtar anahtar, GuncelleyiciAyari ayar)
      : adres_(std::move(adres)), mevcut_(std::move(mevcut)), anahtar_(anahtar), ayar_(std::move(ayar)) {}

  ortak::Sonuc<std::optional<Guncelleme>> denetle() override {
    auto y = ayar_.aktarici->getir(adres_, BESLEME_SINIRI);
    if (!y) return ortak::hata(y.error());
    return besleme_yanitini_oku(*y, mevcut_);
  }

  ortak::Sonuc<> indir_ve_kur(const Guncelleme& g, const ParcaBildirimi& parca) override {
    // The signature is read first: a release whose signature cannot be read is not downloaded.
    auto imza = minisign::imza_oku(g.imza);
    if (!imza) return ortak::hata(ortak::Hata::sebepli("paket doğrulanamadı", imza.error()));
    auto paket = ayar_.aktarici->getir(g.adres, PAKET_SINIRI, parca);
    if (!paket) return ortak::hata(ortak::Hata::sebepli("paket indirilemedi", paket.error()));
    if (paket->durum != 200)
      return ortak::hata(fmt::format("paket indirilemedi: sunucu beklenmeyen bir yanıt verdi ({})", paket->durum));
    if (auto r = minisign::dogrula(anahtar_, *imza, paket->govde); !r)
      return ortak::hata(ortak::Hata::sebepli("paket doğrulanamadı", r.error()));
    if (auto r = calistirilabilir_yaz(ayar_.hedef, paket->govde); !r)
      return ortak::hata(ortak::Hata::sebepli("güncelleme kurulamadı", r.error()));
    return {};
  }

 private:
  std::string adres_;
  AnlamsalSurum mevcut_;
  minisign::AcikAnahtar anahtar_;
  GuncelleyiciAyari ayar_;
};

}  // namespace

ortak::Sonuc<std::unique_ptr<Guncelleyici>> guncelleyici_kur(const UygulamaBaglami& baglam, GuncelleyiciAyari ayar) {
  auto bozuk = [](std::string_view neden) { return ortak::hata("güncelleme ayarları okunamadı", neden); };
  auto it = baglam.eklenti_ayarlari.find("updater");
  if (it == baglam.eklenti_ayarlari.end() || !it->is_object()) return bozuk("updater yok");
  const auto& u = *it;
  auto uclar = u.find("endpoints");
  if (uclar == u.end() || !uclar->is_array()) return bozuk("endpoints yok");
  if (uclar->empty()) return std::unique_ptr<Guncelleyici>(std::make_unique<BeslemesizGuncelleyici>());
  if (!(*uclar)[0].is_string()) return bozuk("endpoints bozuk");
  std::string adres = (*uclar)[0];
  if (!adres.starts_with("https://")) return bozuk("adres HTTPS değil");
  auto pubkey = u.find("pubkey");
  if (pubkey == u.end() || !pubkey->is_string()) return bozuk("pubkey yok");
  auto anahtar = minisign::acik_anahtar_oku(pubkey->get<std::string>());
  if (!anahtar) return bozuk(anahtar.error().mesaj);
  degistir(adres, "{{target}}", ayar.sistem);
  degistir(adres, "{{arch}}", ayar.mimari);
  degistir(adres, "{{current_version}}", baglam.kayit.surum);
  return std::unique_ptr<Guncelleyici>(
      std::make_unique<BeslemeGuncelleyicisi>(std::move(adres), baglam.paket_surumu, *anahtar, std::move(ayar)));
}

ortak::Sonuc<std::optional<Guncelleme>> besleme_yanitini_oku(const HttpYaniti& yanit, const AnlamsalSurum& mevcut) {
  if (yanit.durum == 204) return std::nullopt;
  if (yanit.durum != 200)
    return ortak::hata(fmt::format("güncelleme sunucusu beklenmeyen bir yanıt verdi ({})", yanit.durum));
  auto bozuk = [](std::string_view neden) { return ortak::hata("güncelleme yanıtı okunamadı", neden); };
  nlohmann::json j = nlohmann::json::parse(yanit.govde, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return bozuk("JSON nesnesi değil");
  auto metin = [&](const char* ad, bool gerekli) -> ortak::Sonuc<std::optional<std::string>> {
    auto it = j.find(ad);
    if (it == j.end() || it->is_null()) {
      if (gerekli) return ortak::hata(fmt::format("{} yok", ad));
      return std::nullopt;
    }
    if (!it->is_string()) return ortak::hata(fmt::format("{} metin değil", ad));
    return it->get<std::string>();
  };
  Guncelleme g;
  auto surum = metin("version", true);
  auto notlar = metin("notes", false);
  auto tarih = metin("pub_date", false);
  auto adres = metin("url", true);
  auto imza = metin("signature", true);
  for (auto* r : {&surum, &notlar, &tarih, &adres, &imza})
    if (!*r) return bozuk(r->error().mesaj);
  auto okunan = surum_oku(**surum);
  if (!okunan) return bozuk(okunan.error().mesaj);
  if (surum_karsilastir(*okunan, mevcut) != std::strong_ordering::greater) return std::nullopt;
  return Guncelleme{**surum, *notlar, *tarih, **adres, **imza};
}

ortak::Sonuc<> calistirilabilir_yaz(const fs::path& hedef, std::string_view icerik) {
  if (auto r = ortak::atomik_yaz(hedef, icerik, fs::perms(0755)); !r) return r;
  auto klasor = hedef.parent_path();
  ortak::Tanimlayici fd(::open(klasor.empty() ? "." : klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.acik() || ::fsync(fd.fd()) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  return {};
}

}  // namespace masaustu
