/*
 * Simulates a device tree on top of a SimuleMakine. It lists devices along with their hardware-id
 * multi-strings, enables and disables devices, creates root display devices and removes them. It
 * can also install a driver package from an INF on the machine's drive into every device that
 * matches a hardware id. Each change is made in one degistir call, and failures use the system's
 * error texts.
 */
#include "sistem/simule_aygit_agaci.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "ortak/utf8.hpp"
#include "sistem/ortam.hpp"

namespace sistem {

using ortak::hata;
using ortak::Sonuc;

namespace {

// The system's texts for the failures the device installer reports here.
constexpr std::string_view AYGIT_YOK = "The specified device instance handle does not correspond to a present device.";
constexpr std::string_view DOSYA_YOK = "The system cannot find the file specified.";

// The INF is a regular file on the machine's drive, reached without following a link.
bool inf_var(const SimuleMakine& makine, std::string_view inf_yolu) {
  // The folder is opened without following links, and fstatat does not follow a link at the name
  // either, so only a real regular file counts.
  auto [klasor_yolu, ad] = windows_yolu_ayir(inf_yolu);
  auto klasor = makine.windows_klasoru_ac(klasor_yolu, false);
  struct stat st {};
  return klasor && ::fstatat(klasor->fd(), std::string(ad).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode);
}

// The property buffer the enumeration reads into, in UTF-16 units.
constexpr std::size_t OZELLIK_TAMPONU = 256;

// Each item ends with a zero, and one more zero ends the list: {"A","B"} gives A\0B\0\0, five
// units.
std::u16string coklu_metin(const std::vector<std::string>& ogeler) {
  std::u16string r;
  for (auto& o : ogeler) {
    r += ortak::utf16_yaz(o);
    r.push_back(u'\0');
  }
  r.push_back(u'\0');
  return r;
}

std::vector<std::string> coklu_metni_ayir(std::u16string_view m) {
  std::vector<std::string> r;
  while (!m.empty()) {
    auto son = m.find(u'\0');
    auto oge = m.substr(0, son);
    // An empty item, meaning the double zero, ends the list. Without any terminator the last item
    // is still taken.
    if (oge.empty()) break;
    r.push_back(ortak::utf16_oku(oge));
    if (son == std::u16string_view::npos) break;
    m.remove_prefix(son + 1);
  }
  return r;
}

}  // namespace

Sonuc<std::vector<AygitKaydi>> SimuleAygitAgaci::ekran_aygitlari() {
  auto d = makine_.oku();
  if (!d) return hata(d.error());
  std::vector<AygitKaydi> r;
  for (auto& a : d->aygitlar) {
    auto ozellik = coklu_metin(a.donanim_kimlikleri);
    // A list longer than the 256-unit buffer is reported as unreadable, the same as a device
    // marked that way.
    bool okunur = !a.donanim_kimligi_okunamaz && ozellik.size() <= OZELLIK_TAMPONU;
    r.push_back({a.kimlik, okunur ? std::optional(ozellik) : std::nullopt});
  }
  return r;
}

Sonuc<> SimuleAygitAgaci::etkinlestir(std::string_view kimlik, bool ac) {
  // The time is read once, before the change, and passed to aygit_baslat.
  auto simdi = makine_.simdi_ms();
  return makine_.degistir([&](MakineDurumu& d) -> Sonuc<> {
    auto* a = d.aygit(kimlik);
    if (!a) return hata(std::string(AYGIT_YOK));
    if (!ac) {
      a->devre_disi = true;
    } else if (a->devre_disi) {
      a->devre_disi = false;
      d.aygit_baslat(*a, simdi, makine_.surucu_ayarlari());
    }
    return {};
  });
}

Sonuc<> SimuleAygitAgaci::kok_aygit_olustur(std::string_view ad, std::string_view aciklama,
                                            std::u16string_view donanim_kimligi) {
  return makine_.degistir([&](MakineDurumu& d) -> Sonuc<> {
    // The number comes from sonraki_aygit_no and is padded to four digits, so 7 gives
    // ROOT\DISPLAY\0007. The counter only grows, so a removed device's number is not used again.
    d.aygitlar.push_back({.kimlik = fmt::format("ROOT\\DISPLAY\\{:04}", d.sonraki_aygit_no++),
                          .ad = std::string(ad),
                          .aciklama = std::string(aciklama),
                          .donanim_kimlikleri = coklu_metni_ayir(donanim_kimligi)});
    return {};
  });
}

Sonuc<> SimuleAygitAgaci::surucu_guncelle(std::string_view donanim_kimligi, std::string_view inf_yolu) {
  auto inf = makine_.yerel_yol(inf_yolu);
  auto simdi = makine_.simdi_ms();
  return makine_.degistir([&](MakineDurumu& d) -> Sonuc<> {
    // The INF is checked inside the change, together with the state it updates.
    if (!inf_var(makine_, inf_yolu)) return hata(std::string(DOSYA_YOK));
    std::vector<SimAygit*> hedefler;
    for (auto& a : d.aygitlar)
      if (std::ranges::any_of(a.donanim_kimlikleri, [&](auto& k) { return ortak::ascii_esit(k, donanim_kimligi); }))
        hedefler.push_back(&a);
    if (hedefler.empty()) return hata(std::string(AYGIT_YOK));

    // The driver store keeps one package per INF; installing it again reuses it.
    auto ozgun = ortak::ascii_kucuk(inf.filename().string());
    std::string yayim;
    for (auto& p : d.paketler)
      if (p.ozgun_ad == ozgun) yayim = p.yayim_adi;
    if (yayim.empty()) {
      // The smallest unused oemN.inf is chosen: with oem0.inf and oem2.inf taken, the new package
      // is oem1.inf.
      for (int n = 0; yayim.empty(); ++n)
        if (auto ad = fmt::format("oem{}.inf", n); !d.paket(ad)) yayim = ad;
      d.paketler.push_back({yayim, ozgun, "Unknown", "Display adapters"});
    }
    for (auto* a : hedefler) {
      a->surucu = yayim;
      // A disabled device gets the driver but is not started until it is enabled.
      if (!a->devre_disi) d.aygit_baslat(*a, simdi, makine_.surucu_ayarlari());
    }
    return {};
  });
}

Sonuc<> SimuleAygitAgaci::kaldir(std::string_view kimlik) {
  return makine_.degistir([&](MakineDurumu& d) -> Sonuc<> {
    auto* a = d.aygit(kimlik);
    if (!a) return hata(std::string(AYGIT_YOK));
    // The index comes from a's distance into aygitlar, whose storage nothing changed since aygit
    // returned it.
    d.aygitlar.erase(d.aygitlar.begin() + (a - d.aygitlar.data()));
    return {};
  });
}

}  // namespace sistem
