#pragma once
// The host service: the one object of the process that owns the application settings, the known
// devices, the usage records, the rows of the live sessions, the pending approval and the other
// status parts, and that runs the listener, discovery, the clipboard watch and the network watch.
//
// Each part that changes after creation sits behind a lock of its own, held only to copy or
// update. Where two are held at once they are taken in this order: `baglilar`, `kullanim`, the
// known-device store, `uygulama`; `kesif` before `uygulama`; the listener's state before `sunucu`
// and before `kesif`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include "app/host/ag.hpp"
#include "app/host/bekleyici.hpp"
#include "app/host/durum.hpp"
#include "app/host/kablo_baslat.hpp"
#include "app/host/kullanim.hpp"
#include "app/host/pano.hpp"
#include "app/host/platform.hpp"
#include "app/host/uygulama_ayari.hpp"
#include "app/host/veri_kilidi.hpp"
#include "ekran/kaynak.hpp"
#include "ekran/kesif.hpp"
#include "ekran/oturum_ortami.hpp"
#include "ekran/taninan_deposu.hpp"
#include "ortak/kilitli.hpp"
#include "ortak/saat.hpp"
#include "ortak/tek_seferlik.hpp"
#include "ortak/yayin.hpp"
#include "sistem/ortam.hpp"
#include "sistem/pano.hpp"

namespace ekran {
class Sunucu;
}

namespace app {

inline constexpr std::uint16_t HOST_PORTU = 7180;

// What the host takes from its surroundings. The defaults are the running system's; tests inject
// their own folder, ports, clock, clipboard, waits, network and platform.
struct HostAyari {
  // APPDATA, XDG_CONFIG_HOME, HOME (the data folder), COMPUTERNAME, RAVEZ_SANAL_MAKINE and DISPLAY
  // (the clipboard); required
  const sistem::Ortam* ortam = nullptr;
  // The data folder as the process decided it at start (the program holds it locked before the
  // host is built); when not given the host decides it from `ortam` and takes the lock itself.
  std::optional<VeriKlasoru> veri;
  const ortak::Saat* saat = &ortak::SistemSaati::ortak();
  // None: this machine's (platform_panosu).
  std::shared_ptr<sistem::Pano> pano;

  asio::ip::address dinleme_adresi = asio::ip::address_v4::any();  // QUIC and discovery
  std::uint16_t quic_portu = HOST_PORTU;
  std::uint16_t kesif_portu = ekran::KESIF_PORTU;

  // The local address towards the probe address (network watch).
  std::function<std::optional<asio::ip::address>()> yerel_adres = [] { return yerel_adres_bul(); };
  // The pauses of the threads "pano" and "ag"; real waits when not given.
  std::unique_ptr<Bekleyici> pano_bekleyici;
  std::unique_ptr<Bekleyici> ag_bekleyici;

  // Builds the frame-source factory once the listener is up (no output chosen by name, extend mode
  // on the virtual display); the main screen's size; whether the virtual display driver is
  // installed; whether the process runs elevated. The last two are asked once. Each one left empty
  // is this machine's (platform_kancalari over the simulated machine of sanal_makine_klasoru).
  std::function<std::shared_ptr<ekran::KaynakFabrikasi>()> fabrika;
  std::function<std::pair<std::int32_t, std::int32_t>()> ekran_boyutu;
  std::function<bool()> surucu_kurulu_mu;
  std::function<bool()> yonetici_mi = [] { return app::yonetici_mi(); };

  // Event-log lines without their line end; standard error when not given.
  std::function<void(std::string_view)> gunluk;
  // The cable tasks the listener starts: this machine's by default; none when empty.
  std::optional<KabloAyari> kablo = KabloAyari{};
  // Tests shorten the sessions' waits and send received files elsewhere.
  std::optional<ekran::OturumSureleri> oturum_sureleri;
  std::optional<std::filesystem::path> indirme_klasoru;
};

// The pending approval: what the user is shown, and the waiting session's answer.
struct BekleyenOnay {
  OnayTeklifi teklif;
  ortak::TekSeferlikGonderici<bool> cevap;
};

// The last file transfer, and for an outgoing one the device it goes to: progress of any other
// transfer must not move it.
struct DosyaKaydi {
  DosyaDurumu durum;
  std::optional<ekran::AcikAnahtar> giden;
};

// The discovery switch: the responder while it runs, and what it needs to start one. The listener
// fills in the executor and its port once its endpoint is open; until then (and for good after a
// failed start) no responder starts.
struct KesifYuvasi {
  std::optional<asio::any_io_executor> yurutucu;
  std::uint16_t quic_portu = 0;  // the port the listener holds
  std::unique_ptr<ekran::KesifGorevi> gorev;
};

class Host {
 public:
  // Takes the data folder (VeriKilidi: created owner-only when missing, refused when it is not the
  // user's own or another copy holds it; the lock lasts as long as the host, or until
  // veri_klasorunu_birak), then reads it in this order: uygulama.json, COMPUTERNAME,
  // taninanlar.json, kullanim.json. Missing or refused files give defaults; a file that is there but
  // does not read whole is kept aside beside it and reported (kayit_uyar); nothing else is written.
  // A refused folder is not read: the host keeps defaults, every write is refused with the folder's
  // error, the listener's start fails with it, and the display platform has no machine folder (a
  // fresh machine that lives only in this process).
  static std::shared_ptr<Host> yeni(HostAyari ayar);

