#pragma once
// A desktop notification, through the notification service on the user's session bus
// (org.freedesktop.Notifications): how a program with nothing on the screen tells its user
// something, such as a start that failed. The call waits for the service's answer and is done; it
// starts no thread and leaves nothing running.
#include <chrono>
#include <optional>
#include <string>

#include "ortak/hata.hpp"

namespace masaustu {

struct Bildirim {
  std::string baslik;
  std::string metin;  // plain text: markup characters are shown as they are
};

// Sends it as urgent (it stays until the user dismisses it) under the product's name, waiting at
// most `sure` for the service. `adres`: a bus address; the session bus of the environment when none.
// Error: no bus, no notification service on it, or the service's refusal.
ortak::Sonuc<> bildirim_gonder(const Bildirim& b, const std::optional<std::string>& adres = std::nullopt,
                               std::chrono::milliseconds sure = std::chrono::seconds(5));

}  // namespace masaustu
