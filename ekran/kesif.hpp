#pragma once
// LAN discovery: a peer sends "OMBD?" to UDP 7181 and the PC answers with its QUIC port, shown name and
// operating system.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio/any_io_executor.hpp>
#include <asio/ip/address.hpp>

namespace ekran {

inline constexpr std::uint16_t KESIF_PORTU = 7181;

// The name with every ";" removed, cut to 64 code points, so the answer splits into exactly three fields.
std::string kesif_adi(std::string_view ad);

// "OMBD!{port};{kesif_adi(ad)};windows".
std::string kesif_yaniti(std::uint16_t port, std::string_view ad);

struct KesifAyari {
  asio::ip::address adres = asio::ip::address_v4::any();
  std::uint16_t port = KESIF_PORTU;  // 0 picks a free port (tests)
  std::uint16_t quic_portu = 7180;   // the session listener's port, told in the answer
  // Receives each diagnostic line, without line end; empty: standard error.
  std::function<void(std::string_view)> gunluk;
};

// The running responder. It owns its socket; the host keeps it while `ag_gorunur` is on and destroys it
// (or calls durdur) to switch discovery off or to restart it under a new name. Stopping closes the socket
// before it returns, so the port is free at once. Callable from any thread, including the one running the
// executor. Must be destroyed before the executor's io_context.
class KesifGorevi {
 public:
  struct Durum;
  KesifGorevi(const KesifGorevi&) = delete;
  KesifGorevi& operator=(const KesifGorevi&) = delete;
  ~KesifGorevi();

  void durdur();
  // False once stopped, and when the bind failed.
  bool calisiyor() const;
  // The bound UDP port; 0 when the bind failed.
  std::uint16_t port() const;

 private:
  friend std::unique_ptr<KesifGorevi> kesif_gorevi(asio::any_io_executor, std::string_view, KesifAyari);
  explicit KesifGorevi(std::shared_ptr<Durum> durum);
  std::shared_ptr<Durum> durum_;
};

// Binds now and answers probes on `yurutucu` until stopped. A failed bind is reported as one line
// "keşif yanıtlanamıyor: {}" and gives a responder that does not run; it is not retried. A failed
// receive or send is reported the same way, once for that datagram, and the responder goes on with the
// next one. Datagrams other than exactly "OMBD?", longer ones included, get no answer.
std::unique_ptr<KesifGorevi> kesif_gorevi(asio::any_io_executor yurutucu, std::string_view ad,
                                          KesifAyari ayar = {});

}  // namespace ekran
