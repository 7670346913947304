/*
 * Implements the scripted source, injector and factory. Every action is logged into a SahteKayit
 * under its mutex, and its condition variable is notified after each change so tests waiting in
 * bekle wake. The factory logs each build and gives the source and the injector the same record.
 * The source paces frames by the frame-rate interval, builds each packet with sahte_paket, and
 * blocks on the record's flags while a test holds a picture or a release.
 */
#include "ekran/test/sahte_kaynak.hpp"

#include <stdexcept>
#include <thread>

#include "ortak/saat.hpp"

namespace ekran::test {

using Saat = std::chrono::steady_clock;

// Goes through degistir so that waiters wake; the next sonraki_kare returns this text as its error
// before any pacing.
void SahteKayit::hata_ver(std::string metin) {
  degistir([&](SahteKayit& r) { r.hata = std::move(metin); });
}

// The member pointer chooses which flag this gate holds; it is set as soon as the gate exists.
KayitKapisi::KayitKapisi(std::shared_ptr<SahteKayit> kayit, bool SahteKayit::*tutulan)
    : kayit_(std::move(kayit)), tutulan_(tutulan) {
  kayit_->degistir([&](SahteKayit& r) { r.*tutulan_ = true; });
}

// Runs again from the destructor after an explicit call; clearing twice still leaves the flag
// false.
void KayitKapisi::birak() {
  kayit_->degistir([&](SahteKayit& r) { r.*tutulan_ = false; });
}

std::vector<std::uint8_t> sahte_paket(Kodek kodek, std::uint32_t sira, bool anahtar, std::size_t boyut) {
  std::vector<std::uint8_t> v;
  auto nal = [&](std::initializer_list<std::uint8_t> baslik) {
    v.insert(v.end(), {0, 0, 0, 1});
    v.insert(v.end(), baslik);
  };
  if (kodek == Kodek::H264) {
    if (anahtar) {
      nal({0x67, 0x64, 0x00, 0x28});  // SPS
      nal({0x68, 0xEE, 0x3C, 0x80});  // PPS
      nal({0x65});                    // IDR slice
    } else {
      nal({0x41});
    }
  } else {
    if (anahtar) {
      nal({0x40, 0x01, 0x0C});  // VPS
      nal({0x42, 0x01, 0x01});  // SPS
      nal({0x44, 0x01, 0xC1});  // PPS
      nal({0x26, 0x01});        // IDR_W_RADL
    } else {
      nal({0x02, 0x01});  // TRAIL_R
    }
  }
  // Never zero, so no start code appears inside the filler.
  for (std::size_t j = v.size(); j < boyut; ++j) v.push_back(static_cast<std::uint8_t>((sira * 31 + j) % 255 + 1));
  return v;
}

namespace {

class SahteKareKaynagi final : public KareKaynagi {
 public:
  SahteKareKaynagi(SahteAyar ayar, Kodek kodek, std::uint32_t kbit, std::shared_ptr<SahteKayit> kayit)
      : ayar_(std::move(ayar)), kodek_(kodek), kbit_(kbit), kayit_(std::move(kayit)),
        aralik_(std::chrono::nanoseconds{1'000'000'000 / (ayar_.kare_hizi ? ayar_.kare_hizi : 60)}),
        sonraki_(Saat::now()) {}

  // Marks the release as begun and wakes waiters, then blocks while the test holds
  // `birakma_tutulsun`, and only then records the release as done.
  ~SahteKareKaynagi() override {
    std::unique_lock k(kayit_->kilit);
    kayit_->birakiliyor = true;
    kayit_->degisti.notify_all();
    kayit_->degisti.wait(k, [&] { return !kayit_->birakma_tutulsun; });
    kayit_->birakiliyor = false;
    kayit_->kaynak_birakildi = true;
    kayit_->degisti.notify_all();
  }

  ortak::Sonuc<std::optional<KodluPaket>> sonraki_kare(std::chrono::nanoseconds zaman_asimi, bool tikanik) override {
    {
      std::unique_lock k(kayit_->kilit);
      if (kayit_->hata) return ortak::hata(*kayit_->hata);
      if (kayit_->resim_tutulsun) {
        ++kayit_->resimdeki;
        kayit_->degisti.notify_all();
        kayit_->degisti.wait(k, [&] { return !kayit_->resim_tutulsun; });
        --kayit_->resimdeki;
        kayit_->degisti.notify_all();
      }
    }
    auto simdi = Saat::now();
    // When the next frame is due after the timeout, the whole timeout is slept and no frame is
    // returned: with 5 ms left and a frame due in 16 ms, it sleeps 5 ms and yields nullopt.
    if (sonraki_ > simdi + zaman_asimi) {
      std::this_thread::sleep_for(zaman_asimi);
      return std::nullopt;
    }
    std::this_thread::sleep_until(sonraki_);
    sonraki_ += aralik_;
    // If the schedule lags by more than one interval, it restarts from now instead of producing
    // back-to-back frames.
    if (sonraki_ < Saat::now() - aralik_) sonraki_ = Saat::now();  // fell behind: no burst to catch up

    std::lock_guard k(kayit_->kilit);
    // Under congestion a delta frame is skipped and counted, but a pending key frame still goes
    // out.
    if (tikanik && !anahtar_bekliyor_) {
      ++kayit_->tikanik_atlanan;
      kayit_->degisti.notify_all();
      return std::nullopt;
    }
    bool anahtar = anahtar_bekliyor_;
    anahtar_bekliyor_ = false;
    // At 6000 kbit/s and 60 fps: 6000 × 1000 / 8 / 60 = 12,500 bytes, and a key frame gets 37,500;
    // 64 is the floor. A fixed paket_boyu is never tripled.
    std::size_t boyut = ayar_.paket_boyu ? *ayar_.paket_boyu
                                         : std::max<std::size_t>(64, std::uint64_t{kbit_} * 1000 / 8 / ayar_.kare_hizi);
    if (anahtar && !ayar_.paket_boyu) boyut *= 3;
    // Pre-increment, so the first packet has sequence number 1.
    auto sira = ++kayit_->uretilen;
    KodluPaket p{sahte_paket(kodek_, sira, anahtar, boyut), ortak::SistemSaati::ortak().unix_us(), anahtar, false};
    kayit_->degisti.notify_all();
    return p;
  }

  void anahtar_kare_iste() override {
    // The flag is set under the record's lock, the same lock sonraki_kare holds when it reads the
    // flag.
    kayit_->degistir([&](SahteKayit& r) {
      ++r.anahtar_istekleri;
      anahtar_bekliyor_ = true;
    });
  }

  void bit_hizi_ayarla(std::uint32_t kbit_s) override {
    // The new rate is read by the next packet's size calculation, which takes the same lock.
    kayit_->degistir([&](SahteKayit& r) {
      kbit_ = kbit_s;
      r.bit_hizlari.push_back(kbit_s);
    });
  }

 private:
  SahteAyar ayar_;
  Kodek kodek_;
  std::uint32_t kbit_;
  std::shared_ptr<SahteKayit> kayit_;
  std::chrono::nanoseconds aralik_;
  Saat::time_point sonraki_;
  bool anahtar_bekliyor_ = true;  // the stream starts with a key frame
};

class SahteEnjektor final : public GirdiEnjektoru {
 public:
  SahteEnjektor(std::optional<GirdiYanitiDegeri> yanit, std::optional<std::string> istisna,
                std::shared_ptr<SahteKayit> kayit)
      : yanit_(yanit), istisna_(std::move(istisna)), kayit_(std::move(kayit)) {}

  std::optional<GirdiYanitiDegeri> uygula(const Girdi& girdi) override {
    // A configured exception is thrown before logging, so those inputs never appear in `girdiler`.
    if (istisna_) throw std::runtime_error(*istisna_);
    kayit_->degistir([&](SahteKayit& r) { r.girdiler.push_back(girdi); });
    return yanit_;
  }

 private:
  std::optional<GirdiYanitiDegeri> yanit_;
  std::optional<std::string> istisna_;
  std::shared_ptr<SahteKayit> kayit_;
};

}  // namespace

SahteFabrika::SahteFabrika(SahteAyar ayar) : ayar_(std::move(ayar)) {}

ortak::Sonuc<KaynakCifti> SahteFabrika::olustur(const EkranAyari& ekran, const CihazAyari& cihaz,
                                                std::uint32_t baslangic_kbit) {
  // Logged before the configured failure is checked, so failed builds are counted too.
  kayit_->degistir([&](SahteKayit& r) {
    ++r.olusturma;
    if (r.birakiliyor || r.resimdeki > 0) ++r.birakilirken_olusturma;
    r.ekran = ekran;
    r.cihaz = cihaz;
    r.baslangic_kbit = baslangic_kbit;
  });
  if (ayar_.fabrika_hatasi) return ortak::hata(*ayar_.fabrika_hatasi);
  // Both objects share the record, and each gets its own copy of the settings.
  return KaynakCifti{std::make_unique<SahteKareKaynagi>(ayar_, ekran.codec, baslangic_kbit, kayit_),
                     std::make_unique<SahteEnjektor>(ayar_.girdi_yaniti, ayar_.girdi_istisnasi, kayit_)};
}

}  // namespace ekran::test
