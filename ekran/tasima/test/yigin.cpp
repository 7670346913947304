#include "ekran/tasima/test/yigin.hpp"

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own count; g++ ships their runtime but not this header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define YIGIN_SANITIZER 1
#endif

namespace ekran::tasima::test {

std::size_t yigin_bayt() {
#ifdef YIGIN_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  auto m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

}  // namespace ekran::tasima::test
