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

}  // namespace ortak
