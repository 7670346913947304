/*
 * Builds both ends of a cable over a local socket pair: the host through kablo_uc_noktasi_kur on
 * one socket, and the tablet through kablo_tableti_kur on the other. Each end's writer is wrapped
 * in a GozleyenYazici that feeds a shared CerceveGozu, which splits the written bytes into frames
 * and records each payload size. A duplicate of the tablet's descriptor lets cek shut that socket
 * down while the stream still owns the original.
 */
#include "ekran/kablo/test/kablo_cifti.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "ekran/kablo/hat.hpp"
#include "ekran/kablo/iplikler.hpp"
#include "ekran/tasima/tls.hpp"
#include "ekran/tasima/uc_nokta.hpp"

namespace ekran::kablo::test {

namespace {

class GozleyenYazici final : public BaytYazici {
 public:
  GozleyenYazici(std::unique_ptr<BaytYazici> ic, std::shared_ptr<CerceveGozu> goz)
      : ic_(std::move(ic)), goz_(std::move(goz)) {}
  AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) override {
    auto n = ic_->yaz(veri);
    // Only the bytes the inner writer took are shown, so a partial write is parsed only as far as
    // it went.
    if (n) goz_->besle(veri.first(std::min(*n, veri.size())));
    return n;
  }
  AkisSonucu<> bosalt() override { return ic_->bosalt(); }

 private:
  std::unique_ptr<BaytYazici> ic_;
  std::shared_ptr<CerceveGozu> goz_;
};

// Reports every write as done, also when the stream has failed.
class YutanYazici final : public BaytYazici {
 public:
  explicit YutanYazici(std::unique_ptr<BaytYazici> ic) : ic_(std::move(ic)) {}
  AkisSonucu<std::size_t> yaz(std::span<const std::uint8_t> veri) override {
    (void)ic_->yaz(veri);
    return veri.size();
  }
  AkisSonucu<> bosalt() override { return {}; }

 private:
  std::unique_ptr<BaytYazici> ic_;
};

}  // namespace

// Parses across calls, so a header split over two writes still completes: four header bytes, then
// a payload that is skipped by its size without being stored. The first two header bytes are not
// checked.
void CerceveGozu::besle(std::span<const std::uint8_t> baytlar) {
  std::lock_guard k(kilit_);
  while (!baytlar.empty()) {
    if (kalan_ > 0) {
      auto n = std::min(kalan_, baytlar.size());
      kalan_ -= n;
      baytlar = baytlar.subspan(n);
      continue;
    }
    baslik_.push_back(baytlar[0]);
    baytlar = baytlar.subspan(1);
    if (baslik_.size() == 4) {
      // Bytes 2 and 3 form a big-endian size, since << binds tighter than |: 0x3A and 0x98 give
      // 15000.
      kalan_ = static_cast<std::size_t>(baslik_[2]) << 8 | baslik_[3];
      boylar_.push_back(kalan_);
      baslik_.clear();
    }
  }
}

std::vector<std::size_t> CerceveGozu::boylar() const {
  std::lock_guard k(kilit_);
  return boylar_;
}

std::unique_ptr<BaytYazici> gozleyen_yazici(std::unique_ptr<BaytYazici> ic, std::shared_ptr<CerceveGozu> goz) {
  return std::make_unique<GozleyenYazici>(std::move(ic), std::move(goz));
}

ortak::Sonuc<std::pair<ortak::Tanimlayici, ortak::Tanimlayici>> soket_cifti() {
  int fd[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  return std::pair{ortak::Tanimlayici(fd[0]), ortak::Tanimlayici(fd[1])};
}

ortak::Sonuc<KabloUcNoktasi> kablo_tableti_kur(asio::any_io_executor yurutucu, BaytAkisi akis, std::string_view alpn,
                                               tasima::TasimaAyariPtr tasima) {
  if (!tasima) {
    auto t = kablo_tasima_ayari();
    t->tek_yonlu_akis = std::uint64_t{1} << 30;
    tasima = std::move(t);
  }
  // The addresses are the host's reversed: the tablet is local at the client address and sees its
  // peer at the server address.
  auto hat = kablo_hatti_kur(std::move(akis.okuyucu), std::move(akis.yazici), KABLO_ISTEMCI_ADRESI,
                             KABLO_SUNUCU_ADRESI);
  if (!hat) return ortak::hata(hat.error());
  auto istemci = tasima::kablo_istemci_ayari(alpn, std::move(tasima));
  if (!istemci) return ortak::hata(istemci.error());
  auto uc =
      tasima::uc_nokta_kur(yurutucu, std::move(hat->soket), tasima::UcNoktaAyari{.istemci = std::move(*istemci)});
  if (!uc) return ortak::hata(uc.error());
  // The watchman runs detached on the executor and holds the link's end signal, its state and the
  // endpoint.
  asio::co_spawn(yurutucu, kablo_bekcisi(hat->son_sinyali, hat->durum, *uc), asio::detached);
  return KabloUcNoktasi(std::move(*uc), std::move(hat->durum));
}

KabloCifti::KabloCifti(asio::any_io_executor yurutucu, KabloCiftiAyari ayar) {
  auto cift = soket_cifti();
  if (!cift) throw std::runtime_error(cift.error().mesaj);
  // Duplicated before the second socket is moved into its stream, so cek still has a descriptor to
  // shut down.
  tablet_soketi_ = ortak::Tanimlayici(::fcntl(cift->second.fd(), F_DUPFD_CLOEXEC, 0));
  auto h = soket_akisi(std::move(cift->first));
  auto u = kablo_uc_noktasi_kur(yurutucu, ALPN, std::move(h.okuyucu), gozleyen_yazici(std::move(h.yazici), host_giden));
  if (!u) throw std::runtime_error(u.error().mesaj);
  host.emplace(std::move(*u));
  auto ta = soket_akisi(std::move(cift->second));
  // The watcher sits inside the swallower, so only bytes the socket took are parsed, while the
  // tablet's writes report success even after cek.
  ta.yazici = std::make_unique<YutanYazici>(gozleyen_yazici(std::move(ta.yazici), tablet_giden));
  auto t = kablo_tableti_kur(yurutucu, std::move(ta), ayar.tablet_alpn);
  if (!t) throw std::runtime_error(t.error().mesaj);
  tablet.emplace(std::move(*t));
}

tasima::awaitable<ortak::Sonuc<tasima::BaglantiPtr>> KabloCifti::baglan() {
  return tablet->uc_nokta()->baglan(KABLO_SUNUCU_ADRESI);
}

void KabloCifti::cek() { ::shutdown(tablet_soketi_.fd(), SHUT_RDWR); }

}  // namespace ekran::kablo::test
