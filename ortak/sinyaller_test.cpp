#include "ortak/sinyaller.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

// Every test program starts through ortak/test/test_girisi.cpp, set up as the program is: a write
// to a peer that has gone fails instead of ending the test program without a word.
TEST(TestGirisi, YazilanUcGidinceYazmaHataVerir) {
  struct sigaction s {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &s), 0);
  EXPECT_EQ(s.sa_handler, SIG_IGN);
  int boru[2];
  ASSERT_EQ(::pipe(boru), 0);
  ::close(boru[0]);
  char c = 'x';
  EXPECT_EQ(::write(boru[1], &c, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(boru[1]);
}
