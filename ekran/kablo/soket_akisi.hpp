#pragma once
// A connected stream socket (the TCP pipe to a port on an iPad, a local socket pair in tests) as a
// cable's byte stream.
#include "ekran/kablo/bayt_akisi.hpp"
#include "ortak/tanimlayici.hpp"

#include <memory>

namespace ekran::kablo {

struct BaytAkisi {
  std::unique_ptr<BaytOkuyucu> okuyucu;
  std::unique_ptr<BaytYazici> yazici;
};

// Takes the socket; the reader and the writer share it, and it is closed once both are gone.
// Stopping the reader shuts the socket's reading direction down: the blocked read returns the end
// of the stream while the writer can still send what is queued.
BaytAkisi soket_akisi(ortak::Tanimlayici soket);

}  // namespace ekran::kablo
