#pragma once
// The two threads of a cable link and its watchman. The stream is blocking and the endpoint is
// not, so "kablo-oku" moves frames from the stream into the channel `gelen` and "kablo-yaz" moves
// datagrams from `giden` onto the stream; whichever of them stops first because the stream failed
// releases `son_sinyali`, and the watchman then closes the link's endpoint once.
#include <memory>

#include <asio/awaitable.hpp>

#include "ekran/kablo/bayt_akisi.hpp"
#include "ekran/kablo/hat_durumu.hpp"
#include "ekran/tasima/baglanti.hpp"
#include "ortak/isaret.hpp"
#include "ortak/kanal.hpp"

namespace ekran::kablo {

inline constexpr std::size_t OKUMA_TAMPONU = 16384;
inline constexpr std::size_t YAZMA_TAMPONU = 65536;

// Body of "kablo-oku". Reads frames and hands each payload to `gelen`, waiting while it is full.
// Ends when the stream fails or ends (then it releases `son_sinyali`) or when the receiver of
// `gelen` is gone (the socket closed; the payload in hand is dropped, and it releases the signal
// too). Dropping `gelen` on the way out closes that channel.
void kablo_okuyucu(std::unique_ptr<BaytOkuyucu> okuyucu, ortak::Gonderici<Datagram> gelen,
                   ortak::IsaretPtr son_sinyali);

// Body of "kablo-yaz". Waits for a datagram, appends its frame and the frames of every datagram
// already queued, then flushes once. A failed write or flush (or a payload over 65535 bytes)
// releases `son_sinyali` and ends it, losing what was buffered and queued. Once the socket is gone
// it writes what is still queued and ends without releasing the signal. Its end, after the writer
// is dropped, is reported to `durum`.
void kablo_yazici(ortak::Alici<Datagram> giden, std::unique_ptr<BaytYazici> yazici, ortak::IsaretPtr son_sinyali,
                  std::shared_ptr<HatDurumu> durum);

// The watchman: waits for `son_sinyali`, records that the stream ended by itself (unless the link
// was ended on purpose, see HatDurumu), and closes the endpoint with code 0 and "kablo koptu",
// which every connection's peer receives. Runs once per link; holds `uc` until then.
asio::awaitable<void> kablo_bekcisi(ortak::IsaretPtr son_sinyali, std::shared_ptr<HatDurumu> durum,
                                    tasima::UcNoktaPtr uc);

}  // namespace ekran::kablo
