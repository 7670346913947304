#pragma once
// Capture from an X display: the screen image through shared memory, changes through DAMAGE, the
// pointer shape through XFixes. One output per X screen.
#include <memory>
#include <string>

#include "ekran-win/cogaltma.hpp"

namespace ekranwin {

// `gorunum`: an X display name such as ":5"; empty means the DISPLAY environment variable.
std::unique_ptr<YakalamaSistemi> x11_yakalama_sistemi(std::string gorunum);

}  // namespace ekranwin
