#pragma once
// The process's live heap, for tests and benchmarks that show what peers can make the host hold.
#include <cstddef>

namespace ekran::tasima::test {

// Bytes allocated and not yet freed, as the allocator in use counts them (glibc's, or a
// sanitizer's). Freed memory that the allocator keeps for reuse is not counted.
std::size_t yigin_bayt();

}  // namespace ekran::tasima::test
