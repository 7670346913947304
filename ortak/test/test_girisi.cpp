// The entry of every test program that has no entry of its own: the process is set up as the
// program's main sets it up, so a test of the program's code meets what the program would (an X
// server that goes away while libxcb writes must not end a test by SIGPIPE).
#include <gmock/gmock.h>

#include "ortak/sinyaller.hpp"

int main(int argc, char** argv) {
  ortak::surec_sinyallerini_hazirla();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
