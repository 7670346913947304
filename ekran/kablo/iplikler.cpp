#include "ekran/kablo/iplikler.hpp"

#include "ekran/kablo/paket.hpp"

namespace ekran::kablo {

namespace {

// How long a link whose stream has ended waits for its endpoint to take the last datagrams.
constexpr std::chrono::milliseconds SON_TESLIM_SURESI{1000};

}  // namespace

void kablo_okuyucu(std::unique_ptr<BaytOkuyucu> okuyucu, ortak::Gonderici<Datagram> gelen,
                   ortak::IsaretPtr son_sinyali) {
  {
    TamponluOkuyucu tamponlu(std::move(okuyucu), OKUMA_TAMPONU);
    for (;;) {
      auto yuk = kablo_paketi_oku(tamponlu);
      if (!yuk || !gelen.gonder_bekle(std::move(*yuk))) break;
    }
    // What came before the stream's end, the peer's close among it, reaches the endpoint before
    // the watchman ends the connection as cut.
    (void)gelen.alinana_kadar_bekle(SON_TESLIM_SURESI);
    son_sinyali->bildir();
  }
  // The stream goes first, then the channel closes.
  { auto biten = std::move(gelen); }
}

void kablo_yazici(ortak::Alici<Datagram> giden, std::unique_ptr<BaytYazici> yazici, ortak::IsaretPtr son_sinyali,
                  std::shared_ptr<HatDurumu> durum) {
  {
    TamponluYazici tamponlu(std::move(yazici), YAZMA_TAMPONU);
    auto yaz = [&]() -> bool {
      for (;;) {
        auto d = giden.al_bekle();
        if (!d) return true;  // the socket is gone and everything queued is written
        if (!kablo_paketi_yaz(tamponlu, *d)) return false;
        while (auto sonraki = giden.al_dene()) {
          if (!kablo_paketi_yaz(tamponlu, *sonraki)) return false;
        }
        if (!tamponlu.bosalt()) return false;
      }
    };
    if (!yaz()) son_sinyali->bildir();
  }
  // After the stream: from now on the socket's sends fail and are dropped.
  { auto biten = std::move(giden); }
  durum->yazici_bitti();
}

asio::awaitable<void> kablo_bekcisi(ortak::IsaretPtr son_sinyali, std::shared_ptr<HatDurumu> durum,
                                    tasima::UcNoktaPtr uc) {
  co_await son_sinyali->bekle();
  if (!durum->durduruldu()) durum->kapandi_isaretle();
  uc->kapat(0, "kablo koptu");
}

}  // namespace ekran::kablo
