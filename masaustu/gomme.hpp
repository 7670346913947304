#pragma once
// The build step that embeds the built pages: each file compressed as one brotli stream, the
// script's hash, the hashes of any inline scripts of the pages, written as a C++ source that
// defines gomulu_sayfalar().
#include <string>
#include <utility>
#include <vector>

namespace masaustu {

struct GomulecekDosya {
  std::string yol;    // "/index.html"
  std::string icerik;
};

// The hashes ("'sha256-…'") of the page's inline scripts, in order; a script element with a src
// is not inline.
std::vector<std::string> satir_ici_betik_ozetleri(const std::string& sayfa);

// The C++ source. `betik`: the path of the script bundle whose hash goes to every page.
std::string gomulu_kaynak(const std::vector<GomulecekDosya>& dosyalar, const std::string& betik);

}  // namespace masaustu
