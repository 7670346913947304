#include "ekran/sunucu.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "ortak/zaman_siniri.hpp"

namespace ekran {

namespace {

// When the session ends, however it ends, its entries leave the live list and its place of the
// tablet limit, if it took one, is given back.
class CanliOturum {
 public:
  CanliOturum(Sunucu& sunucu, const tasima::BaglantiPtr& baglanti)
      : yer(sunucu.aktif, sunucu.ortam), sunucu_(sunucu), baglanti_(baglanti.get()) {}
  CanliOturum(const CanliOturum&) = delete;
  CanliOturum& operator=(const CanliOturum&) = delete;
  ~CanliOturum() { birak(); }

  void birak() {
    if (!baglanti_) return;
    sunucu_.ortam.baglantilar->ile([&](std::vector<BagliOturum>& v) {
      std::erase_if(v, [&](const BagliOturum& b) { return b.baglanti.get() == baglanti_; });
    });
    yer.birak();
    baglanti_ = nullptr;
  }

  TabletYeri yer;

 private:
  Sunucu& sunucu_;
  const tasima::Baglanti* baglanti_;
};

// The busy refusal before the handshake: Karar once the peer opens its control stream, then the
// close with the refusal as reason, also when no control stream comes in time.
tasima::awaitable<void> mesgul_reddet(tasima::BaglantiPtr baglanti, const OturumOrtami& ortam) {
  auto kabul = [baglanti] { return baglanti->cift_yonlu_kabul(); };
  auto kontrol = co_await ortak::sure_sinirli(std::move(kabul), ortam.sureler.kontrol_akisi);
  if (kontrol && *kontrol)
    (void)co_await reddet(baglanti, *(*kontrol)->gonder, std::string(MESGUL_METNI), ortam.sureler.reddet_kapanis);
  baglanti->kapat(0, MESGUL_METNI);
}

tasima::awaitable<void> uyu(std::chrono::nanoseconds sure) {
  asio::steady_timer t(co_await asio::this_coro::executor, sure);
  co_await t.async_wait(asio::use_awaitable);
}

}  // namespace

Sunucu::Sunucu(OturumOrtami o, std::shared_ptr<KaynakFabrikasi> f)
    : ortam(std::move(o)), fabrika(std::move(f)), ad_(ortam.ad) {}

std::shared_ptr<Sunucu> Sunucu::yeni(OturumOrtami ortam, std::shared_ptr<KaynakFabrikasi> fabrika) {
  return std::make_shared<Sunucu>(std::move(ortam), std::move(fabrika));
}

void Sunucu::ad_degistir(std::string ad) {
  ad_.ile([&](std::string& a) { a = std::move(ad); });
}

std::string Sunucu::ad() const {
  return ad_.kopya();
}

tasima::awaitable<void> baglanti_kabul(SunucuPtr sunucu, tasima::UcNoktaPtr uc_nokta, bool kablo) {
  auto son_baglanti = std::make_shared<SonBaglanti>();
  auto ex = co_await asio::this_coro::executor;
  for (;;) {
    auto baglanti = co_await uc_nokta->kabul();
    if (!baglanti) co_return;
    asio::co_spawn(asio::make_strand(ex), oturum_gorevi(std::move(baglanti), son_baglanti, sunucu, kablo),
                   asio::detached);
  }
}

tasima::awaitable<void> oturum_gorevi(tasima::BaglantiPtr baglanti, std::shared_ptr<SonBaglanti> son_baglanti,
                                      SunucuPtr sunucu, bool kablo) {
  const auto& ortam = sunucu->ortam;

  // A reconnect over the same cable replaces the previous connection and gives its session a
  // moment to end.
  if (kablo) {
    auto eski = son_baglanti->ile([&](tasima::BaglantiPtr& s) { return std::exchange(s, baglanti); });
    if (eski) {
      eski->kapat(0, "yeniden baglandi");
      for (unsigned i = 0; i < YENIDEN_BAGLANTI_ADIMLARI; ++i) {
        if (sunucu->aktif.load() < ortam.tablet_siniri()) break;
        co_await uyu(ortam.sureler.yeniden_baglanti_adimi);
      }
    }
  }

  // The early look at the tablet limit sees only sessions that hold a place; the place itself is
  // taken once the peer has proven its key, where a second check refuses the same way.
  if (sunucu->aktif.load() >= ortam.tablet_siniri()) {
    co_await mesgul_reddet(baglanti, ortam);
    co_return;
  }
  CanliOturum canli(*sunucu, baglanti);

  // An exception inside the session becomes its reason like any error.
  std::optional<AcikAnahtar> acik;
  ortak::Sonuc<> sonuc;
  try {
    sonuc = co_await oturum_calistir(ortam, sunucu->fabrika, baglanti, sunucu->ad(), acik, kablo, canli.yer);
  } catch (const std::exception& e) {
    sonuc = ortak::hata(e.what());
  } catch (...) {
    sonuc = ortak::hata("beklenmeyen hata");
  }

  // However it ended: off the live list, the place given back, the end reported, the connection closed.
  // A busy refusal after the signatures ends as the early one does: no report, the refusal as reason.
  canli.birak();
  if (canli.yer.mesgul()) {
    baglanti->kapat(0, MESGUL_METNI);
    co_return;
  }
  ortam.olay_gonderici.gonder_dene(olay::Koptu{acik, sonuc ? std::string("bitti") : sonuc.error().mesaj});
  baglanti->kapat(0, "bitti");
}

}  // namespace ekran
