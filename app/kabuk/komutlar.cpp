/*
 * Routes the shell's named commands to coroutine bodies on the shell's executor and answers each
 * call once its body finishes. `komut_dagit` finds the name in `KOMUT_ADLARI` and uses that
 * position to pick a body from `GOVDELER`. The body is spawned detached together with the shared
 * shell, the locked application and the moved call. A body reads its arguments with `ARGUMAN`,
 * which returns an argument error early. It then calls the host or a service and, for most
 * commands, pushes the status before answering `null`. The two update commands run their work on
 * the blocking pool through `engelleyende`.
 */
#include "app/kabuk/komutlar.hpp"

#include <algorithm>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "app/kabuk/pencereler.hpp"
#include "app/kabuk/tepsi.hpp"
#include "masaustu/arguman.hpp"
#include "ortak/engelleyen.hpp"
#include "ortak/tek_seferlik.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;
using masaustu::arguman;
using masaustu::JsonDeger;
using Cevap = ortak::Sonuc<JsonDeger>;

// Window labels have 1 to 32 characters.
constexpr std::size_t ETIKET_SINIRI = 32;

// One running command: what its body reaches.
struct Komut {
  // These references stay valid for the body's whole run, because `komut_gorevi` holds the shell,
  // application and call that they point to.
  Kabuk& kabuk;
  masaustu::Uygulama& uygulama;
  const masaustu::Cagri& cagri;

  void durum_yay() const { app::durum_yay(kabuk, uygulama); }
  // Null after a pushed status, or the operation's error with no push.
  Cevap yay_ve_bitir(const ortak::Sonuc<>& r) const {
    // On failure, the error is answered and no status is pushed.
    if (!r) return ortak::hata(r.error());
    durum_yay();
    return JsonDeger(nullptr);
  }
};

using Govde = asio::awaitable<Cevap> (*)(const Komut&);

