/*
 * Carries clipboard contents between the host and its tablets. PanoEsitleme guards the system
 * clipboard with one lock. Its uygula writes items that came from tablets and remembers that
 * write's sequence number, so that yokla does not report the write back as a new change.
 * PanoIzleyici runs a thread that calls yokla every PANO_YOKLAMA_ARALIGI and passes new items to
 * yayinla. PanoYazici runs a thread that applies queued incoming items one at a time. Each
 * destructor stops its thread and joins it.
 */
#include "app/host/pano.hpp"

#include <pthread.h>

#include <fmt/format.h>

#include "app/host/anahtar.hpp"
#include "ekran-win/png.hpp"

namespace app {

namespace {

// What the clipboard held, read quickly: turning an image into a PNG happens afterwards. None when
// there is nothing to send; an error, the line for the log, when an image is not sent.
ortak::Sonuc<std::optional<ekran::PanoOgesi>> ogeye_cevir(sistem::PanoIcerigi ham, std::size_t png_siniri) {
  auto gonderilmedi = [](std::string_view neden) { return ortak::hata("pano görseli tablete gönderilmedi", neden); };
  if (ham.metin) {
    // Empty or oversized text is simply not sent, with no log line. Text is checked before any
    // read error or image.
    if (ham.metin->empty() || ham.metin->size() > sistem::PANO_METIN_SINIRI) return std::nullopt;
    return ekran::pano::Metin{std::move(*ham.metin)};
  }
  if (ham.hata) return gonderilmedi(*ham.hata);
  if (!ham.gorsel) return std::nullopt;
  auto png = ekranwin::png_kodla(*ham.gorsel);
  if (!png) return gonderilmedi(png.error().mesaj);
  // The limit applies to the encoded PNG, not to the raw image.
  if (png->size() > png_siniri)
    return gonderilmedi(fmt::format("PNG'si {} bayt, tablete en çok {} bayt gider", png->size(), png_siniri));
  return ekran::pano::Gorsel{std::move(*png)};
}

}  // namespace

std::optional<ekran::PanoOgesi> pano_oku(const sistem::Pano& pano, std::size_t png_siniri) {
  // An error is turned into none here without a log line.
  return ogeye_cevir(pano.icerik_oku(), png_siniri).value_or(std::nullopt);
}

// True as soon as any connected key that parses has clipboard sharing on in its stored settings.
// Keys that do not parse are skipped.
bool pano_paylasiliyor_mu(std::span<const std::string> bagli_anahtarlar, const ekran::TaninanDeposu& depo) {
  for (auto& metin : bagli_anahtarlar) {
    auto acik = anahtar_coz(metin);
    if (acik && depo.ayar_al(*acik).pano) return true;
  }
  return false;
}

bool PanoEsitleme::uygula(const ekran::PanoOgesi& oge) {
  std::optional<sistem::RgbaGorsel> gorsel;
  if (auto* g = std::get_if<ekran::pano::Gorsel>(&oge)) {
    // Decoding happens before the lock is taken, so a slow decode does not hold up the watcher. An
    // undecodable PNG is refused.
    auto cozulen = ekranwin::png_coz(g->png);
    if (!cozulen) return false;
    gorsel = std::move(*cozulen);
  }
  std::lock_guard k(kilit_);
  bool yazildi = gorsel ? pano_.gorsel_yaz(*gorsel) : pano_.metin_yaz(std::get<ekran::pano::Metin>(oge).metin);
  if (!yazildi) return false;
  // Recording the sequence of this write lets the next yokla skip it instead of echoing it back.
  yazilan_sira_ = pano_.sira();
  return true;
}

std::optional<ekran::PanoOgesi> PanoEsitleme::yokla(std::uint32_t& son_gorulen,
                                                    const std::function<bool()>& pano_acik_mi,
                                                    std::size_t png_siniri) {
  sistem::PanoIcerigi ham;
  {
    std::lock_guard k(kilit_);
    auto simdiki = pano_.sira();
    if (simdiki == son_gorulen) return std::nullopt;
    // The host's own write, or a change made while sharing is off, is marked as seen, so it is not
    // sent later when sharing turns on.
    if (simdiki == yazilan_sira_ || !pano_acik_mi()) {
      son_gorulen = simdiki;
      return std::nullopt;
    }
    ham = pano_.icerik_oku();
    // A read not made in time says nothing of the clipboard: the change is read once more at the
    // next poll. Only once: a read that keeps failing (a large image) would hold up every poll.
    if (ham.yetismedi && yeniden_okunan_ != simdiki) {
      yeniden_okunan_ = simdiki;
      return std::nullopt;
    }
    son_gorulen = simdiki;
  }
  // Encoding to PNG happens after the lock is released.
  auto oge = ogeye_cevir(std::move(ham), png_siniri);
  if (oge) return std::move(*oge);
  if (gunluk_) gunluk_(oge.error().mesaj);
  return std::nullopt;
}

PanoIzleyici::PanoIzleyici(PanoEsitleme& esitleme, std::function<bool()> pano_acik_mi,
                           std::function<void(ekran::PanoOgesi)> yayinla, Bekleyici& bekleyici)
    : esitleme_(esitleme),
      pano_acik_mi_(std::move(pano_acik_mi)),
      yayinla_(std::move(yayinla)),
      bekleyici_(bekleyici),
      son_gorulen_(esitleme.sira()),
      is_([this] { dongu(); }) {
  pthread_setname_np(is_.native_handle(), "pano");
}

PanoIzleyici::~PanoIzleyici() {
  // Stopping the waiter makes bekle return false, which ends dongu before the join.
  bekleyici_.durdur();
  is_.join();
}

void PanoIzleyici::dongu() {
  while (bekleyici_.bekle(PANO_YOKLAMA_ARALIGI)) {
    if (auto oge = esitleme_.yokla(son_gorulen_, pano_acik_mi_)) yayinla_(std::move(*oge));
  }
}

PanoYazici::PanoYazici(PanoEsitleme& esitleme) : esitleme_(esitleme), is_([this] { dongu(); }) {
  pthread_setname_np(is_.native_handle(), "pano-yaz");
}

PanoYazici::~PanoYazici() {
  {
    std::lock_guard k(kilit_);
    bitti_ = true;
  }
  var_.notify_one();
  is_.join();
}

void PanoYazici::ekle(ekran::PanoOgesi oge) {
  {
    std::lock_guard k(kilit_);
    // When the queue is full, the oldest item is dropped to make room.
    if (kuyruk_.size() >= PANO_KUYRUK_SINIRI) kuyruk_.pop_front();
    kuyruk_.push_back(std::move(oge));
  }
  var_.notify_one();
}

void PanoYazici::dongu() {
  std::unique_lock k(kilit_);
  for (;;) {
    var_.wait(k, [&] { return bitti_ || !kuyruk_.empty(); });
    // An empty queue ends the loop only once bitti_ is set, so items still queued at shutdown are
    // applied first.
    if (kuyruk_.empty()) return;
    auto oge = std::move(kuyruk_.front());
    kuyruk_.pop_front();
    // The lock is released during the write so that ekle does not block on a slow clipboard.
    k.unlock();
    esitleme_.uygula(oge);  // a refused item is dropped silently
    k.lock();
  }
}

}  // namespace app
