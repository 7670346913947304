/*
 * Tests the accessory-mode recognition, the switch-candidate rule and the switch itself on a fake
 * USB bus. A parameterised table pairs device descriptors and interface layouts with the expected
 * answers of both checks. It also requires that neither check opens the device. The switch tests
 * compare the exact log of control transfers with the expected get-protocol, five string and start
 * requests. A second table queues fake replies so the switch fails at a chosen step, then checks
 * the error, the number of transfers made and that every open was matched by a close.
 */
#include "ekran-usb/aksesuar_gecisi.hpp"

#include <libusb-1.0/libusb.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ekran-usb/test/sahte_usb.hpp"

using namespace ekran::usb;
using namespace ekran::usb::test;

namespace {

// Builds a configuration where each inner list is one interface and each byte is the class of one
// of its alternate settings, with no endpoints; {{0x02, 0xFF}} gives one interface whose second
// alternate setting is vendor-specific.
Yapilandirma siniflar(std::vector<std::vector<std::uint8_t>> arayuzler) {
  Yapilandirma y;
  for (auto& alt_siniflari : arayuzler) {
    auto& a = y.arayuzler.emplace_back();
    for (auto s : alt_siniflari) a.alt_ayarlar.push_back(AltAyar{s, {}});
  }
  return y;
}

SahteAygitAyari aygit(UsbSonucu<AygitTanimi> tanim, UsbSonucu<Yapilandirma> yapilandirma) {
  return SahteAygitAyari{.tanim = tanim, .yapilandirma = yapilandirma};
}

// An ordinary device: its vendor and product are outside the accessory identity, and its device
// class is 0, so only the interface classes decide.
const AygitTanimi TELEFON{0x04E8, 0x6860, 0x00};
// One interface with one vendor-specific setting, which is the class that makes a device a
// candidate.
const Yapilandirma MTP = siniflar({{0xFF}});

// The device as the switch needs it, listed through a fresh context of the bus.
std::shared_ptr<UsbAygiti> listele(SahteVeriYolu& yol) {
  auto b = yol.baglam_olustur();
  auto l = (*b)->aygitlar();
  // Each test here adds a single device, so the last one listed is that device.
  return l->back();
}

}  // namespace

struct Aday {
  const char* ad;
  SahteAygitAyari ayar;
  bool aksesuar;
  bool aday;
};

class AksesuarAdayi : public ::testing::TestWithParam<Aday> {};

TEST_P(AksesuarAdayi, TablodakiGibiVeAygitAcilmaz) {
  const auto& p = GetParam();
  auto yol = SahteVeriYolu::yap();
  auto a = yol->ekle(p.ayar);
  auto d = listele(*yol);
  EXPECT_EQ(aksesuar_modunda_mi(*d), p.aksesuar);
  EXPECT_EQ(android_adayi_mi(*d), p.aday);
  // Neither check may open the device, whatever its descriptors say.
  EXPECT_EQ(a->acilan(), 0);
}