  // Stops and joins the threads, stops discovery and closes the endpoint (durdur).
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts the threads "pano" and "ag" and spawns the listener on `yurutucu`; returns at once.
  // Called once. `durum_bildir` pushes the status; `cihaz_ekle_ac` opens or raises the add-device
  // window; both may be called from any thread. A refused thread is left out silently.
  static void baslat(const std::shared_ptr<Host>& host, asio::any_io_executor yurutucu,
                     std::function<void()> durum_bildir, std::function<void()> cihaz_ekle_ac);

  // Ends everything baslat started: joins the watcher threads and the clipboard writer, stops
  // discovery, closes the QUIC endpoint and drops the session server, so that the sessions, the
  // listener, the event loop and the approval task end on their own. Called at exit (and by the
  // destructor); never from a watcher thread. Idempotent.
  void durdur();

  // --- operations behind the commands (none pushes the status itself) ---

  // The settings' name trimmed, or `sistem_adi` when that is empty.
  std::string gorunen_ad() const;
  UygulamaAyari uygulama_ayari() const;
  // Cleans the name, stores one tablet, writes uygulama.json, then replaces the settings; a changed
  // shown name restarts discovery and renames the session server. Error: the system's text.
  ortak::Sonuc<> uygulama_yaz(UygulamaAyari ayar);
  // Discovery runs exactly while `ag_gorunur` is on (and the listener is up).
  void kesif_ayarla();
  // Names the current network ("" removes the name). "bilgisayar bir ağa bağlı değil".
  ortak::Sonuc<> ag_adi(std::string_view ad);
  // The device's settings on the current network. "geçersiz cihaz anahtarı", or the store's error.
  ortak::Sonuc<> ayar_yaz(std::string_view acik, const ekran::CihazAyari& ayar);
  // Gives the device its own settings on the current network, or takes them away.
  ortak::Sonuc<> profil(std::string_view acik, bool acik_mi);
  // Ends the device's session and removes its records.
  ortak::Sonuc<> unut(std::string_view acik);
  // Closes the device's live connections, or every one without a key, with "Mac'te bağlantı
  // kesildi". A key of no live device is no error.
  void baglantiyi_kes(std::optional<std::string_view> acik);
  // Hands the file to the device's session. "geçersiz cihaz anahtarı", "cihaz bağlı değil",
  // "oturum yok".
  ortak::Sonuc<> dosya_gonder(std::string_view acik, const std::filesystem::path& yol);
  // The live device's name, or "".
  std::string bagli_cihaz_adi(const ekran::AcikAnahtar& acik) const;

  // --- pairing approval ---

  // Answers the pending approval and removes it. With `kod`, only an approval showing that code
  // is answered; otherwise nothing changes.
  void onay_yanit(bool kabul, std::optional<std::string_view> kod = std::nullopt);
  // Opens or closes pairing and clears `son_ret`; closing refuses the pending approval.
  void eslesme(bool acik);

  // --- status, clipboard, network, exit ---

  Durum durum(bool giriste_baslat) const;
  // Whether a connected device shares the clipboard under its settings in force.
  bool pano_acik_mi() const;
  // Derives the network key and stores it; true when it changed.
  bool ag_yenile();
  // Records the row's session as ended now (counted from where the last save left it) and saves the
  // usage records.
  void kullanima_ekle(const BagliCihaz& satir);
  // Records every live session as ended now and saves the usage records.
  void cikista_kaydet();
  // Before a restart: saves the usage of every live session up to now and keeps the rows, which
  // count on from there should the program go on.
  void kullanimi_kaydet();

  // Nothing when the host holds its data folder; otherwise why it cannot use it ("program
  // kapanıyor" once it has let it go).
  ortak::Sonuc<> veri_klasoru_hazir() const;
  // At quit, once the usage is saved: lets the data folder go, so that a copy started meanwhile may
  // take it; the host's writes into it (settings, known devices, usage) are refused from now on.
  void veri_klasorunu_birak();
  // Waits up to `sure` until the listener has closed its endpoint (its UDP port is free again);
  // true at once when no listener was started.
  bool dinleyici_bitti(std::chrono::milliseconds sure);

