#pragma once
// Mouse and keyboard into an X display through XTest; the pen is recorded (XTest has no pen).
#include <memory>
#include <string>

#include "ekran-win/girdi_aygiti.hpp"
#include "ortak/hata.hpp"

namespace ekranwin {

// `gorunum`: an X display name; empty means the DISPLAY environment variable.
ortak::Sonuc<std::unique_ptr<GirdiAygiti>> x11_girdi_aygiti(const std::string& gorunum);

}  // namespace ekranwin
