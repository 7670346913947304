#pragma once
// The one consumer of the session events: each event is logged (all but measurements, clipboard
// items and file progress), applied to the host's parts, and followed by a status push
// (measurements at most once a second, clipboard items never).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "app/host/durum.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ortak/kanal.hpp"
#include "ortak/saat.hpp"

namespace app {

class Host;

inline constexpr std::chrono::seconds OLCUM_YAYIN_ARALIGI{1};

// Runs until every sender of the channel is gone. Spawned by the listener.
asio::awaitable<void> olay_dongusu(ortak::Alici<ekran::OturumOlayi> alici, std::shared_ptr<Host> host,
                                   std::function<void()> durum_bildir);

// One event: log line, effect on the host; true when the status is to be pushed.
bool olayi_isle(Host& host, ekran::OturumOlayi olay);

// UTC time of day of the wall clock, "hh:mm:ss.mmm".
std::string saat_metni(ortak::DuvarZamani simdi);

// The event as the log writes it, in record form: Koptu { acik: None, neden: "bitti" }.
std::string olay_metni(const ekran::OturumOlayi& olay);

// Removes every row with this key text, keeping the order of the others.
void baglilardan_cikar(std::vector<BagliCihaz>& satirlar, std::string_view acik);

}  // namespace app
