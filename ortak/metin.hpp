#pragma once
// Plain byte-string edits.
#include <string>
#include <string_view>

namespace ortak {

// Every occurrence of `ne` replaced by `ile`, left to right; replaced text is not searched again.
// An empty `ne` occurs nowhere, so the text comes back unchanged.
std::string hepsini_degistir(std::string metin, std::string_view ne, std::string_view ile);

}  // namespace ortak
