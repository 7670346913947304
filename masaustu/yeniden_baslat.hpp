#pragma once
// Replacing the running process with a new run of the same program and arguments.
#include <filesystem>

#include "ortak/hata.hpp"

namespace masaustu {

// Marks every descriptor above standard error close-on-exec, then execv of `program` with the
// arguments the process was started with. The default is the running executable's own file; after
// an update has replaced that file, its path names the new one (the running process still maps the
// old). Returns only on failure, with the system's text.
ortak::Sonuc<> sureci_yenile(const std::filesystem::path& program = "/proc/self/exe");

}  // namespace masaustu
