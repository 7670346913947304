/*
 * Builds the status snapshot the pages show and its compact JSON text. Host::durum copies each
 * part of the host, reads the device store and usage records together for the device list, network
 * info and usage summary, and adds the one-time driver and admin checks. kullanim_ozeti splits
 * saved per-day seconds plus live session time into today, this week and all time.
 */
#include "app/host/durum.hpp"

#include <algorithm>
#include <limits>

#include "app/host/host.hpp"
#include "app/host/kablo_izle.hpp"
#include "ortak/json_yaz.hpp"

namespace app {

namespace ch = std::chrono;

std::vector<CihazBilgisi> cihaz_listesi_olustur(const std::vector<ekran::Taninan>& cihazlar,
                                                const std::map<std::string, CihazKullanimi>& kullanim,
                                                const std::optional<std::string>& ag) {
  std::vector<CihazBilgisi> liste;
  liste.reserve(cihazlar.size());
  for (auto& t : cihazlar) {
    CihazBilgisi c{
        .acik = t.acik,
        .ad = t.ad,
        .tur = t.tur,
        .son = t.son,
        .panel = t.panel,
        .ayar = t.gecerli_ayar(ag),
        .profil = ag && t.yerler.contains(*ag),
    };
    if (auto k = kullanim.find(t.acik); k != kullanim.end()) {
      c.son_baglanti = std::pair{k->second.son, k->second.son_sure};
      c.toplam_sure = k->second.toplam;
    }
    liste.push_back(std::move(c));
  }
  return liste;
}

namespace {

// Whole seconds from `bas_ms` to `son_ms`; 0 when negative.
std::uint64_t saniye_arasi(std::int64_t bas_ms, std::int64_t son_ms) {
  // Integer division drops the remainder: 1999 ms gives 1 s; an end at or before the start gives 0
  // instead of wrapping.
  return son_ms > bas_ms ? static_cast<std::uint64_t>((son_ms - bas_ms) / 1000) : 0;
}

}  // namespace

KullanimOzeti kullanim_ozeti(const std::map<std::string, std::uint64_t>& gunler,
                             std::optional<std::uint64_t> en_erken_baslangic_ms, ortak::DuvarZamani simdi) {
  KullanimOzeti o;
  auto simdi_ms = ch::duration_cast<ch::milliseconds>(simdi.time_since_epoch()).count();
  auto simdi_s = ch::floor<ch::seconds>(simdi.time_since_epoch()).count();
  // When yerel_gun gives none, saved days count toward the total only, and live time counts whole
  // into today and the week.
  auto bugun = yerel_gun(simdi_s);
  std::optional<ch::year_month_day> pazartesi;
  if (bugun) {
    ch::weekday hafta_gunu{ch::sys_days{*bugun}};
    // weekday subtraction wraps: Wednesday gives 2 and Sunday gives 6, so Monday is today minus
    // that many days.
    auto gecen = (hafta_gunu - ch::Monday).count();  // days since Monday, 0..6
    pazartesi = ch::year_month_day{ch::sys_days{*bugun} - ch::days{gecen}};
  }

  for (auto& [anahtar, saniye] : gunler) {
    auto tarih = tarih_oku(anahtar);
    if (!tarih) continue;
    // Every dated record counts toward the total, even one after today; only days up to today can
    // count for the week or today.
    o.toplam += saniye;
    if (bugun && *tarih <= *bugun) {
      if (*pazartesi <= *tarih) o.hafta += saniye;
      if (*tarih == *bugun) o.bugun += saniye;
    }
  }

  if (en_erken_baslangic_ms) {
    // Clamped to the int64 maximum so a huge stored start cannot turn negative; such a start then
    // yields 0.
    auto bas = static_cast<std::int64_t>(std::min<std::uint64_t>(*en_erken_baslangic_ms, std::numeric_limits<std::int64_t>::max()));
    o.toplam += saniye_arasi(bas, simdi_ms);
    // From the later of the start and the local midnight that begins the day; from the start
    // when that midnight is skipped or doubled by a daylight-saving change.
    auto gunden = [&](const std::optional<ch::year_month_day>& gun) {
      std::int64_t kaynak = bas;
      if (gun) {
        // gece_yarisi is in seconds, hence the ×1000. A session begun at 23:00 yesterday, with now
        // 01:00: the total gains 2 h and today 1 h.
        if (auto gy = gece_yarisi(*gun)) kaynak = std::max(bas, *gy * 1000);
      }
      return saniye_arasi(kaynak, simdi_ms);
    };
    o.bugun += gunden(bugun);
    o.hafta += gunden(pazartesi);
  }
  return o;
}

std::string durum_metni(const Durum& durum) { return ortak::json::sikisik_metin(ortak::json::yaz(durum)); }

}  // namespace app

namespace app {

Durum Host::durum(bool giriste_baslat) const {
  Durum d;
  d.baglilar = baglilar.kopya();

  std::optional<std::uint64_t> en_erken;
  // Earliest start among live sessions; value_or makes the first session's start the seed.
  for (auto& b : d.baglilar) en_erken = std::min(en_erken.value_or(b.baslangic), b.baslangic);
  // Read inside kullanim.ile and, nested in it, taninanlar->ile, so the device list, network key
  // and usage records are taken together.
  kullanim.ile([&](const KullanimDeposu& k) {
    taninanlar->ile([&](const ekran::TaninanDeposu& t) {
      d.cihazlar = cihaz_listesi_olustur(t.cihazlar(), k.kayit().cihazlar, t.gecerli_ag());
      d.uygulama = uygulama.al();
      if (auto& ag = t.gecerli_ag()) {
        auto ad = d.uygulama.ag_adlari.find(*ag);
        d.ag = AgBilgisi{*ag, ad == d.uygulama.ag_adlari.end() ? "" : ad->second};
      }
    });
    d.kullanim = kullanim_ozeti(k.kayit().gunler, en_erken, saat_.duvar());
  });

  d.ad = gorunen_ad();
  d.sistem_adi = sistem_adi;
  if (!d.baglilar.empty()) d.bagli = d.baglilar.front();
  d.eslesme = eslesme_acik->load();
  d.onay = onay.ile([](const std::optional<BekleyenOnay>& o) -> std::optional<OnayTeklifi> {
    if (!o) return std::nullopt;
    return o->teklif;
  });
  d.son_ret = son_ret.kopya();
  d.hata = hata.kopya();
  d.giriste_baslat = giriste_baslat;
  if (ayar_.ekran_boyutu) {
    auto [g, y] = ayar_.ekran_boyutu();
    d.mac_ekrani = {static_cast<double>(g), static_cast<double>(y)};
  }
  // The driver and administrator checks run once per host; a missing check function counts as
  // false.
  std::call_once(sanal_ekran_soruldu_, [&] {
    sanal_ekran_ = {ayar_.surucu_kurulu_mu && ayar_.surucu_kurulu_mu(), ayar_.yonetici_mi && ayar_.yonetici_mi()};
  });
  d.sanal_ekran = sanal_ekran_;
  d.ipad_kablo = ipad_kablo().kopya();
  d.dosya = dosya.ile([](const std::optional<DosyaKaydi>& k) -> std::optional<DosyaDurumu> {
    if (!k) return std::nullopt;
    return k->durum;
  });
  d.guncelleme = guncelleme.kopya();
  d.kayit_uyarisi = kayit_uyarisi.kopya();
  return d;
}

}  // namespace app
