/*
 * Tests for the handshake, run by the fixture once per transport (in-memory and QUIC), with the
 * test playing the tablet. Each case opens a tablet connection on the fixture, drives its side of
 * the hellos, signature and screen, and then reads what the host answers. Approval requests arrive
 * on `d.onaylar`, and events are awaited one by one or gathered with `koptuya_kadar`. After
 * `calistir` returns, a case checks the shared state the session left behind: the slot count, the
 * list of live connections, the store, the pairing switch and the factory's record.
 */
#include <gtest/gtest.h>

#include "ekran/cerceve.hpp"
#include "ekran/el_sikisma.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ekran/test/oturum_duzeni.hpp"

using namespace ekran;
using namespace ekran::test;
using namespace std::chrono_literals;
using tasima::awaitable;

namespace {

// Takes the last event as a Koptu; `std::get` throws if it is anything else, which fails the test
// instead of reading a wrong field.
const olay::Koptu& son_koptu(const std::vector<OturumOlayi>& v) { return std::get<olay::Koptu>(v.back()); }

// True if a Baglandi was reported at all, so refused sessions can be shown never to have become
// live.
bool baglandi_var(const std::vector<OturumOlayi>& v) {
  for (auto& o : v)
    if (std::holds_alternative<olay::Baglandi>(o)) return true;
  return false;
}

// The tablet reads the refusal and closes, as a real one does.
awaitable<std::string> red_oku(TestTableti& t) {
  // The refusal must carry no screen. Closing with code 0 lets the host's `reddet` stop waiting
  // for the close before its `bekleme` bound. A read failure returns text starting "okunamadı", so
  // the caller's string comparison fails visibly.
  auto karar = co_await t.oku_tur<mesaj::Karar>();
  if (!karar) co_return "okunamadı: " + karar.error().mesaj;
  EXPECT_FALSE(karar->kabul);
  EXPECT_FALSE(karar->ekran);
  t.baglanti()->kapat(0, "");
  co_return karar->neden.value_or("");
}

}  // namespace

class OturumElSikisma : public testing::TestWithParam<Tasima> {};
// Every TEST_P of this suite runs twice, once over Bellek and once over Quic, with `tasima_adi`
// naming each instance.
INSTANTIATE_TEST_SUITE_P(, OturumElSikisma, testing::Values(Tasima::Bellek, Tasima::Quic), tasima_adi);

// `d.tani` puts the key in the store before connecting, so `eslestir` takes the known-device
// branch: a slot and then acceptance, with no code or approval.
TEST_P(OturumElSikisma, TanidikCihazHemenKabulEdilir) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk, "Ayşe'nin tableti");
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk, "Ayşe'nin tableti");
    auto merhaba = co_await t.tanis();
    EXPECT_TRUE(merhaba) << merhaba.error().mesaj;
    EXPECT_EQ(merhaba->ad, "Ofis PC");
    EXPECT_EQ(merhaba->acik, d.kimlik->acik());
    EXPECT_EQ(merhaba->surum, PROTOKOL_SURUMU);
    // No pairing code for a known device: the next message is the acceptance.
    auto karar = co_await t.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar && karar->kabul && karar->ekran && !karar->neden);
    // The complete screen setting the host is expected to derive from the sample tablet info and
    // the device's default settings.
    EkranAyari beklenen{2048, 1536, 60, Kodek::H264, true, 1, true, true, EkranKipi::Genislet, true};
    EXPECT_EQ(karar->ekran, beklenen);

    auto b = co_await d.olay_bekle<olay::Baglandi>();
    EXPECT_EQ(b.ad, "Ayşe'nin tableti");
    EXPECT_EQ(b.acik, tk.acik());
    EXPECT_EQ(b.ayar, beklenen);
    // While the session runs, its TabletYeri holds one slot of the shared count, and the
    // connection is on the live list.
    EXPECT_EQ(d.sunucu->aktif.load(), 1u);
    EXPECT_EQ(d.sunucu->ortam.baglantilar->ile([](auto& v) { return v.size(); }), 1u);

    // Leaving ends the session loop: the host reports Koptu with "bitti", and the tablet sees a
    // close with the same reason and code 0.
    co_await t.ayril();
    auto koptu = co_await d.olay_bekle<olay::Koptu>();
    EXPECT_EQ(koptu.acik, tk.acik());
    EXPECT_EQ(koptu.neden, "bitti");
    auto kapanis = co_await t.baglanti()->kapanis();
    EXPECT_EQ(kapanis.neden, "bitti");
    EXPECT_EQ(kapanis.kod, 0u);
  }());
  // Once the session is over, the slot is given back and the connection is no longer listed.
  EXPECT_EQ(d.sunucu->aktif.load(), 0u);
  EXPECT_EQ(d.sunucu->ortam.baglantilar->ile([](auto& v) { return v.size(); }), 0u);
  // The factory got the agreed parameters and the start rate; the last use was recorded.
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.baslangic_kbit; }), 2048u * 1536 * 60 >> 14);
  auto kayitli = d.taninanlar->ile([](TaninanDeposu& dp) { return dp.cihazlar(); });
  ASSERT_EQ(kayitli.size(), 1u);
  EXPECT_EQ(kayitli[0].tur, CihazTuru::Ios);
  EXPECT_EQ(kayitli[0].son, (SonKip{2048, 1536, 60}));
  // `son` records the agreed mode and `panel` the peer's reported screen, including its dpi.
  EXPECT_EQ(kayitli[0].panel, (Panel{2048, 1536, 60, 264}));
}

