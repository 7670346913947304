/*
 * Wires a shell onto a test host and the fake application, with recording fakes for opening
 * targets, updating and scheduled tasks. Kapi stands in for the shell's sleep: each wait is
 * recorded and blocks until the test opens the gate. The command helpers send a page command, then
 * run main-thread work until the answer arrives. They also count the "durum" events sent in
 * between.
 */
#include "app/kabuk/test/kabuk_duzeni.hpp"

#include "app/kabuk/calistir.hpp"

namespace app::test {

ortak::Sonuc<> KayitliAcici::hedef_ac(const std::string& hedef) {
  std::lock_guard k(kilit_);
  // While an error is set, calls fail without recording anything.
  if (hata_) return ortak::hata(*hata_);
  kayitlar_.push_back("hedef " + hedef);
  return {};
}

ortak::Sonuc<> KayitliAcici::dosyayi_goster(const std::filesystem::path& yol) {
  std::lock_guard k(kilit_);
  if (hata_) return ortak::hata(*hata_);
  kayitlar_.push_back("goster " + yol.string());
  return {};
}

std::vector<std::string> KayitliAcici::kayitlar() const {
  std::lock_guard k(kilit_);
  return kayitlar_;
}

void KayitliAcici::hata_ver(std::optional<std::string> mesaj) {
  std::lock_guard k(kilit_);
  hata_ = std::move(mesaj);
}

ortak::Sonuc<std::optional<std::string>> SahteGuncelleyici::denetle() { return denetim; }

ortak::Sonuc<> SahteGuncelleyici::indir_ve_kur(masaustu::Uygulama&, const std::function<void()>&) {
  return ortak::hata(std::string(YENI_SURUM_YOK));
}

ortak::Sonuc<> SahteGorevler::giris_gorevi_ayarla(bool acik) {
  etkin = acik;
  return {};
}

// The duration is recorded and waiters are notified before blocking, so bekleyen sees the call.
// After ac(), every wait returns at once because the gate never closes again.
void Kapi::bekle(std::chrono::nanoseconds sure) {
  std::unique_lock k(kilit_);
  sureler_.push_back(sure);
  cv_.notify_all();
  cv_.wait(k, [&] { return acik_; });
}

void Kapi::ac() {
  std::lock_guard k(kilit_);
  acik_ = true;
  cv_.notify_all();
}

bool Kapi::bekleyen(std::size_t n) {
  std::unique_lock k(kilit_);
  return cv_.wait_for(k, std::chrono::seconds(5), [&] { return sureler_.size() >= n; });
}

std::vector<std::chrono::nanoseconds> Kapi::sureler() const {
  std::lock_guard k(kilit_);
  return sureler_;
}

KabukDuzeni::KabukDuzeni(std::vector<std::string> argumanlar) {
  // The host must exist before its pieces go into the shell. The shell must be filled before
  // kabuk_kurulumu builds the fake application from it.
  h.kur();
  kabuk->host = h.host;
  kabuk->yurutucu = h.havuz.get_executor();
  kabuk->guncelleyici = guncelleyici;
  kabuk->acici = acici;
  kabuk->gorevler = gorevler;
  kabuk->saat = &h.saat;
  kabuk->uyu = [k = kapi](std::chrono::nanoseconds s) { k->bekle(s); };
  // The program path comes first and the extra arguments follow it.
  kabuk->argumanlar = {"dovuv-avuzora-vuve"};
  kabuk->argumanlar.insert(kabuk->argumanlar.end(), argumanlar.begin(), argumanlar.end());
  sahte = std::make_unique<masaustu::test::SahteUygulama>(kabuk_kurulumu(kabuk));
  kabuk->uygulama = sahte->uygulama;
  kabuk->giris_kur(**sahte);
}

KabukDuzeni::~KabukDuzeni() {
  // The gate opens before the host stops, so threads blocked in the shell's sleep can finish.
  kapi->ac();  // the fallback threads end
  h.host->durdur();
}

ortak::Sonuc<> KabukDuzeni::hazirla() {
  auto r = app::hazirla(kabuk, **sahte);
  isle();
  return r;
}

std::future<KabukDuzeni::Cevap> KabukDuzeni::komut_gonder(const std::string& komut, std::string_view args,
                                                         const std::string& etiket) {
  auto vaat = std::make_shared<std::promise<Cevap>>();
  auto gelecek = vaat->get_future();
  auto d = ortak::json::ayristir(args);
  // Bad JSON gives a future that is already ready, with the parse error and a count of 0.
  if (!d) {
    vaat->set_value(Cevap{ortak::hata(d.error()), 0});
    return gelecek;
  }
  // The count is taken before sending, and the answer callback subtracts it. The callback captures
  // this, so the fixture must outlive the answer.
  auto once = durum_sayisi();
  sahte->uygulama->komut_al(masaustu::Cagri{
      komut, std::move(*d), etiket, masaustu::Yanit([this, vaat, once](ortak::Sonuc<masaustu::JsonDeger> s) {
        vaat->set_value(Cevap{std::move(s), durum_sayisi() - once});
      })});
  return gelecek;
}

KabukDuzeni::Cevap KabukDuzeni::bekle(std::future<Cevap>& cevap) {
  // isleyerek_bekle polls for about five seconds. If no answer comes, the result is an error with
  // a count of 0.
  if (!isleyerek_bekle([&] { return cevap.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
    return {ortak::hata("yanıt gelmedi"), 0};
  return cevap.get();
}

KabukDuzeni::Cevap KabukDuzeni::komut(const std::string& komut, std::string_view args, const std::string& etiket) {
  auto c = komut_gonder(komut, args, etiket);
  return bekle(c);
}

std::size_t KabukDuzeni::durum_sayisi() const {
  std::size_t n = 0;
  // Counts every "durum" event the fake platform has recorded so far.
  for (auto& [ad, _] : sahte->platform->olaylar()) n += ad == "durum";
  return n;
}

std::optional<masaustu::PencereDurumu> KabukDuzeni::pencere(std::string_view etiket) {
  auto p = sahte->uygulama->pencere(etiket);
  if (!p) return std::nullopt;
  auto d = p->durum();
  if (!d) return std::nullopt;
  return *d;
}

std::vector<std::string> KabukDuzeni::pencere_etiketleri() {
  std::vector<std::string> r;
  for (auto& d : sahte->uygulama->pencereler().hepsi()) r.push_back(d.ayar.etiket);
  return r;
}

}  // namespace app::test
