#pragma once
// The stand-in command-line tools of the simulated machine, `schtasks` and `pnputil`: each answers
// the argument forms the program uses, prints what the Windows tool would print (in English) and
// returns its exit code (0 for success).
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "sistem/simule_makine.hpp"

namespace sistem {

// "/Create /TN name /XML file [/F]", "/Query /TN name [/XML [ONE]]", "/Run /TN name",
// "/Change /TN name /ENABLE|/DISABLE", "/Delete /TN name /F". Switches ignore ASCII case. "/Run"
// starts the task's command detached and does not wait for it, as the scheduler does.
int schtasks_araci(SimuleMakine& makine, std::span<const std::string> argumanlar, std::ostream& cikti,
                   std::ostream& hata);

// "/enum-drivers" and "/delete-driver oemN.inf [/uninstall] [/force]".
int pnputil_araci(SimuleMakine& makine, std::span<const std::string> argumanlar, std::ostream& cikti,
                  std::ostream& hata);

// Entry of the tool executables: runs the tool named `arac` on the machine whose folder the variable
// SimuleMakine::ORTAM_DEGISKENI names.
int arac_calistir(std::string_view arac, int argc, char** argv);

}  // namespace sistem
