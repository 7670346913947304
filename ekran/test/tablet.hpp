#pragma once
// The tablet's side of a session for tests, over any connection: the handshake step by step or in
// one go, video streams read and acknowledged, control messages, and files both ways.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ekran/kimlik.hpp"
#include "ekran/mesaj.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/hata.hpp"

namespace ekran::test {

TabletBilgisi ornek_tablet_bilgisi();

struct AlinanKare {
  KareBasligi baslik;
  std::vector<std::uint8_t> veri;
};

struct AlinanDosya {
  DosyaBasligi baslik;
  std::vector<std::uint8_t> icerik;
};

// One video stream of the connection: the header and the access unit.
tasima::awaitable<ortak::Sonuc<AlinanKare>> kare_al(tasima::Baglanti& baglanti);

class TestTableti {
 public:
  TestTableti(tasima::BaglantiPtr baglanti, Kimlik kimlik, std::string ad = "Test Tableti");

  tasima::BaglantiPtr baglanti() const { return baglanti_; }
  const Kimlik& kimlik() const { return kimlik_; }

  // Opens the control stream.
  tasima::awaitable<ortak::Sonuc<>> kontrol_ac();
  tasima::awaitable<ortak::Sonuc<>> gonder(const Mesaj& m);
  // Sends Ayril.
  tasima::awaitable<ortak::Sonuc<>> ayril();
  // Ends the control stream's send side (no Ayril).
  tasima::awaitable<ortak::Sonuc<>> kontrol_bitir();
  // Bytes as they are, on the control stream.
  tasima::awaitable<ortak::Sonuc<>> ham_gonder(std::vector<std::uint8_t> baytlar);
  tasima::awaitable<ortak::Sonuc<Mesaj>> oku();
  // The next message, which must be of kind M.
  template <class M>
  tasima::awaitable<ortak::Sonuc<M>> oku_tur();
  // The next message of kind M, skipping the others the host sends on its own (BitHizi and the like).
  template <class M>
  tasima::awaitable<ortak::Sonuc<M>> oku_atlayarak();

  // The handshake up to what the host answers after the screen info: opens the control stream,
  // sends Merhaba, reads the host's Merhaba and Imza (checking the signature), sends its Imza over
  // this connection's binding and the screen info. Returns the host's hello.
  tasima::awaitable<ortak::Sonuc<mesaj::Merhaba>> tanis(TabletBilgisi bilgi = ornek_tablet_bilgisi());

  tasima::awaitable<ortak::Sonuc<AlinanKare>> kare_al() { return test::kare_al(*baglanti_); }
  // Sends a file on a stream of its own; true when the host answered 0x01.
  tasima::awaitable<ortak::Sonuc<bool>> dosya_gonder(std::string ad, std::vector<std::uint8_t> icerik,
                                                     std::optional<std::uint64_t> bildirilen_boyut = std::nullopt);
  // Accepts the host's next file stream, reads it and answers 0x01 (or, `yanitla` false, finishes
  // its side without answering).
  tasima::awaitable<ortak::Sonuc<AlinanDosya>> dosya_al(bool yanitla = true);

 private:
  tasima::BaglantiPtr baglanti_;
  Kimlik kimlik_;
  std::string ad_;
  std::unique_ptr<tasima::GonderAkisi> gonder_;
  std::unique_ptr<tasima::AlAkisi> al_;
};

template <class M>
tasima::awaitable<ortak::Sonuc<M>> TestTableti::oku_tur() {
  auto m = co_await oku();
  if (!m) co_return std::unexpected(m.error());
  if (auto* x = std::get_if<M>(&*m)) co_return std::move(*x);
  co_return ortak::hata("beklenmeyen mesaj türü " + std::to_string(m->index()));
}

template <class M>
tasima::awaitable<ortak::Sonuc<M>> TestTableti::oku_atlayarak() {
  for (;;) {
    auto m = co_await oku();
    if (!m) co_return std::unexpected(m.error());
    if (auto* x = std::get_if<M>(&*m)) co_return std::move(*x);
  }
}

}  // namespace ekran::test
