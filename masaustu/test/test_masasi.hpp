#pragma once
// The desktop side of the tray's tests as a child process (test_masasi.py, Python's D-Bus
// bindings): the watcher the item registers with, a host that reads and clicks the item and its
// menu, and the notification service. The destructor ends it, and the watcher with it.
#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "masaustu/test/alt_surec.hpp"

namespace masaustu::test {

class TestMasasi {
 public:
  // Connects to the bus at `adres` and takes the watcher's and the notification service's names;
  // waits until it has. Throws when it
  // does not come up.
  explicit TestMasasi(const std::string& adres);

  // Runs one command of the script and returns its answer ({"cevap": ...} or {"hata": ...}); null
  // when none came. Reports that come first are kept for `bekle`.
  nlohmann::json komut(nlohmann::json k);
  // The first report (kept or new) for which `uyan` holds, removed from the kept ones with those
  // before it; null when none came within `sure`.
  nlohmann::json bekle(const std::function<bool(const nlohmann::json&)>& uyan,
                       std::chrono::milliseconds sure = std::chrono::seconds(15));
  // The next registration report.
  nlohmann::json kayit(std::chrono::milliseconds sure = std::chrono::seconds(15));
  // The next signal of the item or its menu with this name.
  nlohmann::json sinyal(const std::string& uye, std::chrono::milliseconds sure = std::chrono::seconds(15));
  // The next notification: {"uygulama", "simge", "baslik", "metin", "eylemler", "ipuclari", "sure"}.
  nlohmann::json bildirim(std::chrono::milliseconds sure = std::chrono::seconds(15));
  // Forgets the reports kept so far.
  void unut() { raporlar_.clear(); }

 private:
  AltSurec surec_;
  std::deque<nlohmann::json> raporlar_;
};

}  // namespace masaustu::test
