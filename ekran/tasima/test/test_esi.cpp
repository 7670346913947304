/*
 * Builds loopback endpoints for tests. Each endpoint gets its own strand and a UDP socket,
 * optionally wrapped by a SoketSarici. It gets client or server settings, the cable variant when
 * transport settings are given. UcCifti pairs a server with a test peer: bagla connects them and
 * takes the server's accepted connection, and the destructor closes both endpoints.
 */
#include "ekran/tasima/test/test_esi.hpp"

#include <random>

#include <asio/strand.hpp>

#include "ekran/tasima/udp_soketi.hpp"

namespace ekran::tasima::test {

namespace {

ortak::Sonuc<UcNoktaPtr> uc_kur(asio::any_io_executor yurutucu, asio::ip::udp::endpoint yerel,
                                const SoketSarici& sarici, UcNoktaAyari ayar) {
  // The one strand goes both to the wrapper and to uc_nokta_kur, since a BozanSoket sends delayed
  // datagrams from timers on the endpoint's strand.
  asio::any_io_executor serit = asio::make_strand(yurutucu);
  auto soket = udp_soketi_ac(serit, yerel);
  if (!soket) return ortak::hata(soket.error());
  auto s = std::move(*soket);
  // An empty sarici leaves the plain UDP socket in place.
  if (sarici) s = sarici(serit, std::move(s));
  return uc_nokta_kur(serit, std::move(s), std::move(ayar));
}

}  // namespace

ortak::Sonuc<TestEsi> TestEsi::kur(asio::any_io_executor yurutucu, TestEsiAyari ayar) {
  auto istemci = ayar.tasima ? kablo_istemci_ayari(ayar.alpn, ayar.tasima) : istemci_ayari(ayar.alpn);
  if (!istemci) return ortak::hata(istemci.error());
  auto uc = uc_kur(std::move(yurutucu), ayar.yerel, ayar.sarici, UcNoktaAyari{.istemci = std::move(*istemci)});
  if (!uc) return ortak::hata(uc.error());
  return TestEsi{std::move(*uc)};
}

std::shared_ptr<TasimaAyari> kisa_tasima(std::chrono::milliseconds bosta, std::chrono::milliseconds canli) {
  auto t = tasima_ayari();
  t->bosta_kalma = bosta;
  t->canli_tutma = canli;
  return t;
}

KabulSinirlari serbest_kabul(const TasimaAyari& tasima) {
  return KabulSinirlari{.tek_yonlu_akis = tasima.tek_yonlu_akis,
                        .kabulsuz_pencere = tasima.baglanti_penceresi,
                        .baglanti_penceresi = tasima.baglanti_penceresi};
}

ortak::Sonuc<UcNoktaPtr> test_sunucusu(asio::any_io_executor yurutucu, TasimaAyariPtr tasima, SoketSarici sarici,
                                       std::string_view alpn, KabulSinirlari kabul) {
  auto sunucu = tasima ? kablo_sunucu_ayari(alpn, std::move(tasima)) : sunucu_ayari(alpn);
  if (!sunucu) return ortak::hata(sunucu.error());
  return uc_kur(std::move(yurutucu), {asio::ip::address_v4::loopback(), 0}, sarici,
                UcNoktaAyari{.sunucu = std::move(*sunucu), .kabul = kabul});
}

std::unique_ptr<UcCifti> UcCifti::kur(asio::any_io_executor yurutucu, const TestEsiAyari& esi_ayari,
                                     TasimaAyariPtr sunucu_tasima, SoketSarici sunucu_sarici) {
  // Accept limits come from the server's own transport settings, or from the defaults when none
  // are given, so the peer may open everything those settings offer.
  auto kabul = serbest_kabul(sunucu_tasima ? *sunucu_tasima : *tasima_ayari());
  auto sunucu = test_sunucusu(yurutucu, std::move(sunucu_tasima), std::move(sunucu_sarici), ALPN, kabul);
  if (!sunucu) throw std::runtime_error(sunucu.error().mesaj);
  auto esi = TestEsi::kur(yurutucu, esi_ayari);
  if (!esi) throw std::runtime_error(esi.error().mesaj);
  return std::unique_ptr<UcCifti>(new UcCifti{std::move(*sunucu), std::move(*esi)});
}

UcCifti::~UcCifti() {
  // Both endpoints close with code 0 and an empty reason, the server first.
  sunucu->kapat(0, "");
  esi.uc_nokta->kapat(0, "");
}

asio::awaitable<UcCifti::Baglantilar> UcCifti::bagla() {
  auto b = co_await esi.baglan(sunucu->yerel_adres());
  if (!b) throw std::runtime_error(b.error().mesaj);
  auto k = co_await sunucu->kabul();
  if (!k) throw std::runtime_error("bağlantı kabul edilmedi");
  co_return Baglantilar{std::move(*b), std::move(k)};
}

asio::awaitable<ortak::Sonuc<>> hepsini_yaz(GonderAkisi& akis, std::span<const std::uint8_t> veri) {
  // When the write fails, the stream is not finished and that write error is returned.
  if (auto r = co_await akis.yaz(veri); !r) co_return r;
  co_return co_await akis.bitir();
}

std::vector<std::uint8_t> ornek_veri(std::size_t boy, std::uint32_t tohum) {
  std::vector<std::uint8_t> v(boy);
  std::mt19937 r(tohum);
  // Each 32-bit draw fills four bytes, low byte first. For example, boy 6 takes two draws, and the
  // second supplies only bytes 4 and 5. The same tohum always gives the same bytes.
  for (std::size_t i = 0; i < boy; i += 4) {
    auto x = r();
    for (std::size_t k = 0; k < 4 && i + k < boy; ++k) v[i + k] = static_cast<std::uint8_t>(x >> (8 * k));
  }
  return v;
}

}  // namespace ekran::tasima::test
