#pragma once
// A raw TCP connection to the bridge, for what no well-behaved client sends: headers that announce a
// body never sent, headers trickled a line or a byte at a time, a body pushed after a refusal, a
// stream never read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace masaustu::test {

struct HamCevap {
  int durum = 0;
  std::string basliklar;  // the header block, as it came
  std::string govde;
};

class HamBaglanti {
 public:
  // Connects to ip:port (an IPv4 or IPv6 literal). Throws std::runtime_error when it cannot.
  explicit HamBaglanti(std::uint16_t port, std::string_view ip = "127.0.0.1");
  ~HamBaglanti();
  HamBaglanti(const HamBaglanti&) = delete;
  HamBaglanti& operator=(const HamBaglanti&) = delete;

  // Writes all of it; false when the peer has closed or reset the connection, or took nothing for
  // `sure`.
  bool yaz(std::string_view veri, std::chrono::milliseconds sure = std::chrono::seconds(10));
  // One answer with a Content-Length; none when it is not whole within `sure` or the connection ends.
  std::optional<HamCevap> cevap(std::chrono::milliseconds sure = std::chrono::seconds(10));
  // Whether the peer closes (or resets) the connection within `sure`; what arrives before is dropped.
  bool kapanir_mi(std::chrono::milliseconds sure = std::chrono::seconds(10));
  // Whether the peer ends (or resets) the connection within `sure`, reading nothing of what it sent,
  // as a page that does not read.
  bool okumadan_kapanir_mi(std::chrono::milliseconds sure);
  // Whether the connection is still open now: nothing to read and no end.
  bool acik_mi();
  // Ends its writing side (the peer reads the end), as a client that has sent all it will.
  void yazmayi_bitir();
  // Writes chunks of a chunked body until a write fails or `en_cok` bytes went; the bytes that went.
  std::size_t parcalari_it(std::size_t en_cok);

 private:
  int fd_ = -1;
  std::string tampon_;
};

}  // namespace masaustu::test
