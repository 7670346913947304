// Chromium's windows, opened through the program's opener on a desktop with a window manager,
// each with its own settings.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "masaustu/pencere_acici.hpp"
#include "masaustu/test/x_masasi.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu {
namespace {

namespace fs = std::filesystem;

// Gone, or only waiting to be reaped.
bool surec_bitti(std::uint32_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string satir;
  if (!std::getline(f, satir)) return true;
  auto kapa = satir.rfind(')');
  return kapa != std::string::npos && kapa + 2 < satir.size() && satir[kapa + 2] == 'Z';
}

// The window of window `kimlik`'s launch, by the name Chromium gives it.
std::optional<xcb_window_t> tarayici_penceresi(test::XIstemcisi& i, std::uint64_t kimlik) {
  const std::regex ad("_ac-" + std::to_string(kimlik) + "(-[0-9]+)?\\.html$");
  for (auto& [w, sinif] : i.pencereler())
    if (std::regex_search(sinif, ad)) return w;
  return std::nullopt;
}

// Every window after the browser's first used to open at the first one's size and place, with a
// frame: the browser takes those switches only when it starts.
TEST(TarayiciYerlesimi, DortPencereKendiAyariylaAcilir) {
  const fs::path chromium = "/usr/bin/chromium";
  if (!fs::exists(chromium)) GTEST_SKIP() << "chromium kurulu değil";
  test::XMasasi masa(true);
  // The browser is started with this process's environment.
  ::setenv("DISPLAY", masa.gorunum().c_str(), 1);
  ortak::test::GeciciKlasor k;
  TarayiciSecimi secim{true, chromium, ::geteuid() == 0, "xdg-open", x_baglayici(masa.gorunum())};
  test::XIstemcisi istemci(masa.gorunum());

  struct Durum {
    std::uint64_t kimlik;
    const char* etiket;
    MantiksalBoyut boyut;
    std::optional<FizikselKonum> konum;  // the panel's, by the placement rule; the others' where the desktop puts them
    bool panel;
  };
  const Durum durumlar[] = {
      {1, "ayarlar", {920, 640}, std::nullopt, false},
      {2, "cihaz-ekle", {560, 640}, std::nullopt, false},
      {3, "yenilikler", {520, 620}, std::nullopt, false},
      {4, "menu", {380, 560}, FizikselKonum{1534, 402}, true},
  };
  std::uint32_t tarayici = 0;
  {
    // The data folder's name has spaces; a user's home may have any letter.
    TarayiciAcici acici(k.yol() / "Dovuv Avuzora Vuve ğ" / "tarayici", secim);
    for (auto& d : durumlar) {
      SCOPED_TRACE(d.etiket);
      PencereDurumu p;
      p.kimlik = d.kimlik;
      p.ayar.etiket = d.etiket;
      p.ayar.boyut = p.boyut = d.boyut;
      p.konum = d.konum;
      p.ayar.cercevesiz = p.ayar.hep_ustte = d.panel;
      p.ayar.gorev_cubugunda = !d.panel;
      acici.ac(p, "about:blank", d.kimlik);
      // A cold browser under load takes seconds to its first window.
      std::optional<xcb_window_t> w;
      ASSERT_TRUE(test::sonunda([&] { return (w = tarayici_penceresi(istemci, d.kimlik)).has_value(); },
                                std::chrono::seconds(90)));
      tarayici = istemci.pid(*w);
      // A window without a place of its own is wherever the window manager put it.
      auto gorunen = [&] {
        auto g = istemci.gorunen(*w);
        if (!d.konum) g.x = g.y = 0;
        return g;
      };
      const test::Gorunen beklenen{d.konum ? d.konum->x : 0, d.konum ? d.konum->y : 0,
                                   static_cast<std::uint32_t>(d.boyut.genislik),
                                   static_cast<std::uint32_t>(d.boyut.yukseklik), !d.panel, d.panel, d.panel};
      test::sonunda([&] { return gorunen() == beklenen; });
      EXPECT_EQ(gorunen(), beklenen);
    }
  }
  // The browser goes before its profile's folder does.
  if (tarayici) {
    ::kill(static_cast<pid_t>(tarayici), SIGTERM);
    EXPECT_TRUE(test::sonunda([&] { return surec_bitti(tarayici); }, std::chrono::seconds(60)));
  }
}

}  // namespace
}  // namespace masaustu