// Reads one argument into `ad`, or ends the body with the argument error.
#define ARGUMAN(tur, ad, anahtar)                          \
  auto ad##_ = arguman<tur>(k.cagri, anahtar);             \
  if (!ad##_) co_return ortak::hata(std::move(ad##_.error())); \
  auto& ad = *ad##_

asio::awaitable<Cevap> durum(const Komut& k) { co_return ortak::json::yaz(durum_al(k.kabuk)); }

asio::awaitable<Cevap> unut(const Komut& k) {
  ARGUMAN(std::string, acik, "acik");
  co_return k.yay_ve_bitir(k.kabuk.host->unut(acik));
}

asio::awaitable<Cevap> baglantiyi_kes(const Komut& k) {
  // When the argument is missing, the host receives `std::nullopt` instead of a target.
  ARGUMAN(std::optional<std::string>, acik, "acik");
  // No push: the sessions' own ends report back.
  k.kabuk.host->baglantiyi_kes(acik ? std::optional<std::string_view>(*acik) : std::nullopt);
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> eslesme(const Komut& k) {
  ARGUMAN(bool, acik, "acik");
  k.kabuk.host->eslesme(acik);
  k.durum_yay();
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> onay_yanit(const Komut& k) {
  ARGUMAN(bool, kabul, "kabul");
  // The code the page showed: an answer meant for another request changes nothing.
  ARGUMAN(std::optional<std::string>, kod, "kod");
  k.kabuk.host->onay_yanit(kabul, kod ? std::optional<std::string_view>(*kod) : std::nullopt);
  k.durum_yay();
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> uygulama_yaz(const Komut& k) {
  ARGUMAN(UygulamaAyari, ayar, "ayar");
  co_return k.yay_ve_bitir(k.kabuk.host->uygulama_yaz(std::move(ayar)));
}

asio::awaitable<Cevap> giriste_baslat(const Komut& k) {
  ARGUMAN(bool, acik, "acik");
  co_return k.yay_ve_bitir(k.kabuk.giris->ayarla(acik));
}

asio::awaitable<Cevap> ac(const Komut& k) {
  ARGUMAN(std::string, hedef, "hedef");
  // Only known target names map to an address; any other name is answered with an error and
  // nothing is opened.
  auto adres = hedef_adresi(hedef);
  if (!adres) co_return ortak::hata("bilinmeyen hedef: " + hedef);
  co_return k.yay_ve_bitir(k.kabuk.acici->hedef_ac(*adres));
}

asio::awaitable<Cevap> pencere(const Komut& k) {
  ARGUMAN(std::string, ad, "ad");
  // The label must pass `pencere_etiketi_gecerli_mi` before any window is opened for it.
  if (!pencere_etiketi_gecerli_mi(ad))
    co_return ortak::hata(masaustu::arguman_hatasi(k.cagri.komut, "ad", "geçersiz pencere etiketi"));
  pencere_ac(k.kabuk, k.uygulama, ad);
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> menu_kapat(const Komut& k) {
  // The panel is hidden only if it exists; the hide result is ignored and the command always
  // answers `null`.
  if (auto panel = k.uygulama.pencere(PANEL_ETIKETI)) (void)panel->gizle();
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> cik(const Komut& k) {
  // The quit is requested with exit code 0 and the command answers at once.
  k.uygulama.cik(0);
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> ayar_yaz(const Komut& k) {
  ARGUMAN(std::string, acik, "acik");
  ARGUMAN(ekran::CihazAyari, ayar, "ayar");
  co_return k.yay_ve_bitir(k.kabuk.host->ayar_yaz(acik, ayar));
}

asio::awaitable<Cevap> profil(const Komut& k) {
  ARGUMAN(std::string, acik, "acik");
  ARGUMAN(bool, acik_mi, "acikMi");
  co_return k.yay_ve_bitir(k.kabuk.host->profil(acik, acik_mi));
}

asio::awaitable<Cevap> ag_adi(const Komut& k) {
  ARGUMAN(std::string, ad, "ad");
  co_return k.yay_ve_bitir(k.kabuk.host->ag_adi(ad));
}

// The user's choice in the framework's dialog, opened on the main thread; none when cancelled.
asio::awaitable<masaustu::DosyaSecimi> dosya_sec(masaustu::Uygulama& uygulama) {
  // A one-shot channel carries the dialog's answer from the main thread back to this coroutine.
  auto [gonderici, alici] = ortak::tek_seferlik<masaustu::DosyaSecimi>();
  // Only the dialog holds the sender: a dialog that ends without an answer reads as cancelled.
  auto g = std::make_shared<ortak::TekSeferlikGonderici<masaustu::DosyaSecimi>>(std::move(gonderici));
  (void)uygulama.ana_iplikte([&uygulama, g = std::move(g)]() mutable {
    uygulama.dosyalari_sec(std::string(DOSYA_SECME_BASLIGI),
                           [g = std::move(g)](masaustu::DosyaSecimi s) { g->gonder(std::move(s)); });
  });
  // Suspends until the dialog answers. If the sender is dropped without an answer, the selection
  // comes back empty and counts as cancelled.
  auto secim = co_await alici.al();
  if (!secim) co_return std::nullopt;
  co_return std::move(*secim);
}

asio::awaitable<Cevap> dosya_gonder(const Komut& k) {
  ARGUMAN(std::string, acik, "acik");
  ARGUMAN(std::optional<std::vector<std::string>>, yollar, "yollar");
  std::vector<fs::path> dosyalar;
  // Paths given in the call skip the dialog entirely.
  if (yollar) {
    dosyalar.assign(yollar->begin(), yollar->end());
  } else {
    auto secim = co_await dosya_sec(k.uygulama);
    if (!secim) co_return JsonDeger(nullptr);  // cancelled: nothing sent, nothing pushed
    dosyalar = std::move(*secim);
  }
  for (auto& yol : dosyalar) {
    // Entries that are not regular files, such as folders, missing paths or unreadable ones, are
    // skipped without an error.
    if (!yalniz_dosya_mi(yol)) continue;
    // Stops at the first failed send and answers its error. Files already sent stay sent, and no
    // status is pushed.
    if (auto r = k.kabuk.host->dosya_gonder(acik, yol); !r) co_return ortak::hata(r.error());
  }
  k.durum_yay();
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> dosya_goster(const Komut& k) {
  ARGUMAN(std::string, yol, "yol");
  if (auto r = k.kabuk.acici->dosyayi_goster(yol); !r) co_return ortak::hata(r.error());
  co_return JsonDeger(nullptr);
}

// The update commands wait on the network for up to minutes: their transfer runs on the blocking
// pool, never on a thread of the runtime that carries the sessions.
asio::awaitable<Cevap> guncelleme_denetle(const Komut& k) {
  // Copies the updater pointer into the job, so the job keeps it alive for the whole check.
  auto denetle = [g = k.kabuk.guncelleyici] { return g->denetle(); };
  auto r = co_await ortak::engelleyende(std::move(denetle));
  // The status is pushed before the answer, even after a failed check, so the page shows the
  // outcome first.
  k.durum_yay();  // the check's outcome is in the status, an error as well
  if (!r) co_return ortak::hata(r.error());
  // Nothing found is answered as `null`; a found version is answered as a JSON string of its text.
  if (!*r) co_return JsonDeger(nullptr);
  co_return ortak::json::metin_degeri(**r);
}

asio::awaitable<Cevap> guncelle_kur(const Komut& k) {
  // Capturing `k` by reference works because this coroutine stays suspended at the `co_await`
  // until the job returns. Progress pushes go through `durum_yay` from the blocking thread.
  auto kur = [&k] { return k.kabuk.guncelleyici->indir_ve_kur(k.uygulama, [&k] { k.durum_yay(); }); };
  auto r = co_await ortak::engelleyende(std::move(kur));
  // No push here: `indir_ve_kur` pushes its own progress and its end.
  if (!r) co_return ortak::hata(r.error());
  co_return JsonDeger(nullptr);
}

asio::awaitable<Cevap> yenilikler_goruldu(const Komut& k) {
  auto ayar = k.kabuk.host->uygulama_ayari();
  // Records the running version as the last one seen, which marks its release notes as read.
  ayar.son_surum = std::string(SURUM);
  co_return k.yay_ve_bitir(k.kabuk.host->uygulama_yaz(std::move(ayar)));
}

#undef ARGUMAN

// Positions must match `KOMUT_ADLARI` one for one; the array size is tied to that list, so a
// missing body does not compile.
constexpr std::array<Govde, KOMUT_ADLARI.size()> GOVDELER = {
    durum,        unut,         baglantiyi_kes,     eslesme,      onay_yanit,         uygulama_yaz, giriste_baslat,
    ac,           pencere,      menu_kapat,         cik,          ayar_yaz,           profil,       ag_adi,
    dosya_gonder, dosya_goster, guncelleme_denetle, guncelle_kur, yenilikler_goruldu,
};

asio::awaitable<void> komut_gorevi(std::shared_ptr<Kabuk> kabuk, masaustu::UygulamaTutamaci uygulama,
                                   std::shared_ptr<masaustu::Cagri> cagri, Govde govde) {
  // Lives in the coroutine frame, so the body's references remain valid across its suspensions.
  const Komut k{*kabuk, *uygulama, *cagri};
  auto cevap = co_await govde(k);
  // Each call is answered exactly once, with the body's result.
  cagri->yanit(std::move(cevap));
}

}  // namespace

bool komut_dagit(const std::shared_ptr<Kabuk>& kabuk, masaustu::Cagri& cagri) {
  // Linear search by exact name. An unknown name returns false and leaves the call unmoved.
  auto i = std::find(KOMUT_ADLARI.begin(), KOMUT_ADLARI.end(), cagri.komut);
  if (i == KOMUT_ADLARI.end()) return false;
  // Moved into shared ownership so the detached task can answer it later.
  auto c = std::make_shared<masaustu::Cagri>(std::move(cagri));
  auto uygulama = kabuk->uygulama.lock();
  // When the application is already gone, the call is answered at once with an error and still
  // counts as handled.
  if (!uygulama) {
    c->yanit(ortak::hata("uygulama kapanıyor"));
    return true;
  }
  // The body's index is the name's position; for example, "durum" is first in the list and gets
  // body 0.
  auto govde = GOVDELER[static_cast<std::size_t>(i - KOMUT_ADLARI.begin())];
  // Runs detached: results reach the caller only through `cagri->yanit`.
  asio::co_spawn(kabuk->yurutucu, komut_gorevi(kabuk, std::move(uygulama), std::move(c), govde), asio::detached);
  return true;
}

bool pencere_etiketi_gecerli_mi(std::string_view etiket) {
  // Accepts 1 to 32 characters, each a lowercase ASCII letter, a digit or a hyphen; "ayarlar"
  // passes, while "Ayarlar" and "" fail.
  return !etiket.empty() && etiket.size() <= ETIKET_SINIRI &&
         std::all_of(etiket.begin(), etiket.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::optional<std::string> hedef_adresi(std::string_view hedef) {
  if (hedef == "ekranlar") return "ms-settings:display";
  if (hedef == "apple-devices") return "ms-windows-store://pdp/?ProductId=9NP83LWLPZ9K";
  return std::nullopt;
}

bool yalniz_dosya_mi(const fs::path& yol) {
  std::error_code e;
  // A link to a regular file passes; a broken link or a status error gives false.
  auto durum = fs::status(yol, e);  // links followed
  return !e && fs::is_regular_file(durum);
}

}  // namespace app
