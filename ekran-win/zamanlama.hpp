#pragma once
// Clock and sleep for the bounded waits of the media path, injectable so that tests never wait.
#include <chrono>
#include <functional>

#include "ortak/saat.hpp"

namespace ekranwin {

struct Zamanlama {
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();
  std::function<void(std::chrono::nanoseconds)> uyu;  // empty: the thread sleeps

  void bekle(std::chrono::nanoseconds sure) const;
};

}  // namespace ekranwin
