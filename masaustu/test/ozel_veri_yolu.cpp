/*
 * Starts a private D-Bus session bus. It writes a configuration that listens in the object's own
 * temporary folder, lists the given service folders and allows every send, eavesdrop and name
 * ownership, then runs dbus-daemon on that configuration and keeps the address the daemon prints.
 */
#include "masaustu/test/ozel_veri_yolu.hpp"

#include <stdexcept>

#include "ortak/dosya.hpp"

namespace masaustu::test {

OzelVeriYolu::OzelVeriYolu(std::vector<std::filesystem::path> servis_klasorleri,
                           std::vector<std::pair<std::string, std::string>> ortam) {
  std::string servisler;
  // One servicedir element per folder; with none, the bus starts no services on demand.
  for (auto& k : servis_klasorleri) servisler += "  <servicedir>" + k.string() + "</servicedir>\n";
  auto ayar = klasor_.yol() / "veri-yolu.xml";
  auto metin =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:dir=" +
      klasor_.yol().string() +
      "</listen>\n"
      "  <auth>EXTERNAL</auth>\n" +
      servisler +
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  if (!ortak::atomik_yaz(ayar, metin)) throw std::runtime_error("veri yolu ayarı yazılamadı");
  surec_ = std::make_unique<AltSurec>(
      "/usr/bin/dbus-daemon",
      std::vector<std::string>{"--config-file=" + ayar.string(), "--nofork", "--nopidfile", "--print-address"},
      std::move(ortam));
  // With --print-address the daemon writes its address as its first line once it listens, so this
  // read also waits for the bus; no line or an empty one throws.
  auto adres = surec_->satir();
  if (!adres || adres->empty()) throw std::runtime_error("dbus-daemon adresini vermedi");
  adres_ = *adres;
}

}  // namespace masaustu::test
