// The host's operations behind the interface commands.
#include "app/host/anahtar.hpp"
#include "app/host/host.hpp"
#include "ekran/dosya_aktarimi.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/utf8.hpp"

namespace app {

namespace {

// Runs the host's interface operations: each checks its input, then acts on a shared store under
// that store's lock. Settings writes all end in uygulama_yaz_kilitli, which runs under
// ayar_yazma_. It cleans the name, pins the tablet limit, stores the settings, and renames the
// server and restarts discovery when the shown name changes. Device operations take a key text,
// turn it into bytes and a lower-case text, and check the data folder both before and inside the
// known-devices lock. baglantiyi_kes closes matching live sessions, and dosya_gonder records a
// transfer's status before broadcasting it.
constexpr std::string_view GECERSIZ_ANAHTAR = "geçersiz cihaz anahtarı";
constexpr std::string_view KESILDI = "Mac'te bağlantı kesildi";
constexpr std::size_t AD_SINIRI = 64;
constexpr std::size_t AG_ADI_SINIRI = 40;

// The computer's name as stored: trimmed, without ";", at most 64 characters.
std::string ad_temizle(std::string_view ad) {
  std::string s;
  for (char c : ortak::bosluk_kirp(ad))
    if (c != ';') s += c;
  // Semicolons go before the cut, so " Ofis;PC " is stored as "OfisPC", and 70 'x' are cut to 64.
  return std::string(ortak::utf8_kes(s, AD_SINIRI));
}

std::string gorunen(const UygulamaAyari& ayar, const std::string& sistem_adi) {
  auto ad = ortak::bosluk_kirp(ayar.ad);
  // A blank stored name falls back to the system name, so the shown name is never empty unless the
  // system name is.
  return ad.empty() ? sistem_adi : std::string(ad);
}

// The key's bytes and its one text form (lower case), or the refusal.
ortak::Sonuc<std::pair<ekran::AcikAnahtar, std::string>> anahtar_denetle(std::string_view metin) {
  auto acik = anahtar_coz(metin);
  if (!acik) return ortak::hata(std::string(GECERSIZ_ANAHTAR));
  // The pair's text is rebuilt from the bytes, so an upper-case key matches rows that were stored
  // in lower case.
  return std::pair{*acik, ortak::onaltilik_yaz(*acik)};
}

// The name of the first live row with the key text.
std::optional<std::string> bagli_ad(const ortak::Kilitli<std::vector<BagliCihaz>>& baglilar, const std::string& acik) {
  // When several rows share a key, the first row's name wins.
  return baglilar.ile([&](const std::vector<BagliCihaz>& satirlar) -> std::optional<std::string> {
    for (auto& s : satirlar)
      if (s.acik == acik) return s.ad;
    return std::nullopt;
  });
}

}  // namespace

std::string Host::gorunen_ad() const { return gorunen(uygulama.al(), sistem_adi); }

UygulamaAyari Host::uygulama_ayari() const { return uygulama.al(); }

ortak::Sonuc<> Host::uygulama_yaz(UygulamaAyari ayar) {
  // One writer at a time from the file to the server's name, so the discovery answer and the
  // server never keep the name of a write that another one has already replaced.
  std::lock_guard yazma(ayar_yazma_);
  return uygulama_yaz_kilitli(std::move(ayar));
}

ortak::Sonuc<> Host::uygulama_yaz_kilitli(UygulamaAyari ayar) {
  if (auto r = veri_klasoru_hazir(); !r) return r;
  ayar.ad = ad_temizle(ayar.ad);
  // A caller's 3 becomes 1, both in the stored settings and in the live limit.
  ayar.en_cok_tablet = 1;
  en_cok_tablet->store(1);
  auto eski = uygulama.yaz(ayar);
  // On success, yaz gives back the settings it replaced; a failed write returns here before
  // discovery is touched.
  if (!eski) return ortak::hata(std::move(eski.error()));
  // Shown names are compared, not raw settings: changing only the accent colour leaves the
  // responder running.
  if (gorunen(*eski, sistem_adi) != gorunen(ayar, sistem_adi)) {
    // Dropping the task lets the kesif_ayarla call below start a new responder under the new name;
    // otherwise it would see a task and keep the old name.
    kesif.ile([](KesifYuvasi& k) { k.gorev.reset(); });
    sunucuyu_adlandir(gorunen_ad());
  }
  kesif_ayarla();
  return {};
}

void Host::kesif_ayarla() {
  kesif.ile([&](KesifYuvasi& k) {
    bool gorunur = uygulama.al().ag_gorunur;
    // Nothing starts until an executor is set, and a call while a task already runs changes
    // nothing.
    if (gorunur && !k.gorev && k.yurutucu) {
      k.gorev = ekran::kesif_gorevi(*k.yurutucu, gorunen_ad(),
                                    ekran::KesifAyari{.adres = ayar_.dinleme_adresi,
                                                      .port = ayar_.kesif_portu,
                                                      .quic_portu = k.quic_portu,
                                                      .gunluk = ayar_.gunluk});
    } else if (!gorunur && k.gorev) {
      k.gorev.reset();
    }
  });
}

ortak::Sonuc<> Host::ag_adi(std::string_view ad) {
  auto anahtar = taninanlar->ile([](const ekran::TaninanDeposu& d) { return d.gecerli_ag(); });
  // This returns before the lock is taken, and nothing is written.
  if (!anahtar) return ortak::hata("bilgisayar bir ağa bağlı değil");
  // Read and written under the writers' lock: a write in between would otherwise be undone.
  std::lock_guard yazma(ayar_yazma_);
  auto ayar = uygulama_ayari();
  // Only trimmed and cut, not stripped of ';': 50 'a' plus ";" is stored as 40 'a'. An empty
  // result removes the network's name.
  auto temiz = std::string(ortak::utf8_kes(ortak::bosluk_kirp(ad), AG_ADI_SINIRI));
  if (temiz.empty())
    ayar.ag_adlari.erase(*anahtar);
  else
    ayar.ag_adlari.insert_or_assign(*anahtar, std::move(temiz));
  // The locked variant is used because ayar_yazma_ is already held here.
  return uygulama_yaz_kilitli(std::move(ayar));
}

ortak::Sonuc<> Host::ayar_yaz(std::string_view acik, const ekran::CihazAyari& ayar) {
  auto a = anahtar_denetle(acik);
  if (!a) return ortak::hata(a.error());
  if (auto r = veri_klasoru_hazir(); !r) return r;
  return taninanlar->ile([&](ekran::TaninanDeposu& d) -> ortak::Sonuc<> {
    if (auto r = veri_klasoru_hazir(); !r) return r;  // let go meanwhile (quitting)
    return d.ayar_yaz(a->first, ayar);
  });
}

ortak::Sonuc<> Host::profil(std::string_view acik, bool acik_mi) {
  auto a = anahtar_denetle(acik);
  if (!a) return ortak::hata(a.error());
  if (auto r = veri_klasoru_hazir(); !r) return r;
  return taninanlar->ile([&](ekran::TaninanDeposu& d) -> ortak::Sonuc<> {
    if (auto r = veri_klasoru_hazir(); !r) return r;
    return d.ag_profili(a->first, acik_mi);
  });
}

ortak::Sonuc<> Host::unut(std::string_view acik) {
  auto a = anahtar_denetle(acik);
  if (!a) return ortak::hata(a.error());
  if (auto r = veri_klasoru_hazir(); !r) return r;
  // The device's sessions close before its record is forgotten.
  baglantiyi_kes(a->second);
  return taninanlar->ile([&](ekran::TaninanDeposu& d) -> ortak::Sonuc<> {
    if (auto r = veri_klasoru_hazir(); !r) return r;
    return d.unut(a->first);
  });
}

void Host::baglantiyi_kes(std::optional<std::string_view> acik) {
  std::optional<ekran::AcikAnahtar> hedef;
  if (acik) {
    hedef = anahtar_coz(*acik);
    if (!hedef) return;  // no live key can equal a text that is no key
  }
  baglantilar->ile([&](std::vector<ekran::BagliOturum>& liste) {
    for (auto& b : liste)
      if (!hedef || b.acik == *hedef) b.baglanti->kapat(0, KESILDI);
  });
}

ortak::Sonuc<> Host::dosya_gonder(std::string_view acik, const std::filesystem::path& yol) {
  auto a = anahtar_denetle(acik);
  if (!a) return ortak::hata(a.error());
  auto cihaz = bagli_ad(baglilar, a->second);
  if (!cihaz) return ortak::hata("cihaz bağlı değil");
  DosyaKaydi kayit{.durum = {.ad = ekran::son_bilesen(yol), .cihaz = std::move(*cihaz), .an = simdi_ms()},
                   .giden = a->first};
  // The status is set before the broadcast, so it remains even when "oturum yok" is returned.
  dosya.ile([&](std::optional<DosyaKaydi>& d) { d = std::move(kayit); });
  if (!yayin.gonder(ekran::host_mesaji::DosyaGonder{yol, a->first})) return ortak::hata("oturum yok");
  return {};
}

std::string Host::bagli_cihaz_adi(const ekran::AcikAnahtar& acik) const {
  // Returns an empty text when no live row has this key.
  return bagli_ad(baglilar, ortak::onaltilik_yaz(acik)).value_or("");
}

}  // namespace app
