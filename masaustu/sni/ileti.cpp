/*
 * Writes the tray's values into sd-bus messages and reads arrays back out of them. Each writer
 * opens containers in the order of its D-Bus signature and closes them in reverse. The first
 * negative sd-bus result ends the function through SNI_DENE and is returned, so a failure leaves
 * the message partly written. deger_yaz wraps one property value in a variant, ozellikler_yaz
 * builds an a{sv} dictionary from those, and simgeler_yaz converts the image to ARGB32 before
 * appending it.
 */
#include "masaustu/sni/ileti.hpp"

#include <variant>

#include "ortak/ziyaretci.hpp"

namespace masaustu::sni {

// std::visit picks the lambda for the type the variant holds, and each lambda opens a variant
// container with the matching signature (b, s or aas), so the value carries its own type on the
// bus.
int deger_yaz(sd_bus_message* m, const OzellikDegeri& d) {
  return std::visit(
      ortak::Ziyaretci{
          [m](bool b) -> int {
            SNI_DENE(sd_bus_message_open_container(m, 'v', "b"));
            // sd-bus takes a "b" argument as an int vararg, hence the cast.
            SNI_DENE(sd_bus_message_append(m, "b", static_cast<int>(b)));
            return sd_bus_message_close_container(m);
          },
          [m](const std::string& s) -> int {
            SNI_DENE(sd_bus_message_open_container(m, 'v', "s"));
            SNI_DENE(sd_bus_message_append(m, "s", s.c_str()));
            return sd_bus_message_close_container(m);
          },
          [m](const std::vector<std::vector<std::string>>& listeler) -> int {
            // Three levels are open here: the variant, the outer array of "as", and one inner
            // array per list. The two closes after the loop end the outer array and then the
            // variant. Example: [["Control", "q"]] becomes a variant holding one array of two
            // strings.
            SNI_DENE(sd_bus_message_open_container(m, 'v', "aas"));
            SNI_DENE(sd_bus_message_open_container(m, 'a', "as"));
            for (auto& liste : listeler) {
              SNI_DENE(sd_bus_message_open_container(m, 'a', "s"));
              for (auto& s : liste) SNI_DENE(sd_bus_message_append(m, "s", s.c_str()));
              SNI_DENE(sd_bus_message_close_container(m));
            }
            SNI_DENE(sd_bus_message_close_container(m));
            return sd_bus_message_close_container(m);
          },
      },
      d);
}

int ozellikler_yaz(sd_bus_message* m, const Ozellikler& o) {
  // std::map iterates in name order, so the entries go out sorted by name.
  SNI_DENE(sd_bus_message_open_container(m, 'a', "{sv}"));
  for (auto& [ad, deger] : o) {
    SNI_DENE(sd_bus_message_open_container(m, 'e', "sv"));
    SNI_DENE(sd_bus_message_append(m, "s", ad.c_str()));
    SNI_DENE(deger_yaz(m, deger));
    SNI_DENE(sd_bus_message_close_container(m));
  }
  return sd_bus_message_close_container(m);
}

int dizgeler_oku(sd_bus_message* m, std::vector<std::string>& sonuc) {
  SNI_DENE(sd_bus_message_enter_container(m, 'a', "s"));
  const char* s = nullptr;
  int r;
  while ((r = sd_bus_message_read(m, "s", &s)) > 0) sonuc.emplace_back(s);
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

int sayilar_oku(sd_bus_message* m, std::vector<std::int32_t>& sonuc) {
  SNI_DENE(sd_bus_message_enter_container(m, 'a', "i"));
  std::int32_t i = 0;
  int r;
  while ((r = sd_bus_message_read(m, "i", &i)) > 0) sonuc.push_back(i);
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

std::vector<std::uint8_t> argb32(const Simge& s) {
  std::vector<std::uint8_t> v;
  v.reserve(s.rgba.size());
  // The bound i + 3 < size drops any trailing partial pixel. Example: R, G, B, A = 10, 20, 30, 255
  // becomes 255, 10, 20, 30.
  for (std::size_t i = 0; i + 3 < s.rgba.size(); i += 4) {
    v.push_back(s.rgba[i + 3]);
    v.push_back(s.rgba[i]);
    v.push_back(s.rgba[i + 1]);
    v.push_back(s.rgba[i + 2]);
  }
  return v;
}

int simgeler_yaz(sd_bus_message* m, const Simge& s) {
  SNI_DENE(sd_bus_message_open_container(m, 'a', "(iiay)"));
  // The image is written only when rgba holds exactly 4 × width × height bytes (a 2 × 2 image
  // needs 16); otherwise the array stays empty. std::size_t{4} makes the product in size_t.
  if (s.genislik > 0 && s.yukseklik > 0 && s.rgba.size() == std::size_t{4} * s.genislik * s.yukseklik) {
    auto pikseller = argb32(s);
    SNI_DENE(sd_bus_message_open_container(m, 'r', "iiay"));
    SNI_DENE(sd_bus_message_append(m, "ii", static_cast<std::int32_t>(s.genislik), static_cast<std::int32_t>(s.yukseklik)));
    // append_array takes a size in bytes, which for 'y' equals the element count.
    SNI_DENE(sd_bus_message_append_array(m, 'y', pikseller.data(), pikseller.size()));
    SNI_DENE(sd_bus_message_close_container(m));
  }
  return sd_bus_message_close_container(m);
}

}  // namespace masaustu::sni
