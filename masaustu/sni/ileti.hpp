#pragma once
// Reading and writing the values of the tray's D-Bus messages with sd-bus. Every function returns
// sd-bus's result: negative errno on failure.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "masaustu/sni/menu_modeli.hpp"
#include "masaustu/tepsi.hpp"

// Returns the failure of one sd-bus step from the enclosing function.
#define SNI_DENE(ifade)                 \
  do {                                  \
    if (int r_ = (ifade); r_ < 0) return r_; \
  } while (0)

namespace masaustu::sni {

struct IletiBirak {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using IletiTutucu = std::unique_ptr<sd_bus_message, IletiBirak>;

// a{sv}
int ozellikler_yaz(sd_bus_message* m, const Ozellikler& o);
// v
int deger_yaz(sd_bus_message* m, const OzellikDegeri& d);
// as, ai
int dizgeler_oku(sd_bus_message* m, std::vector<std::string>& sonuc);
int sayilar_oku(sd_bus_message* m, std::vector<std::int32_t>& sonuc);
// a(iiay): the image as ARGB32 in network byte order, none when it is empty.
int simgeler_yaz(sd_bus_message* m, const Simge& s);

// RGBA pixels as the tray protocol wants them: A, R, G, B per pixel.
std::vector<std::uint8_t> argb32(const Simge& s);

}  // namespace masaustu::sni
