#pragma once
// Threads for the software media path (conversion slices, encoder slices): a few, never more than
// half the machine, which also captures, sends and runs the rest of the session.
#include <algorithm>
#include <thread>

namespace ekranwin {

inline unsigned medya_is_parcacigi() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u); }

}  // namespace ekranwin
