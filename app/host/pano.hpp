#pragma once
// Clipboard sharing: the watcher that sends local changes out, the writer that puts received items
// on the clipboard, and the rule that keeps the two from feeding each other.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "app/host/bekleyici.hpp"
#include "ekran/mesaj.hpp"
#include "ekran/taninan_deposu.hpp"
#include "sistem/pano.hpp"

namespace app {

inline constexpr std::size_t PANO_PNG_SINIRI = 921600;  // bytes of the PNG, inclusive
inline constexpr std::chrono::milliseconds PANO_YOKLAMA_ARALIGI{500};
// Received items waiting to be written; a peer that sends faster than the clipboard takes them
// loses the oldest, as each new item would replace it on the clipboard anyway.
inline constexpr std::size_t PANO_KUYRUK_SINIRI = 8;

// The clipboard's content as an item to send, or none: text of 1 to sistem::PANO_METIN_SINIRI bytes
// (other text hides any image), else the image as a PNG of at most `png_siniri` bytes.
std::optional<ekran::PanoOgesi> pano_oku(const sistem::Pano& pano, std::size_t png_siniri = PANO_PNG_SINIRI);

// Whether any of the connected devices (their key texts, in row order) shares the clipboard under
// the settings in force for it now; a key text that does not decode to 32 bytes is skipped. Called
// with the rows' lock and, inside it, the store's lock held.
bool pano_paylasiliyor_mu(std::span<const std::string> bagli_anahtarlar, const ekran::TaninanDeposu& depo);

// The clipboard shared by the watcher and the writer. A write and the remembering of the change
// number it caused are one step under `kilit_`, and the watcher decides and reads under the same
// lock, so it never sees the host's own write as a local change. (So an item from the tablet waits
// for a read in progress: at most the clipboard's own bound on a read.)
class PanoEsitleme {
 public:
  // `gunluk` gets one line for each image the watcher does not send, and why; none: not told.
  explicit PanoEsitleme(sistem::Pano& pano, std::function<void(std::string_view)> gunluk = {})
      : pano_(pano), gunluk_(std::move(gunluk)) {}

  // Puts a received item on the clipboard; false (and nothing remembered) when the item is
  // refused or the clipboard cannot be written.
  bool uygula(const ekran::PanoOgesi& oge);

  // One round of the watcher: the item to broadcast, or none. `son_gorulen` is the watcher's last
  // seen change number; a change counts as seen even when nothing is sent for it, except the first
  // time its read is not made in time (it waited behind another read): then it is read again at
  // the next round. An image that is not sent is told on the log, with the reason.
  std::optional<ekran::PanoOgesi> yokla(std::uint32_t& son_gorulen, const std::function<bool()>& pano_acik_mi,
                                        std::size_t png_siniri = PANO_PNG_SINIRI);

  std::uint32_t sira() const { return pano_.sira(); }

 private:
  sistem::Pano& pano_;
  std::function<void(std::string_view)> gunluk_;
  std::mutex kilit_;
  std::optional<std::uint32_t> yazilan_sira_;    // the change number of the host's last write
  std::optional<std::uint32_t> yeniden_okunan_;  // the change whose read is being made a second time
};

// Thread "pano": every 500 ms sends a local clipboard change to the sessions through `yayinla`
// while `pano_acik_mi` says some connected device shares the clipboard. Stopped and joined by its
// destructor (the owner, the host, ends it at exit).
class PanoIzleyici {
 public:
  PanoIzleyici(PanoEsitleme& esitleme, std::function<bool()> pano_acik_mi,
               std::function<void(ekran::PanoOgesi)> yayinla, Bekleyici& bekleyici);
  ~PanoIzleyici();
  PanoIzleyici(const PanoIzleyici&) = delete;
  PanoIzleyici& operator=(const PanoIzleyici&) = delete;

 private:
  void dongu();

  PanoEsitleme& esitleme_;
  std::function<bool()> pano_acik_mi_;
  std::function<void(ekran::PanoOgesi)> yayinla_;
  Bekleyici& bekleyici_;
  std::uint32_t son_gorulen_;
  std::thread is_;
};

// The one writer of received items: applies them in arrival order on its own thread, holding at
// most PANO_KUYRUK_SINIRI waiting (the oldest goes). Its destructor applies what is already queued,
// then joins the thread.
class PanoYazici {
 public:
  explicit PanoYazici(PanoEsitleme& esitleme);
  ~PanoYazici();
  PanoYazici(const PanoYazici&) = delete;
  PanoYazici& operator=(const PanoYazici&) = delete;

  void ekle(ekran::PanoOgesi oge);

 private:
  void dongu();

  PanoEsitleme& esitleme_;
  std::mutex kilit_;
  std::condition_variable var_;
  std::deque<ekran::PanoOgesi> kuyruk_;
  bool bitti_ = false;
  std::thread is_;
};

}  // namespace app
