#include "masaustu/bildirim.hpp"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>

#include "masaustu/sni/veri_yolu.hpp"
#include "masaustu/varliklar.hpp"
#include "masaustu/yapilandirma.hpp"

namespace masaustu {

ortak::Sonuc<> bildirim_gonder(const Bildirim& b, const std::optional<std::string>& adres,
                               std::chrono::milliseconds sure) {
  sni::VeriYoluTutucu yol;
  if (int r = sni::veri_yolu_ac(adres, yol); r < 0)
    return ortak::hata("bildirim gönderilemedi: oturum veri yolu açılamadı", ortak::sistem_hatasi(-r));
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(yol.get(), &m, "org.freedesktop.Notifications",
                                         "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
  std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> ileti(m, &sd_bus_message_unref);
  // Urgency "critical" (2) and no expiry: the notice stays until the user has seen it. The body may
  // carry markup (a server that reads it says "body-markup"; most do): it is escaped, so that a path
  // with such characters is shown as it is.
  if (r >= 0)
    r = sd_bus_message_append(m, "susssasa{sv}i", std::string(URUN_ADI).c_str(), 0u, "dialog-error", b.baslik.c_str(),
                              html_kacis(b.metin).c_str(), 0, 1, "urgency", "y", std::uint8_t{2}, 0);
  if (r < 0) return ortak::hata("bildirim gönderilemedi", ortak::sistem_hatasi(-r));
  sd_bus_error hata = SD_BUS_ERROR_NULL;
  sd_bus_message* cevap = nullptr;
  r = sd_bus_call(yol.get(), m, static_cast<std::uint64_t>(sure.count()) * 1000, &hata, &cevap);
  sd_bus_message_unref(cevap);
  if (r < 0) {
    auto metin = hata.message ? std::string(hata.message) : ortak::sistem_hatasi(-r);
    sd_bus_error_free(&hata);
    return ortak::hata("bildirim gönderilemedi", metin);
  }
  return {};
}

}  // namespace masaustu
