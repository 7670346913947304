#pragma once
// Byte streams for cable tests that show what a socket cannot: a reader that hands out exactly the
// pieces it was given (with interruptions between them), and a writer that records every call,
// can be held inside a call, and can fail.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include "ekran/kablo/bayt_akisi.hpp"

namespace ekran::kablo::test {

// One answer of the scripted reader: bytes (handed out over as many reads as the caller's room
// needs), or an error.
using Parca = std::variant<std::vector<std::uint8_t>, std::error_code>;

// Shared by the reader and the test.
struct OkumaSenaryosu {
  std::mutex kilit;
  std::condition_variable degisti;
  std::deque<Parca> parcalar;
  bool son = true;              // when the pieces run out: the end of the stream (else: wait for more)
  bool durduruldu = false;
  std::size_t okuma_sayisi = 0;  // read calls so far

  void ekle(Parca p);
  // Waits (at most 10 s) until `n` reads were made; whether they were.
  bool okumalari_bekle(std::size_t n);
  std::size_t okumalar();
};

std::unique_ptr<BaytOkuyucu> senaryo_okuyucu(std::shared_ptr<OkumaSenaryosu> s);

// Shared by the writer and the test.
struct YazmaKaydi {
  std::mutex kilit;
  std::condition_variable degisti;
  std::vector<std::vector<std::uint8_t>> yazimlar;  // the bytes of every write call
  std::size_t bosaltmalar = 0;                      // flush calls
  std::optional<std::size_t> en_cok;                // takes at most this many bytes per call
  std::optional<std::size_t> hata_yazimi;           // this write call (0-based) fails, and every one after
  bool tut = false;                                 // calls wait inside while this is set
  bool iceride = false;                             // a call is waiting inside

  // Every byte written, in order.
  std::vector<std::uint8_t> hepsi();
  void birak();                      // lets held calls go
  bool iceride_bekle();              // waits (at most 10 s) until a call is held
};

std::unique_ptr<BaytYazici> kayitli_yazici(std::shared_ptr<YazmaKaydi> k);

// A frame's bytes.
std::vector<std::uint8_t> cerceve(std::span<const std::uint8_t> yuk);

}  // namespace ekran::kablo::test
