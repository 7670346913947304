#pragma once
// A display we draw ourselves, for machines without an X display: each output shows a still
// background with a bar that moves every refresh and a pointer that circles, so the encoder and the
// congestion logic see real change.
#include <cstdint>
#include <functional>
#include <memory>

#include "ekran-win/cogaltma.hpp"
#include "ortak/saat.hpp"

namespace ekranwin {

using EkranListesi = std::function<ortak::Sonuc<std::vector<EkranBilgisi>>()>;

// `ekranlar`: the outputs of the simulated desktop. Frames come `hz` times a second on `saat`.
std::unique_ptr<YakalamaSistemi> sim_yakalama_sistemi(EkranListesi ekranlar, std::uint32_t hz = 60,
                                                      const ortak::Saat& saat = ortak::SistemSaati::ortak());

// One 1920×1080 main screen.
EkranListesi tek_sim_ekrani();

}  // namespace ekranwin
