/*
 * Builds an embedded page table at run time: each given file is Brotli-compressed and kept alive
 * in `depo_`, and a `GomuluDosya` entry points at that stored copy. `sayfalar_` is assembled once,
 * from all entries and the script hash.
 */
#include "masaustu/test/deneme_sayfalari.hpp"

namespace masaustu::test {

DenemeSayfalari::DenemeSayfalari(std::map<std::string, std::string> dosyalar) {
  for (auto& [yol, icerik] : dosyalar) {
    // Held through unique_ptr so the path and bytes that `dosyalar_` points at keep their address
    // while `depo_` grows.
    auto d = std::make_unique<Dosya>(Dosya{yol, brotli_sikistir(icerik)});
    dosyalar_.push_back(GomuluDosya{
        d->yol, {reinterpret_cast<const std::uint8_t*>(d->sikistirilmis.data()), d->sikistirilmis.size()}, icerik.size()});
    depo_.push_back(std::move(d));
    // When this path is absent, `ozet_` stays empty.
    if (yol == "/assets/index-FerHCupD.js") ozet_ = sha256_kaynagi(icerik);
  }
  sayfalar_ = GomuluSayfalar{dosyalar_, ozet_, {}};
}

// Uses `OLAGAN_BETIK` as the bundle and keeps the `__STIL_NONCE__` placeholder in the inline
// style.
DenemeSayfalari DenemeSayfalari::olagan() {
  return DenemeSayfalari({
      {"/index.html",
       "<!doctype html><html lang=\"tr\"><head><meta charset=\"UTF-8\"><title>Ravez Oduvavi</title>"
       "<style nonce=\"__STIL_NONCE__\">html,body{background:#1f2233}</style>"
       "<script type=\"module\" crossorigin src=\"/assets/index-FerHCupD.js\"></script>"
       "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-C92ZCRqD.css\"></head>"
       "<body><div id=\"root\"></div></body></html>"},
      {"/assets/index-FerHCupD.js", std::string(OLAGAN_BETIK)},
      {"/assets/index-C92ZCRqD.css", "#root{color:red}"},
  });
}

}  // namespace masaustu::test
