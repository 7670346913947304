// The executable's entry. The install modes, the hand-off to a running copy and the elevated
// relaunch come before the application run once they exist; today the run is all.
#include "app/kabuk/olagan.hpp"

int main(int argc, char** argv) { return app::calistir(app::olagan_ayar(argc, argv)); }