// Accessory rows are never candidates because an already switched device is left alone. 0x2D06 and
// 0x2CFF fall just outside the accessory product range, and an in-range product under another
// vendor is not the accessory identity. A refused class in any interface or alternate setting
// rejects the device, whether it comes before or after a wanted one. A wanted class found only in
// a second alternate setting is enough.
INSTANTIATE_TEST_SUITE_P(
    Tablo, AksesuarAdayi,
    ::testing::Values(
        Aday{"TanimOkunamaz", aygit(std::unexpected(LIBUSB_ERROR_IO), MTP), false, false},
        Aday{"Apple", aygit(AygitTanimi{0x05AC, 0x12A8, 0}, MTP), false, false},
        Aday{"Hub", aygit(AygitTanimi{0x1234, 0x5678, 0x09}, MTP), false, false},
        Aday{"Aksesuar2D00", aygit(AygitTanimi{0x18D1, 0x2D00, 0}, MTP), true, false},
        Aday{"Aksesuar2D01", aygit(AygitTanimi{0x18D1, 0x2D01, 0}, MTP), true, false},
        Aday{"Aksesuar2D02", aygit(AygitTanimi{0x18D1, 0x2D02, 0}, MTP), true, false},
        Aday{"Aksesuar2D03", aygit(AygitTanimi{0x18D1, 0x2D03, 0}, MTP), true, false},
        Aday{"Aksesuar2D04", aygit(AygitTanimi{0x18D1, 0x2D04, 0}, MTP), true, false},
        Aday{"Aksesuar2D05", aygit(AygitTanimi{0x18D1, 0x2D05, 0}, MTP), true, false},
        Aday{"Google2D06SiradanAygit", aygit(AygitTanimi{0x18D1, 0x2D06, 0}, MTP), false, true},
        Aday{"Google2CFFSiradanAygit", aygit(AygitTanimi{0x18D1, 0x2CFF, 0}, MTP), false, true},
        Aday{"BaskaUreticiAksesuarUrunu", aygit(AygitTanimi{0x04E8, 0x2D01, 0}, MTP), false, true},
        Aday{"TelefonMtp", aygit(TELEFON, MTP), false, true},
        Aday{"FotografKamerasi", aygit(TELEFON, siniflar({{0x06}})), false, true},
        Aday{"MtpArtiDepolama", aygit(TELEFON, siniflar({{0xFF}, {0x08}})), false, false},
        Aday{"ReddedilenOnceIstenenSonra", aygit(TELEFON, siniflar({{0x03}, {0xFF}})), false, false},
        Aday{"IstenenSinifYok", aygit(TELEFON, siniflar({{0x02}, {0x0A}})), false, false},
        Aday{"IstenenYalnizIkinciAltAyarda", aygit(TELEFON, siniflar({{0x02, 0xFF}})), false, true},
        Aday{"ReddedilenYalnizIkinciAltAyarda", aygit(TELEFON, siniflar({{0xFF, 0x0E}})), false, false},
        Aday{"KablosuzDenetleyici", aygit(TELEFON, siniflar({{0xFF}, {0xE0}})), false, false},
        Aday{"Ses", aygit(TELEFON, siniflar({{0x01, 0xFF}})), false, false},
        Aday{"ArayuzYok", aygit(TELEFON, Yapilandirma{}), false, false},
        Aday{"YapilandirmaOkunamaz", aygit(TELEFON, std::unexpected(LIBUSB_ERROR_NOT_FOUND)), false, false}),
    [](const auto& i) { return std::string(i.param.ad); });

namespace {

// Expected get-protocol request: vendor type, device-to-host, two bytes for the version, with the
// 1000 ms limit of AKSESUAR_KONTROL_SURESI_MS.
KontrolCagrisi protokol_al() { return {0xC0, 51, 0, 0, 2, {}, 1000}; }
KontrolCagrisi metin(std::uint16_t indeks, std::string_view s) {
  std::vector<std::uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  // Host-to-device vendor request; the index is the string index and the length counts the NUL, so
  // "Ombry" goes as 6 bytes.
  return {0x40, 52, 0, indeks, v.size(), v, 1000};
}
// The start request carries no data.
KontrolCagrisi baslat() { return {0x40, 53, 0, 0, 0, {}, 1000}; }

}  // namespace

TEST(AksesuarGecisi, TamYediKontrolAktarimiDogruMetinlerleVeAygitKapanir) {
  auto yol = SahteVeriYolu::yap();
  auto a = yol->ekle(aygit(TELEFON, MTP));
  // The get-protocol reply: two bytes read, version 2 in little-endian order.
  a->kontrol_yaniti({2, {2, 0}});
  auto d = listele(*yol);
  auto r = aksesuar_moduna_gecir(*d);
  ASSERT_TRUE(r) << r.error().mesaj;

  auto uri = metin(4, AKSESUAR_URI);
  // The URI length also counts its NUL.
  EXPECT_EQ(uri.uzunluk, AKSESUAR_URI.size() + 1);
  std::vector<KontrolCagrisi> beklenen{protokol_al(),
                                       metin(0, "Ombry"),
                                       metin(1, "Ravez Oduvavi"),
                                       metin(2, "Ravez Oduvavi: tableti bilgisayarın ikinci ekranı yapar"),
                                       metin(3, "1"),
                                       uri,
                                       baslat()};
  EXPECT_EQ(a->kontrol_gunlugu(), beklenen);
  std::vector<std::size_t> uzunluklar;
  for (auto& c : a->kontrol_gunlugu()) uzunluklar.push_back(c.uzunluk);
  // Lengths are bytes, not characters: two letters of the description take two bytes each in
  // UTF-8, so its 55 characters are 57 bytes, and 58 with the NUL.
  EXPECT_EQ(uzunluklar, (std::vector<std::size_t>{2, 6, 14, 58, 2, AKSESUAR_URI.size() + 1, 0}));
  EXPECT_EQ(a->acilan(), 1);
  // A successful switch also closes the device, after exactly one open.
  EXPECT_EQ(a->kapanan(), 1);
}

