// Arbitrary bytes as the payload of a usbmux message. The reader must never crash; and whatever
// the check lets through, libplist must build within the bounds, counted on the tree it built.
#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ekran-usb/plist_denetimi.hpp"
#include "ekran-usb/plist_sozlugu.hpp"

namespace {

using namespace ekran::usb;

constexpr std::size_t EN_BUYUK_YUK = (1 << 20) - 16;  // the largest payload the client reads

// Depth, nodes, bytes of strings, keys and data, dictionaries' entries and keys' length of a tree,
// walked with a stack of our own.
void sinirlar_icinde_olmali(plist_t kok) {
  std::vector<std::pair<plist_t, std::size_t>> yigin{{kok, 1}};
  std::size_t dugum = 0;
  std::uint64_t bayt = 0;
  while (!yigin.empty()) {
    auto [d, derinlik] = yigin.back();
    yigin.pop_back();
    ++dugum;
    if (derinlik > PLIST_EN_DERIN || dugum > PLIST_EN_COK_DUGUM) std::abort();
    std::uint64_t n = 0;
    switch (plist_get_node_type(d)) {
      case PLIST_ARRAY:
        for (std::uint32_t i = 0; i < plist_array_get_size(d); ++i)
          yigin.emplace_back(plist_array_get_item(d, i), derinlik + 1);
        break;
      case PLIST_DICT: {
        if (plist_dict_get_size(d) > PLIST_EN_COK_OGE) std::abort();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(d, &it);
        for (;;) {
          char* k = nullptr;
          plist_t v = nullptr;
          plist_dict_next_item(d, it, &k, &v);
          if (!k) break;
          const auto anahtar = std::string(k).size();
          std::free(k);
          if (anahtar > PLIST_EN_UZUN_ANAHTAR) std::abort();
          bayt += anahtar;
          ++dugum;  // the key
          yigin.emplace_back(v, derinlik + 1);
        }
        std::free(it);
        break;
      }
      case PLIST_STRING:
        plist_get_string_ptr(d, &n);
        bayt += n;
        break;
      case PLIST_DATA:
        plist_get_data_ptr(d, &n);
        bayt += n;
        break;
      default:
        break;
    }
    if (bayt > PLIST_EN_COK_BAYT) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* veri, std::size_t boyut) {
  if (boyut > EN_BUYUK_YUK) return 0;
  std::string ileti(reinterpret_cast<const char*>(veri), boyut);
  if (plist_denetle(ileti)) {
    plist_t kok = nullptr;
    plist_from_memory(ileti.data(), static_cast<std::uint32_t>(ileti.size()), &kok);
    if (kok) {
      sinirlar_icinde_olmali(kok);
      plist_free(kok);
    }
  }
  // The reader as the client uses it: copies and look-ups. Not the XML writer, which writes only
  // our own requests: libplist 2.2 copies a string by its C length but writes it by the length it
  // read, which differ for UTF-16 with a zero unit.
  if (auto d = PlistSozlugu::oku({veri, boyut})) {
    auto kopya = *d;
    for (const auto& k : kopya.anahtarlar()) {
      (void)kopya.metin(k);
      (void)kopya.sayi(k);
      if (auto ic = kopya.sozluk(k)) (void)ic->anahtarlar();
    }
  }
  return 0;
}