  // Milliseconds since the Unix epoch on the host's clock.
  std::uint64_t simdi_ms() const { return saat_.unix_ms(); }
  const ortak::Saat& saat() const { return saat_; }
  // One line to the event log.
  void gunluge_yaz(std::string_view satir) const;
  // Tells the user that a stored file did not read whole: the line goes to the event log (standard
  // error) and into the status (`kayit_uyarisi`, lines joined with "\n"), where it stays.
  void kayit_uyar(std::string_view satir);
  // A received clipboard item, applied by the one writer in arrival order.
  void pano_uygula(ekran::PanoOgesi oge);

  // --- the parts ---
 private:
  explicit Host(HostAyari ayar);
  // Where a store file lives: in the data folder as it was judged; no file (nothing to read,
  // nothing written) while the folder is refused.
  ortak::DosyaYeri depo_yeri(std::string_view ad) const;

  HostAyari ayar_;
  // Ends the cable tasks at durdur.
  const ortak::DurdurmaPtr kablo_durdurma_ = ortak::Durdurma::yeni();
  const ortak::Saat& saat_;
  VeriKlasoru veri_;  // held until veri_klasorunu_birak or the end of the host
  // The same folder opened apart from the lock, which closing it would not let go; none when refused.
  const std::shared_ptr<const ortak::Tanimlayici> veri_klasoru_;
  std::atomic<bool> birakildi_{false};

 public:
  const std::filesystem::path klasor;  // the data folder; empty when none can be found

 private:

 public:
  UygulamaDeposu uygulama;
  const std::string sistem_adi;  // COMPUTERNAME, "Windows" when unset
  const ekran::TaninanlarPtr taninanlar;
  const std::shared_ptr<std::atomic<bool>> eslesme_acik;
  const std::shared_ptr<ekran::BagliOturumlar> baglantilar;  // shared with the sessions
  // Shared with the sessions: releases the frame sources of ended sessions off their path; the
  // program's quit waits for it.
  const std::shared_ptr<ekran::KaynakBirakici> kaynak_birakici = std::make_shared<ekran::KaynakBirakici>();
  ortak::Kilitli<std::vector<BagliCihaz>> baglilar;
  ortak::Kilitli<std::optional<BekleyenOnay>> onay;
  ortak::Kilitli<std::optional<std::string>> son_ret;
  ortak::Kilitli<std::optional<std::string>> hata;  // why the listener did not start
  // Stored files that did not read whole at this start, one line each (kayit_uyar).
  ortak::Kilitli<std::optional<std::string>> kayit_uyarisi;
  ortak::Kilitli<KullanimDeposu> kullanim;
  ortak::Kilitli<ortak::MonotonZaman> son_olcum_yayini;
  ortak::Yayin<ekran::HostMesaji> yayin;  // no receiver of its own; sessions subscribe
  const std::shared_ptr<std::atomic<unsigned>> en_cok_tablet;
  ortak::Kilitli<std::optional<DosyaKaydi>> dosya;
  ortak::Kilitli<GuncellemeDurumu> guncelleme;
  ortak::Kilitli<KesifYuvasi> kesif;
  ortak::Kilitli<std::shared_ptr<ekran::Sunucu>> sunucu;  // set once the listener is up

 private:
  friend asio::awaitable<void> dinleyici_gorevi(std::shared_ptr<Host> host, std::function<void()> durum_bildir,
                                                std::function<void()> cihaz_ekle_ac);
  void sunucuyu_adlandir(const std::string& ad);
  // Adds the row's usage from where its count stands up to `simdi`; the seconds counted.
  std::uint64_t kullanim_say(const BagliCihaz& satir, std::uint64_t simdi);
  // uygulama_yaz with `ayar_yazma_` already held.
  ortak::Sonuc<> uygulama_yaz_kilitli(UygulamaAyari ayar);

  std::mutex ayar_yazma_;  // one uygulama_yaz at a time; taken before any part's lock

  PanoEsitleme pano_esitleme_;
  // Built by baslat, ended by durdur (in reverse order of declaration).
  std::unique_ptr<PanoYazici> pano_yazici_;
  std::unique_ptr<PanoIzleyici> pano_izleyici_;
  std::unique_ptr<AgIzleyici> ag_izleyici_;
  std::mutex iplikler_;  // guards the three above across baslat and durdur

  // The listener's endpoint, closed by durdur. Once `durdu` is set the listener keeps nothing more
  // in the host, so a listener still starting up ends by itself.
  struct Calisma {
    bool durdu = false;
    ekran::tasima::UcNoktaPtr uc;
  };
  ortak::Kilitli<Calisma> calisma_;
  // The listener task: started by baslat, ended once it has let its endpoint go.
  struct DinleyiciSonu {
    std::mutex kilit;
    std::condition_variable cv;
    bool basladi = false, bitti = false;
  };
  std::shared_ptr<DinleyiciSonu> dinleyici_sonu_ = std::make_shared<DinleyiciSonu>();
  mutable std::once_flag sanal_ekran_soruldu_;
  mutable SanalEkranDurumu sanal_ekran_;
};

}  // namespace app
