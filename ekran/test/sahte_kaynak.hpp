#pragma once
// A scripted frame source, input injector and factory for session tests. The source yields
// real-looking Annex-B packets at a fixed frame rate, sized by the current bitrate, a key frame
// first and on request; it keeps new frames back under congestion like the real one, fails when
// told to, and takes as long as told over a picture or its release. Everything the session does to
// it is written to a shared record.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ekran/kaynak.hpp"

namespace ekran::test {

// What the session did to the source, the injector and the factory; shared with the test.
struct SahteKayit {
  mutable std::mutex kilit;
  std::condition_variable degisti;

  // factory
  int olusturma = 0;
  std::optional<EkranAyari> ekran;
  std::optional<CihazAyari> cihaz;
  std::uint32_t baslangic_kbit = 0;
  // source
  std::vector<std::uint32_t> bit_hizlari;  // bit_hizi_ayarla calls in order
  int anahtar_istekleri = 0;
  std::uint32_t uretilen = 0;  // packets handed out
  std::uint32_t tikanik_atlanan = 0;  // frames held back under congestion
  // While set, releasing a source waits until the test clears it: a release that takes long.
  bool birakma_tutulsun = false;
  bool birakiliyor = false;  // a source's release has begun and not ended
  bool kaynak_birakildi = false;
  // While set, a source's next picture waits until the test clears it: a picture that takes long
  // (an HEVC encoder's at 2732×2048 under load: seconds).
  bool resim_tutulsun = false;
  int resimdeki = 0;  // sources whose held picture has begun and not ended
  int birakilirken_olusturma = 0;  // sources built while another was in a held picture or being released
  std::optional<std::string> hata;  // the next sonraki_kare fails with this text
  // injector
  std::vector<Girdi> girdiler;

  // Waits (at most `sure`) until pred(*this) holds; true when it did.
  template <class P>
  bool bekle(P pred, std::chrono::milliseconds sure = std::chrono::seconds{10}) {
    std::unique_lock k(kilit);
    return degisti.wait_for(k, sure, [&] { return pred(*this); });
  }
  template <class F>
  decltype(auto) oku(F f) const {
    std::lock_guard k(kilit);
    return f(*this);
  }
  // Applies f under the lock, then wakes the waiters.
  template <class F>
  void degistir(F f) {
    {
      std::lock_guard k(kilit);
      f(*this);
    }
    degisti.notify_all();
  }
  void hata_ver(std::string metin);
};

// Holds a step of the record's sources, their release (`birakma_tutulsun`) or their next picture
// (`resim_tutulsun`), until `birak` or its own end (so a failed test never leaves a source held).
class KayitKapisi {
 public:
  KayitKapisi(std::shared_ptr<SahteKayit> kayit, bool SahteKayit::*tutulan);
  KayitKapisi(const KayitKapisi&) = delete;
  KayitKapisi& operator=(const KayitKapisi&) = delete;
  ~KayitKapisi() { birak(); }
  void birak();

 private:
  std::shared_ptr<SahteKayit> kayit_;
  bool SahteKayit::*tutulan_;
};

struct SahteAyar {
  unsigned kare_hizi = 60;
  std::optional<std::string> fabrika_hatasi;        // the factory fails with this text
  std::optional<GirdiYanitiDegeri> girdi_yaniti;     // what the injector answers
  std::optional<std::uint32_t> paket_boyu;           // fixed size instead of bitrate ÷ frame rate
  std::optional<std::string> girdi_istisnasi;        // the injector throws this
};

// The bytes of packet `sira`: start codes and NAL headers of the codec, then a filler that a peer
// can recompute to check the content arrived whole.
std::vector<std::uint8_t> sahte_paket(Kodek kodek, std::uint32_t sira, bool anahtar, std::size_t boyut);

class SahteFabrika final : public KaynakFabrikasi {
 public:
  explicit SahteFabrika(SahteAyar ayar = {});
  ortak::Sonuc<KaynakCifti> olustur(const EkranAyari& ekran, const CihazAyari& cihaz,
                                    std::uint32_t baslangic_kbit) override;
  std::shared_ptr<SahteKayit> kayit() const { return kayit_; }

 private:
  SahteAyar ayar_;
  std::shared_ptr<SahteKayit> kayit_ = std::make_shared<SahteKayit>();
};

}  // namespace ekran::test
