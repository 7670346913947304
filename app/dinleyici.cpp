/*
 * A listener task that ends at once, using neither the host nor the callbacks, and a Host rename
 * that ignores its name.
 */
#include "app/dinleyici.hpp"

#include "app/host.hpp"

namespace app {

asio::awaitable<void> dinleyici_gorevi(std::shared_ptr<Host> host, std::function<void()> durum_bildir,
                                       std::function<void()> cihaz_ekle_ac) {
  (void)host;
  (void)durum_bildir;
  (void)cihaz_ekle_ac;
  co_return;
}

void Host::sunucuyu_adlandir(const std::string& ad) { (void)ad; }

}  // namespace app
