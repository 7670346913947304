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
// The same for the entry `ad` of the folder open as `klasor_fd`. The temporary file is created
// exclusively and never through a link, and the rename replaces a link in the entry's place
// instead of writing where it points.
Sonuc<> klasorde_atomik_yaz(int klasor_fd, const std::string& ad, std::string_view icerik,
                            std::optional<std::filesystem::perms> mod = std::nullopt);

// The entry `ad` of the folder open as `klasor_fd`, read whole when it is a regular file; none when
// there is no such entry. A link is not followed and a FIFO neither waited for nor read: anything but
// a regular file is the error "sıradan bir dosya değil"; otherwise the error carries the system's
// text.
Sonuc<std::optional<std::string>> klasorde_oku(int klasor_fd, const std::string& ad);

// The system's temporary folder, or /tmp when it cannot be told.
std::filesystem::path gecici_klasor();

// Creates the folder and its missing parents; `mod` applies to the folders it creates.
Sonuc<> klasor_olustur(const std::filesystem::path& yol,
                       std::optional<std::filesystem::perms> mod = std::nullopt);

// Removes a file, or a folder with everything in it, without following symbolic links: a link is
// removed itself, never what it points to, also when it is swapped in during the walk. A missing path
// is not an error; otherwise the error carries the system's text.
Sonuc<> agaci_sil(const std::filesystem::path& yol);
// The same for the entry `ad` of the folder open as `klasor_fd`.
Sonuc<> klasorde_agaci_sil(int klasor_fd, const std::string& ad);

}  // namespace ortak
