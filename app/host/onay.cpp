#include "app/host/onay.hpp"

#include "app/host/host.hpp"

namespace app {

std::string onay_adresi(const asio::ip::address& adres, bool kablo) { return kablo ? "" : adres.to_string(); }

bool onay_istegi_isle(Host& host, ekran::OnayIstegi istek) {
  if (!host.eslesme_acik->load()) {
    istek.cevap.gonder(false);  // a session that already gave up is no error
    return false;
  }
  // A session that stopped waiting (its tablet left) before the request got here has ended, or is
  // ending, and its end clears the pending approval: showing this one would outlive it.
  if (istek.cevap.kapali()) return false;
  host.son_ret.ile([](auto& s) { s.reset(); });
  auto bitis = ortak::unix_us(host.saat().duvar() + istek.bekleme) / 1000;
  BekleyenOnay yeni{.teklif = {.ad = std::move(istek.ad),
                               .kod = std::move(istek.kod),
                               .tur = istek.tur,
                               .ekran = {istek.ekran.genislik, istek.ekran.yukseklik, istek.ekran.hz},
                               .adres = onay_adresi(istek.adres, istek.kablo),
                               .bitis = bitis},
                    .cevap = std::move(istek.cevap)};
  // The replaced approval goes with its answer channel: its session sees the answer withdrawn. Looked
  // at again under the lock that the session's end takes to clear it, so a request whose session
  // ended meanwhile is not left behind.
  std::optional<BekleyenOnay> eski;
  bool gosterildi = host.onay.ile([&](std::optional<BekleyenOnay>& o) {
    if (yeni.cevap.kapali()) return false;
    eski = std::exchange(o, std::move(yeni));
    return true;
  });
  return gosterildi;
}

asio::awaitable<void> onay_gorevi(ortak::Alici<ekran::OnayIstegi> alici, std::shared_ptr<Host> host,
                                  std::function<void()> durum_bildir, std::function<void()> cihaz_ekle_ac) {
  while (auto istek = co_await alici.al()) {
    if (onay_istegi_isle(*host, std::move(*istek))) {
      durum_bildir();
      cihaz_ekle_ac();
    }
  }
}

void Host::onay_yanit(bool kabul, std::optional<std::string_view> kod) {
  onay.ile([&](std::optional<BekleyenOnay>& o) {
    if (!o || (kod && o->teklif.kod != *kod)) return;
    auto bekleyen = std::move(*o);
    o.reset();
    bekleyen.cevap.gonder(kabul);
  });
}

void Host::eslesme(bool acik) {
  eslesme_acik->store(acik);
  son_ret.ile([](auto& s) { s.reset(); });
  if (!acik) onay_yanit(false);
}

}  // namespace app
