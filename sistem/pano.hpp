#pragma once
// The system clipboard as the host sees it: a change counter, text, and an RGBA image.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sistem {

// The longest clipboard text that is shared, here so that a platform clipboard reading another
// program's text can stop one byte past it.
inline constexpr std::size_t PANO_METIN_SINIRI = 524288;  // bytes of UTF-8, at least 1

// Width × height pixels, four bytes each (R, G, B, A), rows top to bottom.
struct RgbaGorsel {
  std::uint32_t genislik = 0, yukseklik = 0;
  std::vector<std::uint8_t> piksel;
  bool operator==(const RgbaGorsel&) const = default;
};

// What one read of the clipboard found: its text, else its image (looked at only when there is no
// text). `yetismedi`: the read could not be made in time (it waited behind another), so the nothing
// it brings says nothing of the clipboard. `hata`: an image was offered but not read, and why (in
// Turkish, for the log).
struct PanoIcerigi {
  std::optional<std::string> metin;
  std::optional<RgbaGorsel> gorsel;
  bool yetismedi = false;
  std::optional<std::string> hata;
};

class Pano {
 public:
  virtual ~Pano() = default;
  // Changes on every write to the clipboard, by anyone.
  virtual std::uint32_t sira() const = 0;
  // None when the clipboard holds no text.
  virtual std::optional<std::string> metin_oku() const = 0;
  // None when the clipboard holds no image.
  virtual std::optional<RgbaGorsel> gorsel_oku() const = 0;
  // The text, else the image; here `metin_oku`, then `gorsel_oku` when there is no text. A
  // clipboard whose reads can fail to be made in time says so.
  virtual PanoIcerigi icerik_oku() const;
  // Replace the whole content; false when the clipboard cannot be written.
  virtual bool metin_yaz(std::string_view metin) = 0;
  virtual bool gorsel_yaz(const RgbaGorsel& gorsel) = 0;
  // The host is done with it: a read or write in progress ends now, with nothing, and later ones do
  // nothing, so that a stop never waits for another program's slow item. Nothing to let go here.
  virtual void birak() {}
};

// A clipboard held in memory. Other programs' copies are simulated with `kopyala`, which may put
// text and an image on it at once, as a real clipboard can hold several formats.
class BellekPanosu final : public Pano {
 public:
  std::uint32_t sira() const override;
  std::optional<std::string> metin_oku() const override;
  std::optional<RgbaGorsel> gorsel_oku() const override;
  bool metin_yaz(std::string_view metin) override;
  bool gorsel_yaz(const RgbaGorsel& gorsel) override;

  void kopyala(std::optional<std::string> metin, std::optional<RgbaGorsel> gorsel);

 private:
  mutable std::mutex kilit_;
  std::uint32_t sira_ = 1;
  std::optional<std::string> metin_;
  std::optional<RgbaGorsel> gorsel_;
};

}  // namespace sistem
