/*
 * Writes each call on the device tree, display system and process runner as one text line in the
 * shared log, then either returns the Bozucu's error or forwards to the wrapped service. The
 * kaydet helper writes the line before it asks the Bozucu, so a call made to fail still shows in
 * the log. birincil_boyut and kip_degistir log and forward without a Bozucu, because their return
 * types carry no error, and sanal_masaustu forwards without logging.
 */
#include "ekran-win/test/kayitli.hpp"

#include "ortak/utf8.hpp"

namespace ekranwin::test {

using ortak::hata;
using ortak::Sonuc;

// Matching is by prefix only, and after `atla` matches have passed, every later match fails, not
// just the next one. Example: with onek "kaldir" and atla 1, the first "kaldir X" is forwarded and
// the second and later ones fail. An empty onek turns it off.
std::optional<ortak::Hata> Bozucu::bozulsun_mu(const std::string& satir) {
  if (onek.empty() || !satir.starts_with(onek)) return std::nullopt;
  if (atla > 0) {
    --atla;
    return std::nullopt;
  }
  return hata;
}

namespace {

// Shows each NUL as "\0" so that a multi-string is readable in a log line.
std::string nul_goster(std::u16string_view s) {
  std::string r;
  for (char c : ortak::utf16_oku(s)) r += c == '\0' ? std::string("\\0") : std::string(1, c);
  return r;
}

template <class F>
auto kaydet(Kayit& kayit, Bozucu& bozucu, std::string satir, F&& ilet) -> decltype(ilet()) {
  kayit.push_back(satir);
  if (auto h = bozucu.bozulsun_mu(satir)) return hata(*h);
  return ilet();
}

}  // namespace

Sonuc<std::vector<sistem::AygitKaydi>> KayitliAygitAgaci::ekran_aygitlari() {
  return kaydet(kayit_, bozucu, "aygitlar", [&] { return ic_.ekran_aygitlari(); });
}

Sonuc<> KayitliAygitAgaci::etkinlestir(std::string_view kimlik, bool ac) {
  return kaydet(kayit_, bozucu, fmt::format("etkinlestir {} {}", kimlik, ac ? "ac" : "kapat"),
                [&] { return ic_.etkinlestir(kimlik, ac); });
}

Sonuc<> KayitliAygitAgaci::kok_aygit_olustur(std::string_view ad, std::string_view aciklama,
                                             std::u16string_view donanim_kimligi) {
  return kaydet(kayit_, bozucu, fmt::format("olustur {} / {} / {}", ad, aciklama, nul_goster(donanim_kimligi)),
                [&] { return ic_.kok_aygit_olustur(ad, aciklama, donanim_kimligi); });
}

Sonuc<> KayitliAygitAgaci::surucu_guncelle(std::string_view donanim_kimligi, std::string_view inf_yolu) {
  return kaydet(kayit_, bozucu, fmt::format("guncelle {} {}", donanim_kimligi, inf_yolu),
                [&] { return ic_.surucu_guncelle(donanim_kimligi, inf_yolu); });
}

Sonuc<> KayitliAygitAgaci::kaldir(std::string_view kimlik) {
  return kaydet(kayit_, bozucu, fmt::format("kaldir {}", kimlik), [&] { return ic_.kaldir(kimlik); });
}

Sonuc<std::vector<sistem::Cikis>> KayitliEkranSistemi::cikislar() {
  // duzelt edits only a successful listing, after the inner call, so tests change what the logic
  // sees without changing the wrapped system.
  return kaydet(kayit_, bozucu, "cikislar", [&]() -> Sonuc<std::vector<sistem::Cikis>> {
    auto r = ic_.cikislar();
    if (r && duzelt) duzelt(*r);
    return r;
  });
}

std::pair<std::int32_t, std::int32_t> KayitliEkranSistemi::birincil_boyut() {
  kayit_.push_back("birincil");
  return ic_.birincil_boyut();
}

sistem::Dikdortgen KayitliEkranSistemi::sanal_masaustu() { return ic_.sanal_masaustu(); }

std::int32_t KayitliEkranSistemi::kip_degistir(std::u16string_view ad, const sistem::Kip& kip) {
  kayit_.push_back(fmt::format("kip {} {},{} {}x{}@{} alanlar={:#x}", nul_goster(ad), kip.x, kip.y, kip.genislik,
                               kip.yukseklik, kip.hz, kip.alanlar));
  return ic_.kip_degistir(ad, kip);
}

Sonuc<sistem::IslemSonucu> KayitliCalistirici::calistir(const sistem::Program& program,
                                                        std::span<const std::string> argumanlar, bool pencere_yok) {
  // Only the file name of the program goes into the line, so the prefixes in the Bozucu and in
  // yanitlar match on it, not on the full path.
  auto satir = program.yol.filename().string();
  for (auto& a : argumanlar) satir += " " + a;
  if (pencere_yok) satir += " (pencere yok)";
  // gozlem sees the line even when the call then fails or is answered from yanitlar.
  if (gozlem) gozlem(satir);
  return kaydet(kayit_, bozucu, satir, [&]() -> Sonuc<sistem::IslemSonucu> {
    // The Bozucu is checked before yanitlar. yanitlar is a std::map, so prefixes are tried in key
    // order and the first one that matches wins.
    for (auto& [onek, yanit] : yanitlar)
      if (satir.starts_with(onek)) return yanit;
    return ic_.calistir(program, argumanlar, pencere_yok);
  });
}

std::optional<std::string> SabitOrtam::degisken(std::string_view ad) const {
  auto i = degiskenler.find(std::string(ad));
  if (i == degiskenler.end()) return std::nullopt;
  return i->second;
}

// The kept lines stay in their logged order.
Kayit suz(const Kayit& kayit, std::string_view onek) {
  Kayit r;
  for (auto& s : kayit)
    if (s.starts_with(onek)) r.push_back(s);
  return r;
}

}  // namespace ekranwin::test
