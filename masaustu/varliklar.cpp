/*
 * Serves files embedded in the program for a desktop window's pages. A request path is resolved
 * through `bul` to a table entry, and the entry's brotli stream is decoded back to its recorded
 * size. The content type comes from the path's extension. For an `.html` page, `sun` goes further:
 * it swaps the nonce placeholders for fresh values, folds those nonces and the script hashes into
 * the configured content security policy with `politika_ekle`, and can insert a window label and
 * replace the title. The helpers for base64, hashing, escaping and brotli are also used on their
 * own.
 */
#include "masaustu/varliklar.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <array>
#include <vector>

#include "ortak/metin.hpp"

namespace masaustu {

namespace {

std::string base64(std::span<const unsigned char> v) {
  // The libsodium length includes room for a terminating zero, so a 16-byte nonce gets 25 bytes
  // here and keeps 24 characters after the pop.
  std::string r(sodium_base64_encoded_len(v.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(r.data(), r.size(), v.data(), v.size(), sodium_base64_VARIANT_ORIGINAL);
  r.pop_back();  // the terminating zero
  return r;
}

// Only spaces and tabs are trimmed; other whitespace stays in the directive.
std::string_view kirp(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string html_kacis(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string rastgele_nonce() {
  std::array<unsigned char, 16> b;
  randombytes_buf(b.data(), b.size());
  return base64(b);
}

// A 32-byte digest is 44 base64 characters, so the result is 8 + 44 + 1 = 53 characters.
std::string sha256_kaynagi(std::string_view veri) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> ozet;
  crypto_hash_sha256(ozet.data(), reinterpret_cast<const unsigned char*>(veri.data()), veri.size());
  return "'sha256-" + base64(ozet) + "'";
}

// The first matching suffix wins and the match is case-sensitive, so "/X.HTML" falls through to
// octet-stream.
std::string_view icerik_turu(std::string_view yol) {
  auto bitiyor = [&](std::string_view uzanti) { return yol.ends_with(uzanti); };
  if (bitiyor(".html")) return "text/html; charset=utf-8";
  if (bitiyor(".js")) return "text/javascript; charset=utf-8";
  if (bitiyor(".css")) return "text/css; charset=utf-8";
  if (bitiyor(".png")) return "image/png";
  if (bitiyor(".svg")) return "image/svg+xml";
  if (bitiyor(".json")) return "application/json";
  return "application/octet-stream";
}

ortak::Sonuc<std::string> brotli_ac(std::span<const std::uint8_t> veri, std::size_t boyut) {
  std::string r(boyut, '\0');
  std::size_t cikan = boyut;
  // One byte of room beyond the size tells a longer stream from an exact one.
  std::vector<std::uint8_t> tampon(boyut + 1);
  // Any decoder failure is reported, including output that would not fit in `cikan` bytes.
  if (BrotliDecoderDecompress(veri.size(), veri.data(), &cikan, tampon.data()) != BROTLI_DECODER_RESULT_SUCCESS)
    return ortak::hata("gömülü dosya açılamadı");
  // A stream that decodes to fewer bytes than recorded is rejected, so a truncated or mismatched
  // table entry never reaches a page.
  if (cikan != boyut) return ortak::hata("gömülü dosyanın boyutu tutmuyor");
  r.assign(reinterpret_cast<const char*>(tampon.data()), cikan);
  return r;
}

std::string brotli_sikistir(std::string_view veri) {
  std::vector<std::uint8_t> cikti(BrotliEncoderMaxCompressedSize(veri.size()) + 64);
  std::size_t boyut = cikti.size();
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, veri.size(),
                        reinterpret_cast<const std::uint8_t*>(veri.data()), &boyut, cikti.data());
  return std::string(reinterpret_cast<const char*>(cikti.data()), boyut);
}

std::string politika_ekle(std::string_view politika, std::string_view yonerge, std::string_view kaynak) {
  std::vector<std::string> parcalar;
  std::optional<std::string> varsayilan;
  bool bulundu = false;
  std::size_t bas = 0;
  // `<=` lets the text after the last ';' form a final piece; a trailing ';' leaves an empty
  // piece, which is skipped.
  while (bas <= politika.size()) {
    auto son = politika.find(';', bas);
    if (son == std::string_view::npos) son = politika.size();
    auto p = kirp(politika.substr(bas, son - bas));
    bas = son + 1;
    if (p.empty()) continue;
    // The directive name runs up to the first space. For "default-src 'self' a" the name is
    // "default-src", and `varsayilan` becomes "'self' a".
    auto ad = p.substr(0, p.find(' '));
    std::string parca(p);
    if (ad == "default-src") varsayilan = std::string(kirp(p.substr(ad.size())));
    // Every piece with this name gets the source, so a repeated directive is extended each time.
    if (ad == yonerge) {
      parca += ' ';
      parca += kaynak;
      bulundu = true;
    }
    parcalar.push_back(std::move(parca));
  }
  // Tracing "default-src 'self' a" with script-src and source h: nothing matches, so "script-src
  // 'self' a h" is appended. A policy with no default-src gives only "script-src h".
  if (!bulundu) {
    std::string yeni(yonerge);
    if (varsayilan && !varsayilan->empty()) yeni += ' ' + *varsayilan;
    yeni += ' ';
    yeni += kaynak;
    parcalar.push_back(std::move(yeni));
  }
  std::string r;
  for (auto& p : parcalar) {
    if (!r.empty()) r += "; ";
    r += p;
  }
  return r;
}

VarlikSunucusu::VarlikSunucusu(const GomuluSayfalar& sayfalar, std::string politika,
                               std::function<std::string()> nonce)
    : sayfalar_(sayfalar), politika_(std::move(politika)), nonce_(nonce ? std::move(nonce) : rastgele_nonce) {
  // For a duplicate path, emplace keeps the first entry.
  for (auto& d : sayfalar_.dosyalar) tablo_.emplace(d.yol, &d);
}

const GomuluDosya* VarlikSunucusu::bul(std::string_view yol) const {
  auto ara = [&](const std::string& y) -> const GomuluDosya* {
    auto it = tablo_.find(y);
    return it == tablo_.end() ? nullptr : it->second;
  };
  std::string y(yol);
  if (auto* d = ara(y)) return d;
  if (auto* d = ara(y + ".html")) return d;
  std::string kok = y;
  while (!kok.empty() && kok.back() == '/') kok.pop_back();
  if (auto* d = ara(kok + "/index.html")) return d;
  // Any path not otherwise found gets the root page, including unknown asset names. Only an empty
  // table returns null.
  return ara("/index.html");
}

ortak::Sonuc<SunulanVarlik> VarlikSunucusu::sun(std::string_view yol, std::optional<std::string_view> etiket,
                                                std::optional<std::string_view> baslik) const {
  const GomuluDosya* d = bul(yol);
  if (!d) return ortak::hata("sayfa yok");
  auto govde = brotli_ac(d->sikistirilmis, d->boyut);
  if (!govde) return ortak::hata(govde.error());
  SunulanVarlik v{std::move(*govde), std::string(icerik_turu(d->yol)), std::nullopt};
  if (!d->yol.ends_with(".html")) return v;

  std::string politika = politika_;
  // One nonce is made per placeholder kind per serve, and it replaces every occurrence of that
  // placeholder, so the page and the policy agree.
  if (v.govde.find(STIL_NONCE) != std::string::npos) {
    auto n = nonce_();
    v.govde = ortak::hepsini_degistir(std::move(v.govde), STIL_NONCE, n);
    politika = politika_ekle(politika, "style-src", "'nonce-" + n + "'");
  }
  // The policy has no script-src of its own: it starts from default-src, which keeps 'self'.
  std::string betik(sayfalar_.betik_ozeti);
  for (auto& [sayfa, ozet] : sayfalar_.satir_ici_betikler)
    if (sayfa == d->yol) betik += " " + std::string(ozet);
  if (v.govde.find(BETIK_NONCE) != std::string::npos) {
    auto n = nonce_();
    v.govde = ortak::hepsini_degistir(std::move(v.govde), BETIK_NONCE, n);
    betik += " 'nonce-" + n + "'";
  }
  // script-src is always added, even when the page carries no script nonce.
  politika = politika_ekle(politika, "script-src", betik);
  if (etiket) {
    auto meta = "<meta name=\"masaustu-pencere\" content=\"" + html_kacis(*etiket) + "\">";
    auto yer = v.govde.find("</head>");
    // Without a `</head>` the meta element goes at the very start of the body text.
    v.govde.insert(yer == std::string::npos ? 0 : yer, meta);
  }
  // The browser names its window and taskbar entry after the page's title.
  if (baslik) {
    auto bas = v.govde.find("<title>");
    auto son = bas == std::string::npos ? bas : v.govde.find("</title>", bas);
    if (son != std::string::npos)
      v.govde.replace(bas + 7, son - bas - 7, html_kacis(*baslik));
  }
  v.politika = std::move(politika);
  return v;
}

}  // namespace masaustu
