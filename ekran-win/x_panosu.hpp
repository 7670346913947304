#pragma once
// The X display's CLIPBOARD selection as the host's clipboard. One thread of its own holds its own
// connection and a small unmapped window: it answers other programs while the host owns the
// selection, fetches other programs' items for reads, and counts every change of owner. Nothing
// else touches that connection.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "sistem/pano.hpp"

namespace ekranwin {

// The most bytes of PNG taken from another program, before decoding.
inline constexpr std::size_t X_PANO_PNG_SINIRI = 64u << 20;

struct XPanoAyari {
  std::string gorunum;  // an X display name; empty: DISPLAY
  // The longest a read of another program's item may take in all, its request for the offered
  // formats included, however steadily its owner sends; past it there is no item.
  std::chrono::milliseconds okuma_suresi{10000};
  // The longest a read waits for the owner's next answer or part, and a write for the server's time:
  // an owner that stops sending is given up on this long after its last part.
  std::chrono::milliseconds cevap_suresi{1000};
  // How long an answer sent in parts (INCR) waits for its requestor to take a part before it is
  // dropped.
  std::chrono::milliseconds parca_suresi{5000};
  // A longer text (UTF-8 after conversion) is read only as far as one byte past this.
  std::size_t metin_siniri = sistem::PANO_METIN_SINIRI;
  // A larger PNG is refused, unread when its size is announced, else once it has come this far.
  std::size_t png_siniri = X_PANO_PNG_SINIRI;
  // Answers larger than this go in parts of this size; 0: what the server takes in one request.
  std::size_t parca = 0;
  // After the connection is lost, the longest wait between two tries to connect again.
  std::chrono::milliseconds yeniden_baglanma{4000};
  // Where the line telling of a lost connection goes; empty: standard error.
  std::function<void(std::string_view)> gunluk;
};

namespace xpano {
struct Ortak;
struct Okunan;
}  // namespace xpano

// Reads: while the host owns the selection, its own item; else the owner's offered formats first,
// then its text (UTF8_STRING, else text/plain;charset=utf-8, else STRING as Latin-1), and its
// image (image/png) only when no text can be read. An owner that does not answer, or answers
// badly, gives no item. A text longer than `metin_siniri` comes back cut to one byte more, so it
// is still too long to send. A read goes on while the owner keeps sending, up to `okuma_suresi`
// and `png_siniri`; another program taking the selection meanwhile ends it with no item, and the
// new one is read at the next read. An image given up on at a bound says why (`PanoIcerigi::hata`).
//
// `sira` counts every change of the selection's owner that the server reports, also a program
// taking it again from the same window. A write returns once the host owns the selection, with
// the counter already raised for it; the server's later report of that same ownership does not
// raise it again. The host keeps its item, and answers for it, until another program takes the
// selection.
//
// When the display cannot be reached, or the connection breaks, reads give nothing and writes
// fail. A lost connection is told once, on `gunluk`; the thread connects again as soon as the
// display answers (it tries again and again, at most `yeniden_baglanma` apart, and at each read or
// write), and the counter is raised once then: the new server's clipboard is another one. The
// host's item is not offered again on it.
class XPanosu final : public sistem::Pano {
 public:
  // Connects (ekranwin::x_baglan) and starts the thread "pano-x", which connects again later
  // when this fails.
  explicit XPanosu(XPanoAyari ayar = {});
  // Ends and joins the thread; the selection goes with the connection.
  ~XPanosu() override;
  XPanosu(const XPanosu&) = delete;
  XPanosu& operator=(const XPanosu&) = delete;

  std::uint32_t sira() const override;
  std::optional<std::string> metin_oku() const override;
  std::optional<sistem::RgbaGorsel> gorsel_oku() const override;
  // One read for both; `yetismedi` when the thread did not answer within the read's time and 2 s
  // more. The thread ends each read on time, so that happens only when the read waited behind
  // others, or the server itself was that slow to answer one request. An image that could not be
  // read or decoded comes with the reason (`hata`).
  sistem::PanoIcerigi icerik_oku() const override;
  bool metin_yaz(std::string_view metin) override;
  bool gorsel_yaz(const sistem::RgbaGorsel& gorsel) override;
  // Ends the thread (as the destructor does, without joining it): a read or write in progress
  // ends with nothing and later ones at once; the selection goes with the connection.
  void birak() override;

  // Whether the thread has a connection now.
  bool bagli() const;

 private:
  // The item for the present change number: fetched once, kept for the text and handed out once
  // for the image. Called with `okuma_kilidi_` held. None when the thread did not answer in time.
  std::shared_ptr<const xpano::Okunan> oku() const;
  // The present item, handed out and no longer kept (its PNG may be large); none when the thread
  // did not answer in time.
  std::shared_ptr<const xpano::Okunan> tutmadan_oku() const;
  // How long a write waits for the thread.
  std::chrono::milliseconds yazma_bekleme() const;

  XPanoAyari ayar_;
  std::shared_ptr<xpano::Ortak> ortak_;
  mutable std::mutex okuma_kilidi_;
  mutable std::shared_ptr<const xpano::Okunan> son_okunan_;
  std::thread is_;
};

}  // namespace ekranwin
