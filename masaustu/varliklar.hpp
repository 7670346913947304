#pragma once
// The embedded page files and the asset protocol that serves them: lookup by path, brotli
// decoding, the content type of the extension, and for a page the fresh nonces and the composed
// content security policy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ortak/hata.hpp"

namespace masaustu {

// One file as the build stores it: its path below the built pages folder with a leading "/", the
// whole file as one brotli stream, and its size when decoded.
struct GomuluDosya {
  std::string_view yol;
  std::span<const std::uint8_t> sikistirilmis;
  std::size_t boyut = 0;
};

// The table and the policy hashes that go with it.
struct GomuluSayfalar {
  std::span<const GomuluDosya> dosyalar;
  // "'sha256-…'" of the decoded script bundle, for every page.
  std::string_view betik_ozeti;
  // Hashes of inline scripts, by page path (none for /index.html).
  std::span<const std::pair<std::string_view, std::string_view>> satir_ici_betikler;
};

// The placeholders that a page carries where a nonce goes.
inline constexpr std::string_view STIL_NONCE = "__STIL_NONCE__";
inline constexpr std::string_view BETIK_NONCE = "__BETIK_NONCE__";

struct SunulanVarlik {
  std::string govde;
  std::string icerik_turu;
  std::optional<std::string> politika;  // pages only
};

class VarlikSunucusu {
 public:
  // `politika`: the configured policy text; `nonce`: makes a fresh nonce (random by default).
  VarlikSunucusu(const GomuluSayfalar& sayfalar, std::string politika,
                 std::function<std::string()> nonce = nullptr);

  // The path as it is, then with ".html", then with "/index.html", and last "/index.html".
  const GomuluDosya* bul(std::string_view yol) const;

  // The decoded file for the request path. A page gets fresh nonces in place of its placeholders,
  // the composed policy, and, when `etiket` is given, the window's label in a meta element; when
  // `baslik` is given, that title in place of its own.
  ortak::Sonuc<SunulanVarlik> sun(std::string_view yol, std::optional<std::string_view> etiket = std::nullopt,
                                  std::optional<std::string_view> baslik = std::nullopt) const;

 private:
  const GomuluSayfalar& sayfalar_;
  std::string politika_;
  std::function<std::string()> nonce_;
  std::unordered_map<std::string_view, const GomuluDosya*> tablo_;
};

// The brotli stream decoded; its size must be `boyut`.
ortak::Sonuc<std::string> brotli_ac(std::span<const std::uint8_t> veri, std::size_t boyut);
// The whole input as one brotli stream at the highest quality.
std::string brotli_sikistir(std::string_view veri);

// `'sha256-<base64>'` of the bytes.
std::string sha256_kaynagi(std::string_view veri);

std::string_view icerik_turu(std::string_view yol);

// The policy with each source added to its directive; a directive that is missing starts from the
// sources of default-src.
std::string politika_ekle(std::string_view politika, std::string_view yonerge, std::string_view kaynak);

// 16 random bytes in base64.
std::string rastgele_nonce();

// The text with the characters that begin markup or an entity (& < > " ') written as entities,
// for HTML and for the markup a desktop notification's body may carry.
std::string html_kacis(std::string_view s);

}  // namespace masaustu
