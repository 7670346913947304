/*
 * Tests the event handling in olay_dongusu: the log text of wall times and events, which events
 * reach the log, and how each event changes the host's connected rows, pending approval, usage
 * file, last refusal reason and file status. Most tests call olayi_isle directly on a HostDuzeni
 * host with a settable clock, and its return value says whether a status push was due. Judging by
 * the expected values, that clock starts at 1'700'000'000'000 ms. The last test runs the whole
 * loop over a channel to check that it drains the channel and counts the pushes.
 */
#include "app/host/olay_dongusu.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "app/host/host.hpp"
#include "app/host/test/host_duzeni.hpp"

using namespace app;
using app::test::anahtar;
using app::test::anahtar_metni;
using app::test::HostDuzeni;
namespace ch = std::chrono;
namespace olay = ekran::olay;
using namespace std::string_literals;

namespace {

// The expected text of a key whose 32 bytes are all n: "[n, n, ..., n]". This matches how
// anahtar(n) is printed in the records below.
std::string sayilar(std::uint8_t n) {
  std::string s = "[";
  for (int i = 0; i < 32; ++i) s += (i ? ", " : "") + std::to_string(n);
  return s + "]";
}

// Puts a pending approval with an empty offer in place. The receiver end (.second) is dropped at
// once, so the tests below only check whether an event clears it.
void bekleyen_koy(Host& h) {
  h.onay.ile([](auto& o) { o = BekleyenOnay{{}, ortak::tek_seferlik<bool>().first}; });
}

const ekran::EkranAyari EKRAN{.genislik = 2732, .yukseklik = 2048, .hz = 120};

}  // namespace