TEST(AksesuarGecisi, SifirDisiHerSurumVeKisaMetinAktarimiKabul) {
  auto yol = SahteVeriYolu::yap();
  auto a = yol->ekle(aygit(TELEFON, MTP));
  a->kontrol_yaniti({2, {0, 1}});  // version 256
  a->kontrol_yaniti({3, {}});      // a short string transfer goes unnoticed
  auto d = listele(*yol);
  EXPECT_TRUE(aksesuar_moduna_gecir(*d));
  // All seven transfers still go out after the short string transfer.
  EXPECT_EQ(a->kontrol_gunlugu().size(), 7u);
}

struct GecisHatasi {
  const char* ad;
  std::vector<KontrolYaniti> yanitlar;
  UsbKodu acma_hatasi;
  UsbHatasi hata;
  std::size_t aktarim;  // control transfers made
};

class AksesuarGecisHatasi : public ::testing::TestWithParam<GecisHatasi> {};

TEST_P(AksesuarGecisHatasi, IlkHatadaBiterVeAygitKapanir) {
  const auto& p = GetParam();
  auto yol = SahteVeriYolu::yap();
  auto ayar = aygit(TELEFON, MTP);
  ayar.acma_hatasi = p.acma_hatasi;
  auto a = yol->ekle(ayar);
  for (auto& y : p.yanitlar) a->kontrol_yaniti(y);
  auto d = listele(*yol);
  auto r = aksesuar_moduna_gecir(*d);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), p.hata);
  auto gunluk = a->kontrol_gunlugu();
  ASSERT_EQ(gunluk.size(), p.aktarim);
  if (!gunluk.empty()) {
    EXPECT_EQ(gunluk[0], protokol_al());
  }
  // A failed open counts no open, and the close count must equal whatever was opened.
  EXPECT_EQ(a->acilan(), p.acma_hatasi ? 0 : 1);
  EXPECT_EQ(a->kapanan(), a->acilan());
}

// Each row queues (result, data) replies in transfer order. A zero version or a one-byte answer
// stops after the first transfer. The timeout row lets two strings through and fails on the third,
// four transfers in all. Version 1 is accepted, so the start failure comes on the seventh
// transfer. When the open fails, nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Tablo, AksesuarGecisHatasi,
    ::testing::Values(
        GecisHatasi{"Surum0", {{2, {0, 0}}}, 0, {0, "aksesuar modunu desteklemiyor"}, 1},
        GecisHatasi{"TekBaytYanit", {{1, {2}}}, 0, {0, "aksesuar modunu desteklemiyor"}, 1},
        GecisHatasi{"SurumIstegiHata", {{LIBUSB_ERROR_PIPE, {}}}, 0, {LIBUSB_ERROR_PIPE, "Pipe error"}, 1},
        GecisHatasi{"UcuncuMetinZamanAsimi",
                    {{2, {2, 0}}, {6, {}}, {14, {}}, {LIBUSB_ERROR_TIMEOUT, {}}},
                    0,
                    {LIBUSB_ERROR_TIMEOUT, "Operation timed out"},
                    4},
        GecisHatasi{"BaslatHata",
                    {{2, {1, 0}}, {6, {}}, {14, {}}, {58, {}}, {2, {}}, {64, {}}, {LIBUSB_ERROR_NO_DEVICE, {}}},
                    0,
                    {LIBUSB_ERROR_NO_DEVICE, "No such device (it may have been disconnected)"},
                    7},
        GecisHatasi{"AcilamazErisimYok",
                    {},
                    LIBUSB_ERROR_ACCESS,
                    {LIBUSB_ERROR_ACCESS, "Access denied (insufficient permissions)"},
                    0}),
    [](const auto& i) { return std::string(i.param.ad); });
