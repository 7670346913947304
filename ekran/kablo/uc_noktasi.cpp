/*
 * Wires a cable's reader and writer into a QUIC server endpoint: kablo_hatti_kur makes the link,
 * the server TLS settings and the cable transport settings make the endpoint, and a detached
 * watchman follows the link's end. KabloUcNoktasi holds the endpoint and the link state, and
 * closes the endpoint when it is dropped or overwritten.
 */
#include "ekran/kablo/uc_noktasi.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "ekran/kablo/hat.hpp"
#include "ekran/kablo/iplikler.hpp"
#include "ekran/tasima/tls.hpp"
#include "ekran/tasima/uc_nokta.hpp"

namespace ekran::kablo {

KabloUcNoktasi::KabloUcNoktasi(tasima::UcNoktaPtr uc_nokta, std::shared_ptr<HatDurumu> durum)
    : uc_nokta_(std::move(uc_nokta)), durum_(std::move(durum)) {}

// The old value moves into eski first, so its destructor closes the previous endpoint before o's
// is taken; a self-move changes nothing.
KabloUcNoktasi& KabloUcNoktasi::operator=(KabloUcNoktasi&& o) noexcept {
  if (this != &o) {
    KabloUcNoktasi eski(std::move(*this));
    uc_nokta_ = std::move(o.uc_nokta_);
    durum_ = std::move(o.durum_);
  }
  return *this;
}

KabloUcNoktasi::~KabloUcNoktasi() {
  // The endpoint's close reaches the socket, which ends the link.
  if (uc_nokta_) uc_nokta_->kapat(0, "kablo koptu");
}

void KabloUcNoktasi::kapat(std::string_view neden) { uc_nokta_->kapat(0, neden); }

std::shared_ptr<tasima::TasimaAyari> kablo_tasima_ayari() {
  auto t = tasima::tasima_ayari();
  t->ilk_mtu = KABLO_MTU;
  t->en_kucuk_mtu = KABLO_MTU;
  t->mtu_kesfi = false;
  return t;
}

ortak::Sonuc<KabloUcNoktasi> kablo_uc_noktasi_kur(asio::any_io_executor yurutucu, std::string_view alpn,
                                                  std::unique_ptr<BaytOkuyucu> okuyucu,
                                                  std::unique_ptr<BaytYazici> yazici) {
  // The host is local at the server address and sees every peer at the client address, the reverse
  // of the tablet's end.
  auto hat = kablo_hatti_kur(std::move(okuyucu), std::move(yazici), KABLO_SUNUCU_ADRESI, KABLO_ISTEMCI_ADRESI);
  if (!hat) return ortak::hata(hat.error());
  // On a failure below the socket goes with `hat`, and the link ends.
  auto sunucu = tasima::kablo_sunucu_ayari(alpn, kablo_tasima_ayari());
  if (!sunucu) return ortak::hata(sunucu.error());
  auto uc = tasima::uc_nokta_kur(yurutucu, std::move(hat->soket), tasima::UcNoktaAyari{.sunucu = std::move(*sunucu)});
  if (!uc) return ortak::hata(uc.error());
  asio::co_spawn(yurutucu, kablo_bekcisi(hat->son_sinyali, hat->durum, *uc), asio::detached);
  return KabloUcNoktasi(std::move(*uc), std::move(hat->durum));
}

}  // namespace ekran::kablo