// The `kablo` flag passed to `oturum_calistir` is copied into the OnayIstegi as it stands; a false
// answer then ends in a refusal.
TEST_P(OturumElSikisma, KablodanGelenOnayIstegiKabloluOlduguSoyler) {
  OturumDuzeni d({.tasima = GetParam(), .kablo = true, .eslesme_acik = true});
  auto tk = kimlik_uret();
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk, "Kablolu Tablet");
    EXPECT_TRUE(co_await t.tanis());
    EXPECT_TRUE(co_await t.oku_tur<mesaj::EslesmeKodu>());
    auto istek = co_await d.onaylar->al(10s);
    EXPECT_TRUE(istek);
    EXPECT_TRUE(istek->kablo);
    istek->cevap.gonder(false);
    auto karar = co_await t.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar && !karar->kabul);
    co_await d.olay_bekle<olay::Koptu>();
  }());
}

TEST_P(OturumElSikisma, YeniCihazOnaylaEslesir) {
  OturumDuzeni d({.tasima = GetParam(), .eslesme_acik = true});
  auto tk = kimlik_uret();
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk, "Yeni Tablet");
    EXPECT_TRUE(co_await t.tanis());
    auto kod = co_await t.oku_tur<mesaj::EslesmeKodu>();
    EXPECT_TRUE(kod);
    // The code message carries ESLESME_SURESI as `sure_sn`.
    EXPECT_EQ(kod->sure_sn, 60u);
    // The tablet computes the same code from the same binding.
    EXPECT_EQ(kod->kod, eslesme_kodu(d.kimlik->acik(), tk.acik(), t.baglanti()->kanal_bagi()));

    auto istek = co_await d.onaylar->al(10s);
    EXPECT_TRUE(istek);
    EXPECT_EQ(istek->ad, "Yeni Tablet");
    EXPECT_EQ(istek->kod, kod->kod);
    EXPECT_EQ(istek->tur, CihazTuru::Ios);
    EXPECT_EQ(istek->ekran, (OnayIstegi::Ekran{2048, 1536, 60}));
    // The address comes from the connection's remote endpoint, which is loopback here.
    EXPECT_EQ(istek->adres.to_string(), "127.0.0.1");
    EXPECT_FALSE(istek->kablo);
    istek->cevap.gonder(true);

    auto karar = co_await t.oku_tur<mesaj::Karar>();
    EXPECT_TRUE(karar && karar->kabul);
    co_await d.olay_bekle<olay::Baglandi>();
    EXPECT_FALSE(d.eslesme_acik->load());  // one approval admits one device
    EXPECT_TRUE(d.taninanlar->ile([&](TaninanDeposu& dp) { return dp.taniniyor_mu(tk.acik()); }));

    // Another new device now meets closed pairing, even though the first still runs… but the
    // limit is one tablet: leave first.
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
    auto t2 = co_await d.tablet_bagla(kimlik_uret());
    EXPECT_TRUE(co_await t2.tanis());
    EXPECT_EQ(co_await red_oku(t2),
              "bu bilgisayar şu an yeni cihaz kabul etmiyor: bilgisayarda Ravez Oduvavi'de \"Cihaz Ekle\"yi açın");
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(son_koptu(v).neden, "tanınmayan cihaz reddedildi (Cihaz Ekle kapalı)");
    EXPECT_FALSE(son_koptu(v).acik);
  }());
}

