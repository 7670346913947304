/*
 * Wraps the zenity program as a file chooser and as a list-shaped tray menu. Each dialog runs
 * through the shared Calistirici on a detached thread, so every callback runs on that thread and
 * not on the caller's. The free functions build the argument lists and read the output, so they
 * work without a process. When no zenity path is given, the chooser reports no selection at once
 * and the menu shows nothing.
 */
#include "masaustu/zenity.hpp"

#include "sistem/acici.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace masaustu {

ZenitySecici::ZenitySecici(std::shared_ptr<sistem::Calistirici> calistirici, std::optional<std::filesystem::path> zenity)
    : calistirici_(std::move(calistirici)), zenity_(std::move(zenity)) {}

// Looks zenity up by name with sistem::program_yolu and makes the path absolute; none when it is
// not found.
std::optional<std::filesystem::path> ZenitySecici::bul() {
  auto yol = sistem::program_yolu("zenity");
  if (!yol) return std::nullopt;
  return std::filesystem::absolute(*yol);
}

// Only exit code 0 counts. The output is split on newlines and blank lines are dropped, so
// "a\n\nb\n" gives {a, b}; output with no path gives none, the same as a cancel.
DosyaSecimi zenity_sonucu(const sistem::IslemSonucu& s) {
  if (s.cikis_kodu != 0) return std::nullopt;
  std::vector<std::filesystem::path> yollar;
  std::string_view kalan = s.cikti;
  while (!kalan.empty()) {
    auto son = kalan.find('\n');
    auto satir = kalan.substr(0, son);
    kalan = son == std::string_view::npos ? std::string_view{} : kalan.substr(son + 1);
    if (!satir.empty()) yollar.emplace_back(satir);
  }
  if (yollar.empty()) return std::nullopt;
  return yollar;
}

void ZenitySecici::sec(std::string baslik, std::function<void(DosyaSecimi)> sonuc) {
  if (!zenity_) {
    sonuc(std::nullopt);
    return;
  }
  // The thread owns copies of the runner, the path, the title and the callback, so it does not
  // depend on this object.
  std::thread([c = calistirici_, z = *zenity_, baslik = std::move(baslik), sonuc = std::move(sonuc)] {
    // The newline separator matches the splitting done in zenity_sonucu.
    std::vector<std::string> a = {"--file-selection", "--multiple", "--title=" + baslik, "--separator=\n"};
    auto r = c->calistir(sistem::Program{z, {}}, a, true);
    if (!r) {
      std::fprintf(stderr, "dosya seçme penceresi açılamadı: %s\n", r.error().mesaj.c_str());
      sonuc(std::nullopt);
      return;
    }
    // Exit code 1 is not logged, while higher codes are, with zenity's stderr; in both cases
    // zenity_sonucu gives none.
    if (r->cikis_kodu > 1) std::fprintf(stderr, "dosya seçme penceresi açılamadı: %s\n", r->hata_cikti.c_str());
    sonuc(zenity_sonucu(*r));
  }).detach();
}

namespace {

// zenity reads the text above the list as markup with C escapes.
std::string isaretsiz(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '\\': r += "\\\\"; break;
      default: r += c;
    }
  }
  return r;
}

}  // namespace

// Separators are skipped, disabled items become lines of the text above the list, and each enabled
// item adds an id and a label as one two-column row; the id column is hidden but printed. For
// {separator, disabled "Bağlı değil", enabled "cik"/"Çık"} the text is "Bağlı değil" and the rows
// are "cik", "Çık"; with no disabled item the escaped title is the text.
std::vector<std::string> zenity_menu_argumanlari(const std::vector<MenuOgesiAyari>& ogeler, const std::string& baslik) {
  std::string metin;
  std::vector<std::string> satirlar;
  for (auto& o : ogeler) {
    if (o.ayirici) continue;
    if (!o.etkin) {
      metin += (metin.empty() ? "" : "\n") + isaretsiz(o.metin);
      continue;
    }
    satirlar.push_back(o.id);
    satirlar.push_back(o.metin);
  }
  std::vector<std::string> a = {"--list", "--hide-header", "--title=" + baslik, "--text=" + (metin.empty() ? isaretsiz(baslik) : metin),
                                "--column=id", "--column=", "--hide-column=1", "--print-column=1",
                                "--width=320", "--height=280"};
  a.insert(a.end(), satirlar.begin(), satirlar.end());
  return a;
}

// Takes the first output line and accepts it only when it equals the id of an enabled,
// non-separator item, so any other output never reaches secildi.
std::optional<std::string> zenity_menu_secimi(const sistem::IslemSonucu& s, const std::vector<MenuOgesiAyari>& ogeler) {
  if (s.cikis_kodu != 0) return std::nullopt;
  std::string_view cikti = s.cikti;
  auto id = cikti.substr(0, cikti.find('\n'));
  for (auto& o : ogeler)
    if (!o.ayirici && o.etkin && o.id == id) return o.id;
  return std::nullopt;
}

ZenityMenusu::ZenityMenusu(std::shared_ptr<sistem::Calistirici> calistirici, std::optional<std::filesystem::path> zenity,
                           std::string baslik)
    : calistirici_(std::move(calistirici)), zenity_(std::move(zenity)), baslik_(std::move(baslik)) {}

void ZenityMenusu::goster(std::vector<MenuOgesiAyari> ogeler, std::int32_t, std::int32_t,
                          std::function<void(std::string)> secildi) {
  // exchange sets the flag and returns its old value, so a call while a menu is open returns
  // without a second dialog; the two position arguments are not used.
  if (!zenity_ || acik_->exchange(true)) return;
  std::thread([c = calistirici_, z = *zenity_, acik = acik_, a = zenity_menu_argumanlari(ogeler, baslik_),
               ogeler = std::move(ogeler), secildi = std::move(secildi)] {
    auto r = c->calistir(sistem::Program{z, {}}, a, true);
    *acik = false;
    if (!r) {
      std::fprintf(stderr, "tepsi menüsü açılamadı: %s\n", r.error().mesaj.c_str());
      return;
    }
    if (auto id = zenity_menu_secimi(*r, ogeler)) secildi(*id);
  }).detach();
}

}  // namespace masaustu
