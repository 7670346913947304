// A back end for page tests: the real bridge with the embedded pages and commands answered as
// standard input says (masaustu/test/kopru_denemesi.hpp).
#include "masaustu/kopru.hpp"
#include "masaustu/sayfalar.hpp"
#include "masaustu/test/kopru_denemesi.hpp"

int main() {
  masaustu::kopru_surecini_hazirla();
  return masaustu::test::kopru_denemesi(masaustu::gomulu_sayfalar());
}
