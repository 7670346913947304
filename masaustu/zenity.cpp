#include "masaustu/zenity.hpp"

#include "sistem/acici.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace masaustu {

ZenitySecici::ZenitySecici(std::shared_ptr<sistem::Calistirici> calistirici, std::optional<std::filesystem::path> zenity)
    : calistirici_(std::move(calistirici)), zenity_(std::move(zenity)) {}

std::optional<std::filesystem::path> ZenitySecici::bul() {
  auto yol = sistem::program_yolu("zenity");
  if (!yol) return std::nullopt;
  return std::filesystem::absolute(*yol);
}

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
  std::thread([c = calistirici_, z = *zenity_, baslik = std::move(baslik), sonuc = std::move(sonuc)] {
    std::vector<std::string> a = {"--file-selection", "--multiple", "--title=" + baslik, "--separator=\n"};
    auto r = c->calistir(sistem::Program{z, {}}, a, true);
    if (!r) {
      std::fprintf(stderr, "dosya seçme penceresi açılamadı: %s\n", r.error().mesaj.c_str());
      sonuc(std::nullopt);
      return;
    }
    if (r->cikis_kodu > 1) std::fprintf(stderr, "dosya seçme penceresi açılamadı: %s\n", r->hata_cikti.c_str());
    sonuc(zenity_sonucu(*r));
  }).detach();
}

}  // namespace masaustu
