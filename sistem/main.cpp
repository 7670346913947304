// Entry of the stand-in tools; the build makes one executable per tool, naming it in SISTEM_ARACI.
#include "sistem/araclar.hpp"

int main(int argc, char** argv) { return sistem::arac_calistir(SISTEM_ARACI, argc, argv); }