// The output is the UTC time of day. 1'700'000'000'123 ms prints as 22:13:20.123. Microseconds are
// cut, not rounded: 86'399'999'999 µs stays 23:59:59.999 and does not roll into the next day. A
// time before the epoch prints as midnight.
TEST(OlayGunlugu, SaatMetniUtc) {
  using ortak::DuvarZamani;
  EXPECT_EQ(saat_metni(DuvarZamani{ch::milliseconds{1'700'000'000'123}}), "22:13:20.123");
  EXPECT_EQ(saat_metni(DuvarZamani{ch::microseconds{86'399'999'999}}), "23:59:59.999");
  EXPECT_EQ(saat_metni(DuvarZamani{ch::seconds{-5}}), "00:00:00.000");
}

TEST(OlayGunlugu, KayitBicimi) {
  struct Durum { ekran::OturumOlayi olay; std::string metin; };
  for (auto& c : std::vector<Durum>{
           {olay::Baglandi{"iPad \"Pro\"\n", anahtar(1), EKRAN},
            "Baglandi { ad: \"iPad \\\"Pro\\\"\\n\", acik: " + sayilar(1) +
                ", ayar: EkranAyari { genislik: 2732, yukseklik: 2048, hz: 120, codec: H264, retina: false, "
                "akis_sayisi: 1, serit: true, girdi: true, kip: Genislet, pano: true } }"},
           {olay::Koptu{std::nullopt, "bitti"}, "Koptu { acik: None, neden: \"bitti\" }"},
           {olay::Koptu{anahtar(2), "meşgul"}, "Koptu { acik: Some(" + sayilar(2) + "), neden: \"meşgul\" }"},
           {olay::Pil{anahtar(3), 80, true, false},
            "Pil { acik: " + sayilar(3) + ", yuzde: 80, sarj: true, tasarruf: false }"},
           {olay::DosyaGeldi{anahtar(4), "C:\\Users\\Çağrı\\a.txt"},
            "DosyaGeldi { acik: " + sayilar(4) + ", yol: \"C:\\\\Users\\\\Çağrı\\\\a.txt\" }"},
           {olay::DosyaGitti{anahtar(5), "a\tb\r\0c\x01\x7f\u200b\xff"s, "disk dolu"},
            "DosyaGitti { acik: " + sayilar(5) +
                ", ad: \"a\\tb\\r\\0c\\u{1}\\u{7f}\\u{200b}\uFFFD\", hata: Some(\"disk dolu\") }"},
       }) {
    EXPECT_EQ(olay_metni(c.olay), c.metin);
  }
}

// Of these five events only Koptu and Pil are written. Each line starts with the clock's time of
// day, here 123 ms past the start.
TEST(OlayGunlugu, YalnizKayitliOlaylarYazilir) {
  HostDuzeni d;
  auto& h = d.kur();
  d.saat.ilerlet(ch::milliseconds(123));
  olayi_isle(*h, olay::Koptu{std::nullopt, "bitti"});
  olayi_isle(*h, olay::Olcum{anahtar(1), 1, 2, 3, 4});
  olayi_isle(*h, olay::Pano{ekran::pano::Metin{"x"}});
  olayi_isle(*h, olay::DosyaGidiyor{anahtar(1), "a", 5});
  olayi_isle(*h, olay::Pil{anahtar(1), 50, false, true});
  EXPECT_EQ(d.gunluk_satirlari(),
            (std::vector<std::string>{"22:13:20.123 Koptu { acik: None, neden: \"bitti\" }",
                                      "22:13:20.123 Pil { acik: " + sayilar(1) +
                                          ", yuzde: 50, sarj: false, tasarruf: true }"}));
}

// Key 2 was never registered with tani, so its row gets type Diger. Key 1 gets Ios. Either
// Baglandi clears the pending approval.
TEST(OlayDongusu, BaglandiSatiriYenilerVeOnayiKaldirir) {
  HostDuzeni d;
  auto& h = d.kur();
  d.tani(1, "iPad", ekran::CihazTuru::Ios);
  bekleyen_koy(*h);
  EXPECT_TRUE(olayi_isle(*h, olay::Baglandi{"Misafir", anahtar(2), EKRAN}));
  EXPECT_TRUE(olayi_isle(*h, olay::Baglandi{"iPad", anahtar(1), EKRAN}));
  EXPECT_FALSE(h->onay.ile([](auto& o) { return o.has_value(); }));
  olayi_isle(*h, olay::Pil{anahtar(1), 80, true, true});
  // A third Baglandi for key 1 with no Koptu in between removes the old row and appends a new one.
  // That row starts 10 s later, uses Ayna mode and leaves the screen fields at their defaults. The
  // battery values from the earlier Pil are gone, because the rows are compared whole.
  d.saat.ilerlet(ch::seconds(10));
  // A reconnect before the old session's end arrived: a fresh row at the end.
  olayi_isle(*h, olay::Baglandi{"iPad", anahtar(1), ekran::EkranAyari{.kip = ekran::EkranKipi::Ayna}});
  auto satirlar = h->baglilar.kopya();
  ASSERT_EQ(satirlar.size(), 2u);
  EXPECT_EQ(satirlar[0], (BagliCihaz{.acik = anahtar_metni(2),
                                     .ad = "Misafir",
                                     .genislik = 2732,
                                     .yukseklik = 2048,
                                     .hz = 120,
                                     .baslangic = 1'700'000'000'000,
                                     .tur = ekran::CihazTuru::Diger}));
  EXPECT_EQ(satirlar[1], (BagliCihaz{.acik = anahtar_metni(1),
                                     .ad = "iPad",
                                     .baslangic = 1'700'000'010'000,
                                     .kip = ekran::EkranKipi::Ayna,
                                     .tur = ekran::CihazTuru::Ios}));
  // Only the guest row is left.
  olayi_isle(*h, olay::Koptu{anahtar(1), "bitti"});
  EXPECT_EQ(h->baglilar.ile([](auto& b) { return b.size(); }), 1u);
}

// Clock steps give cumulative times 0, 1000, 1400, 1999 and 2000 ms. The measurement at 0, just
// after connecting, is not pushed. 1000 is pushed. 1400 and 1999 are less than a second after
// 1000. 2000 is exactly one second after it and is pushed.
TEST(OlayDongusu, OlcumSaniyedeBirYayinlanir) {
  HostDuzeni d;
  auto& h = d.kur();
  olayi_isle(*h, olay::Baglandi{"iPad", anahtar(1), EKRAN});
  struct Adim { ch::milliseconds sonra; bool yayin; };
  std::uint32_t kbit = 0;
  for (auto& a : std::vector<Adim>{{ch::milliseconds(0), false},
                                   {ch::milliseconds(1000), true},
                                   {ch::milliseconds(400), false},
                                   {ch::milliseconds(599), false},
                                   {ch::milliseconds(1), true}}) {
    d.saat.ilerlet(a.sonra);
    EXPECT_EQ(olayi_isle(*h, olay::Olcum{anahtar(1), ++kbit, 0, 7, 30}), a.yayin) << kbit;
    EXPECT_EQ(h->baglilar.ile([](auto& b) { return b[0].kbit; }), kbit) << "the row follows every measurement";
  }
  // Key 9 has no row, so nothing changes and no push is due.
  EXPECT_FALSE(olayi_isle(*h, olay::Olcum{anahtar(9), 1, 0, 1, 1})) << "no row, no change";
}

// A session that lasted 2999 ms ends. Its row is removed, the pending approval is cleared, and
// kullanim.json gets an entry under the key's text with the values expected here.
TEST(OlayDongusu, KoptuKullanimiVeRetNedeniniYazar) {
  HostDuzeni d;
  auto& h = d.kur();
  olayi_isle(*h, olay::Baglandi{"iPad", anahtar(1), EKRAN});
  d.saat.ilerlet(ch::milliseconds(2999));
  bekleyen_koy(*h);
  EXPECT_TRUE(olayi_isle(*h, olay::Koptu{anahtar(1), "bitti"}));
  EXPECT_TRUE(h->baglilar.ile([](auto& b) { return b.empty(); }));
  EXPECT_FALSE(h->onay.ile([](auto& o) { return o.has_value(); }));
  auto kayit = kayit_oku(d.dosya("kullanim.json"));
  ASSERT_TRUE(kayit);
  // Pairing starts closed, so the first reason is not stored, yet a push is still due. Once
  // pairing is open, a Koptu for a key with no row still stores its reason and clears the
  // approval.
  EXPECT_EQ(kayit->cihazlar.at(anahtar_metni(1)), (CihazKullanimi{1'700'000'000'000, 2, 2}));

  // Sessions that never connected: the reason is kept only while pairing is open.
  EXPECT_TRUE(olayi_isle(*h, olay::Koptu{std::nullopt, "eşleştirme kapalı"}));
  EXPECT_EQ(h->son_ret.kopya(), std::nullopt);
  h->eslesme_acik->store(true);
  bekleyen_koy(*h);
  EXPECT_TRUE(olayi_isle(*h, olay::Koptu{anahtar(1), "onaylanmadı"})) << "a key without a row";
  EXPECT_EQ(h->son_ret.kopya(), "onaylanmadı");
  EXPECT_FALSE(h->onay.ile([](auto& o) { return o.has_value(); }));
}

// DosyaGidiyor with no transfer started leaves no record but still asks for a push. DosyaGeldi
// writes a finished incoming record. Its device name comes from the key's row, and the path "/"
// gives an empty name.
TEST(OlayDongusu, DosyaKaydi) {
  HostDuzeni d;
  auto& h = d.kur();
  auto kayit = [&] { return h->durum(false).dosya; };
  EXPECT_TRUE(olayi_isle(*h, olay::DosyaGidiyor{anahtar(1), "a.txt", 100}));
  EXPECT_EQ(kayit(), std::nullopt);

  olayi_isle(*h, olay::Baglandi{"iPad", anahtar(1), EKRAN});
  olayi_isle(*h, olay::DosyaGeldi{anahtar(1), "/"});
  EXPECT_EQ(kayit(), (DosyaDurumu{.ad = "", .yol = "/", .gelen = true, .cihaz = "iPad", .binde = 1000,
                                  .bitti = true, .an = 1'700'000'000'000}));

  h->yayin.abone_ol();  // nobody keeps it: the send finds no session, the record stays
  (void)h->dosya_gonder(anahtar_metni(1), "/ev/a.txt");
  d.saat.ilerlet(ch::milliseconds(10));
  // The send started by dosya_gonder above now takes key 1's progress for "a.txt", stamped 10 ms
  // later.
  olayi_isle(*h, olay::DosyaGidiyor{anahtar(1), "a.txt", 250});
  // Progress of another device's or another file's transfer does not move this one.
  olayi_isle(*h, olay::DosyaGidiyor{anahtar(2), "a.txt", 900});
  olayi_isle(*h, olay::DosyaGidiyor{anahtar(1), "b.txt", 900});
  olayi_isle(*h, olay::DosyaGitti{anahtar(2), "a.txt", std::nullopt});
  // None of the three unmatched events moved the record, and neither did the DosyaGitti for key 2.
  EXPECT_EQ(kayit(), (DosyaDurumu{.ad = "a.txt", .cihaz = "iPad", .binde = 250, .an = 1'700'000'000'010}));

  d.saat.ilerlet(ch::milliseconds(10));
  // A failure marks the transfer finished with the error and keeps the last progress of 250.
  olayi_isle(*h, olay::DosyaGitti{anahtar(1), "a.txt", "bağlantı koptu"});
  EXPECT_EQ(kayit(), (DosyaDurumu{.ad = "a.txt", .cihaz = "iPad", .binde = 250, .bitti = true,
                                  .hata = "bağlantı koptu", .an = 1'700'000'000'020}));

  (void)h->dosya_gonder(anahtar_metni(1), "/ev/a.txt");
  // A new send of the same file that ends without an error goes to 1000 and finished.
  olayi_isle(*h, olay::DosyaGitti{anahtar(1), "a.txt", std::nullopt});
  EXPECT_EQ(kayit()->binde, 1000);
  EXPECT_TRUE(kayit()->bitti);
}

// Four events are queued and every sender is dropped, so the loop ends once they are drained.
// Baglandi and Koptu push. Olcum arrives at the same instant as the connect, under a second later,
// so it does not. Pano never pushes. That makes two pushes.
TEST(OlayDongusu, KanalKapaninciyaKadarIslerVeBildirir) {
  HostDuzeni d;
  auto& h = d.kur();
  auto [gonderici, alici] = ortak::kanal<ekran::OturumOlayi>(std::nullopt);
  gonderici.gonder_dene(olay::Baglandi{"iPad", anahtar(1), EKRAN});
  gonderici.gonder_dene(olay::Olcum{anahtar(1), 5, 0, 1, 1});
  gonderici.gonder_dene(olay::Pano{ekran::pano::Metin{"x"}});
  gonderici.gonder_dene(olay::Koptu{anahtar(1), "bitti"});
  { auto birak = std::move(gonderici); }
  int bildirim = 0;
  asio::io_context io;
  asio::co_spawn(io, olay_dongusu(std::move(alici), h, [&] { ++bildirim; }), asio::detached);
  io.run();
  EXPECT_EQ(bildirim, 2);
  EXPECT_TRUE(h->baglilar.ile([](auto& b) { return b.empty(); }));
}
