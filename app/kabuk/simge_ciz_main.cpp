// Writes the tray icon's PNG files from the program's drawing: simge-ciz FOLDER.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/kabuk/tepsi_simgesi.hpp"
#include "ekran-win/png.hpp"
#include "ortak/dosya.hpp"

int main(int argc, char** argv) {
  // Takes exactly one argument, the output folder; anything else prints usage and exits with 2,
  // unlike the 1 for encoding or writing failures.
  if (argc != 2) {
    std::fputs("kullanım: simge-ciz KLASÖR\n", stderr);
    return 2;
  }
  std::filesystem::path klasor = argv[1];
  // Draws both states in order, unconnected ("bos.png") first; a failure on the first ends the run
  // before the second is written.
  for (bool bagli : {false, true}) {
    auto s = app::tepsi_simgesi_ciz(bagli);
    auto png = ekranwin::png_kodla({s.genislik, s.yukseklik, std::move(s.rgba)});
    auto yol = klasor / (bagli ? "bagli.png" : "bos.png");
    if (!png) {
      std::fprintf(stderr, "%s: %s\n", yol.c_str(), png.error().mesaj.c_str());
      return 1;
    }
    // Hands the PNG bytes to atomik_yaz as a char view over the same buffer.
    auto r = ortak::atomik_yaz(yol, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    if (!r) {
      std::fprintf(stderr, "%s: %s\n", yol.c_str(), r.error().mesaj.c_str());
      return 1;
    }
  }
  return 0;
}