// Three ways approval fails, all mapped to false by `cevap_bekle`. Hayir answers false, Dusur
// destroys the request so the wait sees Dusuruldu, and Sessiz keeps it alive but unanswered until
// the 200 ms deadline passes.
TEST_P(OturumElSikisma, OnaylanmayanCihazReddedilir) {
  enum class Cevap { Hayir, Dusur, Sessiz };
  for (auto cevap : {Cevap::Hayir, Cevap::Dusur, Cevap::Sessiz}) {
    DuzenAyari ayar{.tasima = GetParam(), .eslesme_acik = true};
    ayar.sureler.onay = 200ms;  // the 60-second wait, shortened
    OturumDuzeni d(ayar);
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await d.tablet_bagla(kimlik_uret());
      EXPECT_TRUE(co_await t.tanis());
      EXPECT_TRUE(co_await t.oku_tur<mesaj::EslesmeKodu>());
      auto istek = co_await d.onaylar->al(10s);
      EXPECT_TRUE(istek);
      EXPECT_EQ(istek->bekleme, 200ms);
      std::optional<OnayIstegi> tutulan;
      if (cevap == Cevap::Hayir) istek->cevap.gonder(false);
      if (cevap == Cevap::Sessiz) tutulan = std::move(*istek);  // held, never answered
      // Overwriting `istek` destroys the request it still holds. In the Sessiz case it was moved
      // out first, so the live request survives in `tutulan`.
      istek = std::unexpected(ortak::KanalHatasi::Bos);           // drops it in the Dusur case
      EXPECT_EQ(co_await red_oku(t), "bilgisayarda onaylanmadı");
      auto v = co_await d.koptuya_kadar();
      EXPECT_EQ(son_koptu(v).neden, "onaylanmadı");
      EXPECT_FALSE(son_koptu(v).acik);
      EXPECT_FALSE(baglandi_var(v));
      // The session stopped waiting: a late answer finds nobody.
      if (tutulan) {
        // The receiving side went away when `cevap_bekle` returned, so the held sender reports
        // closed and a late send fails.
        EXPECT_TRUE(tutulan->cevap.kapali());
        EXPECT_FALSE(tutulan->cevap.gonder(true));
      }
    }());
    // A refusal leaves pairing open and the store empty: the switch is cleared and the device
    // added only after a true answer.
    EXPECT_TRUE(d.eslesme_acik->load());
    EXPECT_TRUE(d.taninanlar->ile([](TaninanDeposu& dp) { return dp.cihazlar().empty(); }));
  }
}

// With the approval receiver gone, the request cannot be sent, and the session ends with "onay
// soracak arayüz yok".
TEST_P(OturumElSikisma, OnaySoracakArayuzYoksa) {
  OturumDuzeni d({.tasima = GetParam(), .eslesme_acik = true});
  d.onaylar.reset();
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(kimlik_uret());
    EXPECT_TRUE(co_await t.tanis());
    auto v = co_await d.koptuya_kadar();
    EXPECT_EQ(son_koptu(v).neden, "onay soracak arayüz yok");
    // No refusal: after the pairing code (which the close may overtake) the connection just ends.
    for (;;) {
      auto m = co_await t.oku();
      if (!m) break;
      EXPECT_TRUE(std::holds_alternative<mesaj::EslesmeKodu>(*m));
    }
  }());
}

// Versions 3 and 5 sit on either side of PROTOKOL_SURUMU. A lower tablet version asks the tablet
// to update; a higher one asks the computer.
TEST_P(OturumElSikisma, SurumUyusmazligi) {
  struct Satir { std::uint16_t surum; std::string red, neden; };
  for (auto& s : std::vector<Satir>{
           {3, "sürüm uyuşmuyor: tabletteki Ravez Oduvavi'i güncelleyin", "sürüm uyuşmuyor (3)"},
           {5, "sürüm uyuşmuyor: bilgisayardaki Ravez Oduvavi'i güncelleyin", "sürüm uyuşmuyor (5)"},
       }) {
    OturumDuzeni d({.tasima = GetParam()});
    auto tk = kimlik_uret();
    d.tani(tk);
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await d.tablet_bagla(tk);
      // Only the control stream is opened here, so the test writes its own Merhaba with the chosen
      // version.
      co_await t.kontrol_ac();
      const Mesaj eski = mesaj::Merhaba{"eski", tk.acik(), s.surum};
      co_await t.gonder(eski);
      // The host still sends its own hello before refusing, so the tablet learns the host's
      // version.
      EXPECT_TRUE(co_await t.oku_tur<mesaj::Merhaba>());
      EXPECT_EQ(co_await red_oku(t), s.red);
      auto v = co_await d.koptuya_kadar();
      EXPECT_EQ(son_koptu(v).neden, s.neden);
      EXPECT_FALSE(son_koptu(v).acik);
    }());
  }
}

