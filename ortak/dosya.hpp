#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ortak/hata.hpp"

namespace ortak {

// The whole file; the error carries the system's text.
Sonuc<std::string> dosya_oku(const std::filesystem::path& yol);

// Replaces the file atomically: a temporary file beside it is written, flushed and renamed over it,
// so a reader sees the old or the new content, never a torn one. `mod` sets the permission bits of
// the new file (0600 for secrets). The error carries the system's text.
Sonuc<> atomik_yaz(const std::filesystem::path& yol, std::string_view icerik,
                   std::optional<std::filesystem::perms> mod = std::nullopt);

// The system's temporary folder, or /tmp when it cannot be told.
std::filesystem::path gecici_klasor();

// Creates the folder and its missing parents; `mod` applies to the folders it creates.
Sonuc<> klasor_olustur(const std::filesystem::path& yol,
                       std::optional<std::filesystem::perms> mod = std::nullopt);

// Removes a file, or a folder with everything in it, without following symbolic links: a link is
// removed itself, never what it points to, also when it is swapped in during the walk. A missing path
// is not an error; otherwise the error carries the system's text.
Sonuc<> agaci_sil(const std::filesystem::path& yol);

// Copies a refused file aside once (name + ".bozuk") so the next write does not lose it silently.
// Does nothing when the copy already exists.
void bozugu_kenara_al(const std::filesystem::path& yol);

// The one file a store keeps whole: read once, replaced whole on every write. A file that exists but
// whose text was refused is copied aside (bozugu_kenara_al) before the first write replaces it, so
// its content is not lost silently. No lock of its own: its store serialises the calls.
class DepoDosyasi {
 public:
  explicit DepoDosyasi(std::filesystem::path yol) : yol_(std::move(yol)) {}

  // The file's text read by `coz` (string_view -> Sonuc<T>). None for a missing or unreadable file,
  // and none for a text `coz` refuses, which is then remembered as refused.
  template <class Coz>
  auto oku(Coz&& coz) -> std::optional<typename decltype(coz(std::string_view{}))::value_type> {
    auto metin = dosya_oku(yol_);
    if (!metin) return std::nullopt;
    auto deger = coz(std::string_view{*metin});
    if (!deger) {
      bozuk_ = true;
      return std::nullopt;
    }
    return std::move(*deger);
  }

  // Creates the folder and its missing parents owner-only, copies a refused file aside once, then
  // replaces the file atomically (see atomik_yaz). The error carries the system's text. An empty
  // path is a store without a file: nothing is read, and every write fails.
  Sonuc<> yaz(std::string_view icerik);

  const std::filesystem::path& yol() const { return yol_; }

 private:
  std::filesystem::path yol_;
  bool bozuk_ = false;  // read but refused, not yet copied aside
};

}  // namespace ortak
