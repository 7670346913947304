#pragma once
// Replacing the running process with a new run of the same program and arguments.
#include "ortak/hata.hpp"

namespace masaustu {

// Marks every descriptor above standard error close-on-exec, then execv of the running executable
// with the arguments it was started with. Returns only on failure, with the system's text.
ortak::Sonuc<> sureci_yenile();

}  // namespace masaustu