TEST_P(OturumElSikisma, KotuGirisKarsiligiYalnizcaKapanis) {
  // Each case: what the tablet does after opening the control stream, and the host's reason.
  enum class Ne { IlkMesajYanlis, ImzaYerineBaskasi, KotuImza, BaskaBaglantininImzasi, RolHost, KisaImza,
                  BilgiYerineBaskasi, Dar, Alcak, Genis, Yuksek, KodekYok, CozulemezCerceve, DevCerceve };
  struct Satir { Ne ne; std::string neden; };
  // Each row fails one check of the handshake. Every failure returns an error without `reddet`, so
  // the tablet gets a close and never a Karar.
  const std::vector<Satir> tablo{
      {Ne::IlkMesajYanlis, "ilk mesaj Merhaba değil"},
      {Ne::ImzaYerineBaskasi, "imza bekleniyordu"},
      {Ne::KotuImza, "tabletin imzası geçersiz"},
      {Ne::BaskaBaglantininImzasi, "tabletin imzası geçersiz"},
      {Ne::RolHost, "tabletin imzası geçersiz"},
      {Ne::KisaImza, "tabletin imzası geçersiz"},
      {Ne::BilgiYerineBaskasi, "tablet bilgisi bekleniyordu"},
      {Ne::Dar, "tablet bilgisi geçersiz"},
      {Ne::Alcak, "tablet bilgisi geçersiz"},
      {Ne::Genis, "tablet bilgisi geçersiz"},
      {Ne::Yuksek, "tablet bilgisi geçersiz"},
      {Ne::KodekYok, "tablet bilgisi geçersiz"},
      {Ne::CozulemezCerceve, ""},  // the decoder's words
      {Ne::DevCerceve, "çerçeve çok büyük (1048577 bayt)"},
  };
  // One fixture and one known key serve every row in turn.
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  for (auto& s : tablo) {
    d.calistir([&]() -> awaitable<void> {
      auto t = co_await d.tablet_bagla(tk);
      co_await t.kontrol_ac();
      auto bag = t.baglanti()->kanal_bagi();
      auto bilgi = ornek_tablet_bilgisi();
      std::vector<Mesaj> gidecek;
      switch (s.ne) {
        case Ne::IlkMesajYanlis:
          // A signature sent in place of the first hello.
          gidecek = {mesaj::Imza{imzala(tk, ROL_TABLET, bag)}};
          break;
        case Ne::CozulemezCerceve:
        case Ne::DevCerceve:
          break;
        default:
          gidecek = {mesaj::Merhaba{"t", tk.acik(), PROTOKOL_SURUMU}};
      }
      // `baska` differs from the real binding in one bit. A signature over it does not verify
      // against the connection's own binding.
      KanalBagi baska = bag;
      baska[0] ^= 1;
      auto imza = imzala(tk, ROL_TABLET, bag);
      switch (s.ne) {
        case Ne::ImzaYerineBaskasi: gidecek.push_back(mesaj::TabletBilgisi{bilgi}); break;
        // One flipped bit inside an otherwise valid signature.
        case Ne::KotuImza: imza[10] ^= 0x40; gidecek.push_back(mesaj::Imza{imza}); break;
        case Ne::BaskaBaglantininImzasi: gidecek.push_back(mesaj::Imza{imzala(tk, ROL_TABLET, baska)}); break;
        // Signed with the host's role, which `imza_dogrula` rejects because it checks ROL_TABLET.
        case Ne::RolHost: gidecek.push_back(mesaj::Imza{imzala(tk, ROL_HOST, bag)}); break;
        // One byte too short.
        case Ne::KisaImza: imza.pop_back(); gidecek.push_back(mesaj::Imza{imza}); break;
        case Ne::BilgiYerineBaskasi:
          gidecek.push_back(mesaj::Imza{imza});
          // A battery message arrives where TabletBilgisi is expected.
          gidecek.push_back(mesaj::Pil{50, true});
          break;
        case Ne::Dar:
        case Ne::Alcak:
        case Ne::Genis:
        case Ne::Yuksek:
        case Ne::KodekYok:
          // Each value is one past a limit: 639 < 640, 479 < 480, and 16385 > 16384 on either
          // side.
          if (s.ne == Ne::Dar) bilgi.genislik = 639;
          if (s.ne == Ne::Alcak) bilgi.yukseklik = 479;
          if (s.ne == Ne::Genis) bilgi.genislik = 16385;
          if (s.ne == Ne::Yuksek) bilgi.yukseklik = 16385;
          if (s.ne == Ne::KodekYok) bilgi.kodekler.clear();
          gidecek.push_back(mesaj::Imza{imza});
          gidecek.push_back(mesaj::TabletBilgisi{bilgi});
          break;
        default: break;
      }
      for (auto& m : gidecek) co_await t.gonder(m);
      // Built outside the co_await: g++ 12 cannot put an initializer list's array in a coroutine frame.
      std::vector<std::uint8_t> ham;
      // The row's comment marks a tag the decoder does not know; only the absence of a Karar is
      // checked, not the reason.
      if (s.ne == Ne::CozulemezCerceve) ham = std::vector<std::uint8_t>{0, 0, 0, 1, 15};  // message tag 15
      // Read as a big-endian length, these bytes give 0x00100001 = 1048577, the size the expected
      // reason names.
      if (s.ne == Ne::DevCerceve) ham = std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x01};
      if (!ham.empty()) co_await t.ham_gonder(std::move(ham));
      auto v = co_await d.koptuya_kadar();
      if (!s.neden.empty()) {
        EXPECT_EQ(son_koptu(v).neden, s.neden) << static_cast<int>(s.ne);
      }
      EXPECT_FALSE(son_koptu(v).acik);
      EXPECT_FALSE(baglandi_var(v));
      // No refusal was sent: at most the host's own hello and signature, then the close (which may
      // overtake them).
      for (;;) {
        auto m = co_await t.oku();
        if (!m) break;
        EXPECT_FALSE(std::holds_alternative<mesaj::Karar>(*m)) << static_cast<int>(s.ne);
      }
      auto k = co_await t.baglanti()->kapanis();
      EXPECT_EQ(k.neden, "bitti");
    }());
  }
  // No row got as far as the factory, so no frame source was ever built.
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.olusturma; }), 0);
}

