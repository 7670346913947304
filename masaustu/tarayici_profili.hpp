#pragma once
// A Chromium profile of the program's own, as the browser leaves it: which process runs on it
// (its SingletonLock link names the host and the process), ending that process, and what a
// browser that was ended leaves behind (its singleton folder in the temporary folder).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace masaustu {

// The browser process running on `profil`: its lock names this host and a live process of this
// program's user (real and effective) whose command line gives this profile. None otherwise (no
// browser, a stale lock, another machine's, a number now another user's process's).
std::optional<pid_t> profil_tarayicisi(const std::filesystem::path& profil);

// Ends the browser on `profil` unless none runs: SIGTERM to its main process, so that it closes
// its windows and cleans up, up to `pay` for it to end, then SIGKILL to it (and to its process
// group when it leads one) and up to `pay` again. Whether it is gone. Only a process that is the
// profile's browser as above is ever signalled.
bool profil_tarayicisini_bitir(const std::filesystem::path& profil, std::chrono::milliseconds pay);

// The folder in the temporary folder where the browser on `profil` keeps its singleton socket, as
// its SingletonSocket link names it; none when the link names no folder of that name there.
std::optional<std::filesystem::path> tekil_klasoru(const std::filesystem::path& profil);
// That folder while the profile's lock names the browser `pid` (running, or gone without cleaning
// up): the folder that browser made. None otherwise.
std::optional<std::filesystem::path> tarayicinin_tekil_klasoru(const std::filesystem::path& profil, pid_t pid);
// Removes that folder (only this user's) unless a browser running on `profil` still keeps its
// socket there: a browser killed, or cut short in its own clean-up, leaves it behind.
void tekil_klasorunu_sil(const std::filesystem::path& profil, const std::filesystem::path& klasor);

// What a browser that was killed leaves on `profil`: its Singleton links and the folder in the
// temporary folder that its SingletonSocket link names (only when that folder is this user's and
// has the browser's name). Removed only while the lock names `sahibi` (the browser this caller
// ended), or, without one, while it names no live browser: never what another browser on the
// profile has made since.
void tekil_kalintilari_sil(const std::filesystem::path& profil, std::optional<pid_t> sahibi = std::nullopt);

}  // namespace masaustu
