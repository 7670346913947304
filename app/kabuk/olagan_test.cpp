/*
 * Checks portlari_oku against a table: exactly three comma-separated decimal fields give Portlar,
 * and any other text gives none.
 */
#include "app/kabuk/olagan.hpp"

#include <gtest/gtest.h>

using namespace app;

TEST(Olagan, DenemePortlari) {
  struct Durum {
    std::string_view metin;
    std::optional<Portlar> portlar;
  };
  // "0,0,65536" overflows uint16_t and " 0" or "-1" fail from_chars, which skips no space and
  // takes no sign for unsigned types.
  for (auto& d : std::vector<Durum>{
           {"0,0,0", Portlar{0, 0, 0}},
           {"7180,7181,0", Portlar{7180, 7181, 0}},
           {"1,2,65535", Portlar{1, 2, 65535}},
           {"", std::nullopt},
           {"0,0", std::nullopt},
           {"0,0,0,0", std::nullopt},
           {"0,0,", std::nullopt},
           {"0,,0", std::nullopt},
           {"0,0,65536", std::nullopt},
           {" 0,0,0", std::nullopt},
           {"-1,0,0", std::nullopt},
           {"a,b,c", std::nullopt},
       })
    EXPECT_EQ(portlari_oku(d.metin), d.portlar) << d.metin;
}
