#pragma once
// The host's side of pairing: each approval request of a session becomes the one pending
// approval, shown in the add-device window until the user answers, pairing closes, a newer
// request replaces it, or a session connects or ends.
#include <functional>
#include <memory>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include "ekran/oturum_ortami.hpp"
#include "ortak/kanal.hpp"

namespace app {

class Host;

// Runs until every sender of the channel is gone. Spawned by the listener.
asio::awaitable<void> onay_gorevi(ortak::Alici<ekran::OnayIstegi> alici, std::shared_ptr<Host> host,
                                  std::function<void()> durum_bildir, std::function<void()> cihaz_ekle_ac);

// One request: refused at once while pairing is closed (false); dropped when its session has
// already stopped waiting (false); otherwise it becomes the pending approval, replacing and so
// refusing an earlier one (true: push the status and raise the window).
bool onay_istegi_isle(Host& host, ekran::OnayIstegi istek);

// The peer's address as shown: "" over a cable link, else the address's usual text.
std::string onay_adresi(const asio::ip::address& adres, bool kablo);

}  // namespace app
