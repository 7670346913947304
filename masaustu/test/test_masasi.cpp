/*
 * Drives test_masasi.py over its standard streams. Each command goes out as one JSON line, and
 * each line back is JSON, either an answer or a report. Reports read while komut waits for an
 * answer are queued, and bekle consumes them before it reads new lines.
 */
#include "masaustu/test/test_masasi.hpp"

#include <stdexcept>

#include "ortak/test/kaynak.hpp"

namespace masaustu::test {

namespace {

std::string betik() { return ortak::test::kaynak_yolu("masaustu/test/test_masasi.py").string(); }

}  // namespace

// With -u Python does not buffer its output, so each line reaches satir as soon as the script
// writes it.
TestMasasi::TestMasasi(const std::string& adres) : surec_("/usr/bin/python3", {"-u", betik(), adres}) {
  auto hazir = bekle([](const nlohmann::json& r) { return r.value("olay", "") == "hazir"; });
  if (hazir.is_null()) throw std::runtime_error("test masası hazır olmadı");
}

nlohmann::json TestMasasi::komut(nlohmann::json k) {
  surec_.yaz(k.dump());
  for (;;) {
    auto satir = surec_.satir();
    // The script's output ended before an answer came.
    if (!satir) return nullptr;
    auto j = nlohmann::json::parse(*satir);
    if (j.contains("cevap") || j.contains("hata")) return j;
    raporlar_.push_back(std::move(j));
  }
}

nlohmann::json TestMasasi::bekle(const std::function<bool(const nlohmann::json&)>& uyan,
                                 std::chrono::milliseconds sure) {
  // Kept reports are searched first; those that do not match are dropped, not put back.
  while (!raporlar_.empty()) {
    auto j = std::move(raporlar_.front());
    raporlar_.pop_front();
    if (uyan(j)) return j;
  }
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    // The remaining time is worked out again for each line, so a stream of unmatched reports
    // cannot stretch the wait past sure.
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) return nullptr;
    auto satir = surec_.satir(kalan);
    if (!satir) return nullptr;
    auto j = nlohmann::json::parse(*satir);
    if (uyan(j)) return j;
  }
}

nlohmann::json TestMasasi::kayit(std::chrono::milliseconds sure) {
  return bekle([](const nlohmann::json& r) { return r.value("olay", "") == "kayit"; }, sure);
}

nlohmann::json TestMasasi::bildirim(std::chrono::milliseconds sure) {
  return bekle([](const nlohmann::json& r) { return r.value("olay", "") == "bildirim"; }, sure);
}

nlohmann::json TestMasasi::sinyal(const std::string& uye, std::chrono::milliseconds sure) {
  return bekle([&](const nlohmann::json& r) { return r.value("olay", "") == "sinyal" && r.value("uye", "") == uye; },
               sure);
}

}  // namespace masaustu::test
