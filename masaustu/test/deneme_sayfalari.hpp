#pragma once
// An embedded page table made at run time from given texts, for tests of the asset protocol and the
// bridge: compressed and hashed as the build does it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "masaustu/varliklar.hpp"

namespace masaustu::test {

class DenemeSayfalari {
 public:
  // Path to decoded content; the script hash is that of "/assets/index-FerHCupD.js" when given.
  explicit DenemeSayfalari(std::map<std::string, std::string> dosyalar);
  // A page of the usual form: the inline style with its nonce placeholder, the bundle and sheet.
  static DenemeSayfalari olagan();
  const GomuluSayfalar& sayfalar() const { return sayfalar_; }

 private:
  struct Dosya {
    std::string yol;
    std::string sikistirilmis;
  };
  std::vector<std::unique_ptr<Dosya>> depo_;
  std::vector<GomuluDosya> dosyalar_;
  std::string ozet_;
  GomuluSayfalar sayfalar_;
};

inline constexpr std::string_view OLAGAN_BETIK = "document.getElementById('root').textContent='bundle';";

}  // namespace masaustu::test
