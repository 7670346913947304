// The build's generator of the embedded pages: gomucu OUT.cpp FOLDER /path... writes the C++ source
// of the files (given by their paths below FOLDER, in table order); the first .js file is the
// script bundle. OUT is left untouched when its text would not change.
#include <cstdio>
#include <vector>

#include "masaustu/gomme.hpp"
#include "ortak/dosya.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "kullanım: gomucu ÇIKTI.cpp KLASÖR /yol...\n");
    return 2;
  }
  std::vector<masaustu::GomulecekDosya> dosyalar;
  std::string betik;
  for (int i = 3; i < argc; ++i) {
    std::string yol = argv[i];
    auto icerik = ortak::dosya_oku(std::string(argv[2]) + yol);
    if (!icerik) {
      std::fprintf(stderr, "%s: %s\n", yol.c_str(), icerik.error().mesaj.c_str());
      return 1;
    }
    if (betik.empty() && yol.ends_with(".js")) betik = yol;
    dosyalar.push_back({yol, std::move(*icerik)});
  }
  auto kaynak = masaustu::gomulu_kaynak(dosyalar, betik);
  if (auto eski = ortak::dosya_oku(argv[1]); eski && *eski == kaynak) return 0;
  if (auto r = ortak::atomik_yaz(argv[1], kaynak); !r) {
    std::fprintf(stderr, "%s\n", r.error().mesaj.c_str());
    return 1;
  }
  return 0;
}
