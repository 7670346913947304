#include "ortak/sinyaller.hpp"

#include <signal.h>

namespace ortak {

// SIGPIPE is ignored, so a write to a closed pipe returns an error instead of ending the process.
void surec_sinyallerini_hazirla() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace ortak
