#pragma once
// The main-thread loop: work posted from any thread runs, in posting order, on the one thread that
// runs the loop. Work posted from that thread itself runs at once, inline.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace masaustu {

class AnaDongu {
 public:
  // The constructing thread counts as the main thread until `calistir` is called elsewhere.
  AnaDongu();

  // Runs posted work on the calling thread until `bitir`; returns the code given there. Work still
  // queued when the loop ends is dropped. Called once.
  int calistir();

  // Runs `is` on the main thread: at once when called there, else queued. False once the loop has
  // ended (the work is dropped).
  bool gonder(std::function<void()> is);

  // Ends the loop with `kod` after the work that is running now. Any thread; the first code wins.
  void bitir(int kod);

  // The calling thread becomes the main thread (before the loop runs).
  void sahiplen();

  bool ana_iplikte_mi() const;
  bool bitti_mi() const;

  // Tests: runs what is queued now on the calling thread, which becomes the main thread. Returns how
  // many were run.
  std::size_t bekleyenleri_calistir();

 private:
  mutable std::mutex kilit_;
  std::condition_variable uyandir_;
  std::deque<std::function<void()>> kuyruk_;
  std::thread::id ana_;
  std::optional<int> kod_;
};

}  // namespace masaustu
