/*
 * Writes the generated C++ source that embeds the built pages. gomulu_kaynak brotli-compresses
 * each file into its own array d0, d1 and so on, and adds a table row per file with its
 * uncompressed size. It takes the hash of the bundle file, and for each .html file the
 * inline-script hashes that satir_ici_betik_ozetleri finds, then emits gomulu_sayfalar() over
 * them.
 */
#include "masaustu/gomme.hpp"

#include <fmt/format.h>

#include "masaustu/varliklar.hpp"

namespace masaustu {

std::vector<std::string> satir_ici_betik_ozetleri(const std::string& sayfa) {
  std::vector<std::string> r;
  std::size_t i = 0;
  // Each match is cut into the opening tag up to '>' and the body up to the next "</script>"; an
  // unclosed tag or script ends the scan. Example: "<script>a</script>" gives the body "a".
  while ((i = sayfa.find("<script", i)) != std::string::npos) {
    auto etiket_sonu = sayfa.find('>', i);
    if (etiket_sonu == std::string::npos) break;
    auto etiket = sayfa.substr(i, etiket_sonu - i);
    auto kapanis = sayfa.find("</script>", etiket_sonu);
    if (kapanis == std::string::npos) break;
    if (etiket.find(" src=") == std::string::npos)
      r.push_back(sha256_kaynagi(std::string_view(sayfa).substr(etiket_sonu + 1, kapanis - etiket_sonu - 1)));
    i = kapanis;
  }
  return r;
}

std::string gomulu_kaynak(const std::vector<GomulecekDosya>& dosyalar, const std::string& betik) {
  std::string r =
      "// Made by gomucu from the built pages: every file as one brotli stream and the policy hashes.\n"
      "#include \"masaustu/sayfalar.hpp\"\n\nnamespace masaustu {\nnamespace {\n\n";
  std::string tablo, satir_ici, ozet;
  for (std::size_t n = 0; n < dosyalar.size(); ++n) {
    auto& d = dosyalar[n];
    auto s = brotli_sikistir(d.icerik);
    r += fmt::format("constexpr std::uint8_t d{}[] = {{", n);
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (i % 24 == 0) r += "\n   ";
      // Cast through unsigned char so a byte such as 0xFF prints as 255, not -1.
      r += fmt::format(" {},", static_cast<unsigned>(static_cast<unsigned char>(s[i])));
    }
    r += "\n};\n";
    tablo += fmt::format("    {{\"{}\", d{}, {}}},\n", d.yol, n, d.icerik.size());
    if (d.yol == betik) ozet = sha256_kaynagi(d.icerik);
    if (d.yol.ends_with(".html"))
      for (auto& h : satir_ici_betik_ozetleri(d.icerik)) satir_ici += fmt::format("    {{\"{}\", \"{}\"}},\n", d.yol, h);
  }
  r += "\nconstexpr GomuluDosya dosyalar[] = {\n" + tablo + "};\n";
  // A zero-length array is ill-formed C++, so with no inline scripts none is emitted and
  // gomulu_sayfalar() gets {} instead.
  if (!satir_ici.empty())
    r += "\nconstexpr std::pair<std::string_view, std::string_view> satir_ici[] = {\n" + satir_ici + "};\n";
  r += "\n}  // namespace\n\nconst GomuluSayfalar& gomulu_sayfalar() {\n";
  r += fmt::format("  static const GomuluSayfalar s{{dosyalar, \"{}\", {}}};\n", ozet, satir_ici.empty() ? "{}" : "satir_ici");
  r += "  return s;\n}\n\n}  // namespace masaustu\n";
  return r;
}

}  // namespace masaustu
