#include <gtest/gtest.h>

#include <string>

#include "ortak/utf8.hpp"

using namespace ortak;

// Long texts are checked a word at a time; a fault must be found at every offset within and across words.
TEST(Utf8, UzunMetindeHerKonumdakiDiziDenetlenir) {
  for (std::size_t uzunluk : {7u, 8u, 9u, 31u, 32u, 33u, 70u}) {
    for (std::size_t konum = 0; konum < uzunluk; ++konum) {
      std::string ascii(uzunluk, 'a');
      EXPECT_TRUE(utf8_gecerli(ascii));

      auto harf = ascii;
      harf.replace(konum, 1, "\xC4\x9F");  // ğ
      EXPECT_TRUE(utf8_gecerli(harf)) << uzunluk << "/" << konum;

      auto bozuk = ascii;
      bozuk[konum] = '\xFF';
      EXPECT_FALSE(utf8_gecerli(bozuk)) << uzunluk << "/" << konum;

      auto kesik = ascii;
      kesik[konum] = '\xC4';  // lead byte followed by ASCII
      EXPECT_FALSE(utf8_gecerli(kesik)) << uzunluk << "/" << konum;
    }
  }
}
