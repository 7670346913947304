/*
 * Plays the tablet's side of the protocol over a transport connection. tanis opens the control
 * stream and must run before gonder, oku, ayril, kontrol_bitir or ham_gonder, which use that
 * stream's halves. It exchanges Merhaba, checks the host's signature over the connection's channel
 * binding, signs the same binding and sends the device info. Frames and files travel on their own
 * streams: kare_al accepts a unidirectional stream and separates header from payload, while
 * dosya_gonder and dosya_al each use a bidirectional stream that ends with a one-byte
 * acknowledgement.
 */
#include "ekran/test/tablet.hpp"

#include "ekran/cerceve.hpp"

namespace ekran::test {

// A 2048×1536 screen at 60 Hz and 264 dpi, offering only H264 and one stream.
TabletBilgisi ornek_tablet_bilgisi() {
  TabletBilgisi b;
  b.genislik = 2048;
  b.yukseklik = 1536;
  b.hz = 60;
  b.dpi = 264;
  b.kodekler = {Kodek::H264};
  b.tur = CihazTuru::Ios;
  b.akis_sayisi = 1;
  return b;
}

TestTableti::TestTableti(tasima::BaglantiPtr baglanti, Kimlik kimlik, std::string ad)
    : baglanti_(std::move(baglanti)), kimlik_(std::move(kimlik)), ad_(std::move(ad)) {}

// The halves stay unset until this succeeds; every control-stream method dereferences them.
tasima::awaitable<ortak::Sonuc<>> TestTableti::kontrol_ac() {
  auto a = co_await baglanti_->cift_yonlu_ac();
  if (!a) co_return std::unexpected(a.error());
  gonder_ = std::move(a->gonder);
  al_ = std::move(a->al);
  co_return ortak::Sonuc<>{};
}

// Writes one framed message, so the host reads it as a whole Mesaj.
tasima::awaitable<ortak::Sonuc<>> TestTableti::gonder(const Mesaj& m) { co_return co_await cerceve_yaz(*gonder_, m); }

tasima::awaitable<ortak::Sonuc<>> TestTableti::ayril() {
  const Mesaj m = mesaj::Ayril{};
  co_return co_await gonder(m);
}

tasima::awaitable<ortak::Sonuc<>> TestTableti::kontrol_bitir() { co_return co_await gonder_->bitir(); }

// Sends bytes without framing, for input the framing would not produce.
tasima::awaitable<ortak::Sonuc<>> TestTableti::ham_gonder(std::vector<std::uint8_t> baytlar) {
  co_return co_await gonder_->yaz(baytlar);
}

tasima::awaitable<ortak::Sonuc<Mesaj>> TestTableti::oku() { co_return co_await cerceve_oku(*al_); }

tasima::awaitable<ortak::Sonuc<mesaj::Merhaba>> TestTableti::tanis(TabletBilgisi bilgi) {
  if (auto r = co_await kontrol_ac(); !r) co_return std::unexpected(r.error());
  const Mesaj merhaba_m = mesaj::Merhaba{ad_, kimlik_.acik(), PROTOKOL_SURUMU};
  if (auto r = co_await gonder(merhaba_m); !r) co_return std::unexpected(r.error());
  auto merhaba = co_await oku_tur<mesaj::Merhaba>();
  // On success the host's Merhaba is returned at the end; on failure its error is passed through
  // unchanged.
  if (!merhaba) co_return merhaba;
  auto bag = baglanti_->kanal_bagi();
  auto imza = co_await oku_tur<mesaj::Imza>();
  if (!imza) co_return std::unexpected(imza.error());
  // Checked against the public key from the host's Merhaba under the host role; the tablet then
  // signs the same binding under its own role.
  if (!imza_dogrula(merhaba->acik, ROL_HOST, bag, imza->imza)) co_return ortak::hata("bilgisayarın imzası geçersiz");
  const Mesaj imza_m = mesaj::Imza{imzala(kimlik_, ROL_TABLET, bag)};
  if (auto r = co_await gonder(imza_m); !r) co_return std::unexpected(r.error());
  const Mesaj bilgi_m = mesaj::TabletBilgisi{bilgi};
  if (auto r = co_await gonder(bilgi_m); !r) co_return std::unexpected(r.error());
  co_return merhaba;
}

tasima::awaitable<ortak::Sonuc<AlinanKare>> kare_al(tasima::Baglanti& baglanti) {
  auto akis = co_await baglanti.tek_yonlu_kabul();
  if (!akis) co_return std::unexpected(akis.error());
  auto govde = co_await cerceve_govdesi_oku(**akis);
  if (!govde) co_return std::unexpected(govde.error());
  auto baslik = kare_basligi_coz(*govde);
  if (!baslik) co_return std::unexpected(baslik.error());
  // Reads the payload to the stream's end, capped at 64 << 20 = 67,108,864 bytes.
  auto veri = co_await (*akis)->sonuna_kadar_oku(64u << 20);
  if (!veri) co_return std::unexpected(veri.error());
  co_return AlinanKare{*baslik, std::move(*veri)};
}

tasima::awaitable<ortak::Sonuc<bool>> TestTableti::dosya_gonder(std::string ad, std::vector<std::uint8_t> icerik,
                                                                std::optional<std::uint64_t> bildirilen_boyut) {
  auto akis = co_await baglanti_->cift_yonlu_ac();
  if (!akis) co_return std::unexpected(akis.error());
  // A declared size lets a test announce a length different from the bytes it sends; otherwise the
  // real length is used.
  auto baslik = dosya_basligi_kodla(DosyaBasligi{std::move(ad), bildirilen_boyut.value_or(icerik.size())});
  if (auto r = co_await cerceve_govdesi_yaz(*akis->gonder, baslik); !r) co_return std::unexpected(r.error());
  if (auto r = co_await akis->gonder->yaz(icerik); !r) co_return std::unexpected(r.error());
  if (auto r = co_await akis->gonder->bitir(); !r) co_return std::unexpected(r.error());
  std::array<std::uint8_t, 1> yanit{};
  auto r = co_await akis->al->tam_oku(yanit);
  // Yields true only when the acknowledgement byte is 1; a failed read also gives false rather
  // than an error.
  co_return r && yanit[0] == 1;
}

tasima::awaitable<ortak::Sonuc<AlinanDosya>> TestTableti::dosya_al(bool yanitla) {
  auto akis = co_await baglanti_->cift_yonlu_kabul();
  if (!akis) co_return std::unexpected(akis.error());
  auto govde = co_await cerceve_govdesi_oku(*akis->al);
  if (!govde) co_return std::unexpected(govde.error());
  auto baslik = dosya_basligi_coz(*govde);
  if (!baslik) co_return std::unexpected(baslik.error());
  // Reading stops at the size the header declared.
  auto icerik = co_await akis->al->sonuna_kadar_oku(baslik->boyut);
  if (!icerik) co_return std::unexpected(icerik.error());
  static constexpr std::array<std::uint8_t, 1> TAMAM{1};
  if (yanitla) {
    if (auto r = co_await akis->gonder->yaz(TAMAM); !r) co_return std::unexpected(r.error());
  }
  (void)co_await akis->gonder->bitir();
  co_return AlinanDosya{*baslik, std::move(*icerik)};
}

}  // namespace ekran::test