// The limits are inclusive, since the host rejects only with < and >, so sides exactly on them are
// accepted.
TEST_P(OturumElSikisma, EkranSinirlarindaKabul) {
  OturumDuzeni d({.tasima = GetParam()});
  auto tk = kimlik_uret();
  d.tani(tk);
  for (auto [g, y] : {std::pair{640u, 480u}, std::pair{16384u, 16384u}, std::pair{16384u, 480u}}) {
    d.calistir([&]() -> awaitable<void> {
      auto bilgi = ornek_tablet_bilgisi();
      bilgi.genislik = g;
      bilgi.yukseklik = y;
      auto t = co_await d.tablet_bagla(tk);
      EXPECT_TRUE(co_await t.tanis(bilgi));
      auto karar = co_await t.oku_tur<mesaj::Karar>();
      EXPECT_TRUE(karar && karar->kabul) << g << "×" << y;
      co_await t.ayril();
      co_await d.olay_bekle<olay::Koptu>();
    }());
  }
}

TEST(OturumCihazAdi, DenetimVeYonKarakterleriAtilirAltmisDortKarakter) {
  struct Satir { std::string gelen, beklenen; };
  std::string uzun;
  // "ğ" is two bytes in UTF-8. Cutting 70 of them to 64 proves the limit counts characters, not
  // bytes.
  for (int i = 0; i < 70; ++i) uzun += "ğ";
  std::string kesik;
  for (int i = 0; i < 64; ++i) kesik += "ğ";
  // The rows cover C0 and C1 controls (\x7f and U+0085) and bidirectional characters, which are
  // removed. U+200B is kept because it is not in the list. The 60 + 10 row shows removal happens
  // before the cut, giving 60 a and 4 b.
  const std::vector<Satir> tablo{
      {"Ayşe'nin iPad'i", "Ayşe'nin iPad'i"},
      {"a\nb\tc\x7f" "d\xC2\x85" "e", "abcde"},
      // Overrides, embeddings, isolates and marks that would make the name read otherwise.
      {"tablet\u202Etxt.exe", "tablettxt.exe"},
      {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061Cx", "x"},
      {"\u200Bsıfır genişlik kalır", "\u200Bsıfır genişlik kalır"},
      {uzun, kesik},
      {std::string(60, 'a') + "\u202E" + std::string(10, 'b'), std::string(60, 'a') + "bbbb"},
      {"", ""},
  };
  for (auto& s : tablo) EXPECT_EQ(cihaz_adi_temizle(s.gelen), s.beklenen) << s.gelen;
}

// The cleaned name is the one used in the approval request, the Baglandi event and the store
// alike.
TEST_P(OturumElSikisma, CihazAdiTemizlenerekGosterilirVeSaklanir) {
  OturumDuzeni d({.tasima = GetParam(), .eslesme_acik = true});
  auto tk = kimlik_uret();
  const std::string ad = "Ali\u202Egpj.exe\x01" + std::string(100, 'x');
  // "Ali" and "gpj.exe" make 10 characters after cleaning, and 54 x bring the name to the
  // 64-character limit.
  const std::string temiz = "Aligpj.exe" + std::string(54, 'x');
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(tk, ad);
    EXPECT_TRUE(co_await t.tanis());
    EXPECT_TRUE(co_await t.oku_tur<mesaj::EslesmeKodu>());
    auto istek = co_await d.onaylar->al(10s);
    EXPECT_TRUE(istek);
    if (!istek) co_return;
    EXPECT_EQ(istek->ad, temiz);
    istek->cevap.gonder(true);
    EXPECT_TRUE(co_await t.oku_tur<mesaj::Karar>());
    auto b = co_await d.olay_bekle<olay::Baglandi>();
    EXPECT_EQ(b.ad, temiz);
    co_await t.ayril();
    co_await d.olay_bekle<olay::Koptu>();
  }());
  auto kayitli = d.taninanlar->ile([](TaninanDeposu& dp) { return dp.cihazlar(); });
  ASSERT_EQ(kayitli.size(), 1u);
  EXPECT_EQ(kayitli[0].ad, temiz);
}

