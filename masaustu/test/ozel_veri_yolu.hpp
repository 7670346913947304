#pragma once
// A private D-Bus session bus for one test: Debian's dbus-daemon with a configuration of its own,
// listening in a temporary folder. The destructor ends it.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "masaustu/test/alt_surec.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu::test {

class OzelVeriYolu {
 public:
  // `servis_klasorleri`: folders of services the bus starts on demand (none by default);
  // `ortam`: added to the environment of the daemon and of what it starts. Throws when the daemon
  // does not start.
  explicit OzelVeriYolu(std::vector<std::filesystem::path> servis_klasorleri = {},
                        std::vector<std::pair<std::string, std::string>> ortam = {});
  const std::string& adres() const { return adres_; }
  // Ends the daemon: every connection to it breaks.
  void durdur() { surec_.reset(); }

 private:
  ortak::test::GeciciKlasor klasor_;
  std::unique_ptr<AltSurec> surec_;
  std::string adres_;
};

}  // namespace masaustu::test
