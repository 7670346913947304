#pragma once
// The session server: the face the session core shows to the host. One acceptor task per endpoint
// hands each incoming connection to a runner task of its own, which enforces the tablet limit,
// lets a reconnect over a cable replace the previous connection, runs the session, reports its end
// and closes the connection.
#include <atomic>
#include <memory>
#include <string>

#include "ekran/el_sikisma.hpp"
#include "ekran/kaynak.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/kilitli.hpp"

namespace ekran {

inline constexpr unsigned YENIDEN_BAGLANTI_ADIMLARI = 60;

// Built once per host start; shared by the host, every acceptor and every runner.
class Sunucu {
 public:
  static std::shared_ptr<Sunucu> yeni(OturumOrtami ortam, std::shared_ptr<KaynakFabrikasi> fabrika);

  // Sessions that start afterwards send the new name; running ones keep theirs.
  void ad_degistir(std::string ad);
  std::string ad() const;

  const OturumOrtami ortam;
  PaylasilanFabrika fabrika;  // one frame source is built at a time
  // Sessions holding a place of the tablet limit (TabletYeri): from the peer's proven key (an
  // unknown device only while pairing is open) to the end, approval wait included.
  std::atomic<unsigned> aktif{0};

  Sunucu(OturumOrtami o, std::shared_ptr<KaynakFabrikasi> f);

 private:
  ortak::Kilitli<std::string> ad_;
};

using SunucuPtr = std::shared_ptr<Sunucu>;
// The connection a cable acceptor saw last; a new one over the same cable replaces it.
using SonBaglanti = ortak::Kilitli<tasima::BaglantiPtr>;

// Spawns a detached runner for every connection the endpoint yields, each on a strand of its own;
// returns once the endpoint is closed. `kablo`: a new connection closes the previous one of this
// endpoint with "yeniden baglandi".
tasima::awaitable<void> baglanti_kabul(SunucuPtr sunucu, tasima::UcNoktaPtr uc_nokta, bool kablo);

// One connection from the limit check to the close: Koptu with the reason, then close with "bitti".
// A busy refusal, before the handshake or after the signatures, sends Karar and closes the
// connection with the refusal as reason; it neither counts nor reports.
tasima::awaitable<void> oturum_gorevi(tasima::BaglantiPtr baglanti, std::shared_ptr<SonBaglanti> son_baglanti,
                                      SunucuPtr sunucu, bool kablo);

}  // namespace ekran
