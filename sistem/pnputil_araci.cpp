/*
 * Simulates a driver-package command-line tool over a SimuleMakine. It either lists the packages
 * in the machine state or deletes one package in a single change of that state. Output lines end
 * in CRLF. Failures come back as the system's error numbers used as exit codes, while a failure of
 * the machine state itself gives exit code 1.
 */
#include "ortak/utf8.hpp"
#include "sistem/araclar.hpp"

namespace sistem {

using ortak::Sonuc;

namespace {

// Exit codes are the system's error numbers.
constexpr int DOSYA_YOK = 2;
constexpr int ERISIM_YOK = 5;
constexpr int GECERSIZ_PARAMETRE = 87;

constexpr std::string_view BASLIK = "Microsoft PnP Utility\r\n\r\n";

int kullanim(std::ostream& cikti) {
  cikti << BASLIK
        << "Usage:\r\n"
           "pnputil /enum-drivers\r\n"
           "pnputil /delete-driver <oem#.inf> [/uninstall] [/force]\r\n";
  return GECERSIZ_PARAMETRE;
}

}  // namespace

int pnputil_araci(SimuleMakine& makine, std::span<const std::string> a, std::ostream& cikti, std::ostream& hata) {
  if (a.empty()) return kullanim(cikti);
  // Only the operation and the switches are lower-cased; the package name is passed on as given.
  auto islem = ortak::ascii_kucuk(a[0]);

  if (islem == "/enum-drivers" && a.size() == 1) {
    auto d = makine.oku();
    if (!d) {
      hata << d.error().mesaj << "\r\n";
      return 1;
    }
    cikti << BASLIK;
    for (auto& p : d->paketler) {
      cikti << fmt::format(
          "Published Name:     {}\r\nOriginal Name:      {}\r\nProvider Name:      {}\r\nClass Name:         {}\r\n"
          "Class GUID:         {{4d36e968-e325-11ce-bfc1-08002be10318}}\r\nDriver Version:     01/01/2024 1.0.0.0\r\n"
          "Signer Name:        {}\r\n\r\n",
          p.yayim_adi, p.ozgun_ad, p.saglayici, p.sinif, p.saglayici);
    }
    return 0;
  }

  if (islem == "/delete-driver" && a.size() >= 2) {
    bool kaldir = false, zorla = false;
    // Every argument after the package name must be a known switch; any other argument prints the
    // usage text and returns 87.
    for (std::size_t k = 2; k < a.size(); ++k) {
      auto s = ortak::ascii_kucuk(a[k]);
      if (s == "/uninstall") kaldir = true;
      else if (s == "/force") zorla = true;
      else return kullanim(cikti);
    }
    int kod = 0;
    std::string mesaj;
    // Failures found inside the change are reported through kod and mesaj while the closure still
    // returns success; only an error from degistir itself goes to hata with exit code 1.
    auto r = makine.degistir([&](MakineDurumu& d) -> Sonuc<> {
      auto* p = d.paket(a[1]);
      if (!p) {
        kod = DOSYA_YOK;
        mesaj = "Failed to delete driver package: The system cannot find the file specified.\r\n";
        return {};
      }
      std::vector<SimAygit*> kullananlar;
      for (auto& g : d.aygitlar)
        if (ortak::ascii_esit(g.surucu, p->yayim_adi)) kullananlar.push_back(&g);
      // A package still used by a device is kept unless /uninstall or /force is given, and the
      // answer is 5.
      if (!kullananlar.empty() && !kaldir && !zorla) {
        kod = ERISIM_YOK;
        mesaj = "Failed to delete driver package: One or more devices are presently installed using the "
                "specified INF.\r\n";
        return {};
      }
      // Devices that used the package are left with no driver before the package entry is removed.
      for (auto* g : kullananlar) g->surucu.clear();
      if (kaldir && !kullananlar.empty()) mesaj += "Driver package uninstalled.\r\n";
      mesaj += "Driver package deleted successfully.\r\n";
      // The index comes from p's distance into paketler, which is valid because nothing was added
      // to the vector after paket returned it.
      d.paketler.erase(d.paketler.begin() + (p - d.paketler.data()));
      return {};
    });
    if (!r) {
      hata << r.error().mesaj << "\r\n";
      return 1;
    }
    cikti << BASLIK << mesaj;
    // Both failure codes, 2 and 5, print their message on cikti after the header.
    return kod;
  }

  return kullanim(cikti);
}

}  // namespace sistem