TEST_P(OturumElSikisma, AyrilanTabletinOnayIstegiGeriCekilir) {
  DuzenAyari ayar{.tasima = GetParam(), .eslesme_acik = true};
  ayar.sureler.onay = 60s;  // the real wait: the end must come from the connection, not the clock
  OturumDuzeni d(ayar);
  std::optional<OnayIstegi> istek;
  d.calistir([&]() -> awaitable<void> {
    auto t = co_await d.tablet_bagla(kimlik_uret());
    EXPECT_TRUE(co_await t.tanis());
    EXPECT_TRUE(co_await t.oku_tur<mesaj::EslesmeKodu>());
    auto i = co_await d.onaylar->al(10s);
    EXPECT_TRUE(i);
    if (!i) co_return;
    istek = std::move(*i);
    // The slot is taken before the code is sent, so it is already counted while approval is
    // pending.
    EXPECT_EQ(d.sunucu->aktif.load(), 1u);
    // The tablet leaves while its approval is pending.
    t.baglanti()->kapat(0, "vazgeçti");
    auto v = co_await d.koptuya_kadar();
    EXPECT_TRUE(son_koptu(v).neden.starts_with("bağlantı koptu")) << son_koptu(v).neden;
    EXPECT_FALSE(son_koptu(v).acik);
    EXPECT_FALSE(baglandi_var(v));
  }());
  // Nobody waits for the answer any more: approving it now changes nothing.
  ASSERT_TRUE(istek);
  // After the session, the abandoned request's answer side is closed, so approving it now fails.
  EXPECT_TRUE(istek->cevap.kapali());
  EXPECT_FALSE(istek->cevap.gonder(true));
  // The slot is back, nothing was stored, pairing is still open, and no frame source was built.
  EXPECT_EQ(d.sunucu->aktif.load(), 0u);
  EXPECT_TRUE(d.taninanlar->ile([](TaninanDeposu& dp) { return dp.cihazlar().empty(); }));
  EXPECT_TRUE(d.eslesme_acik->load());
  EXPECT_EQ(d.kayit->oku([](auto& r) { return r.olusturma; }), 0);
}
