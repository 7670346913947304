/*
 * Test fixtures for the bridge. KopruDuzeni starts a WebKoprusu with test pages and an opener,
 * wraps it in an Uygulama with fake file and session services, and runs the application's loop on
 * its own thread until destruction. KayitliAcici is the default opener: it stores every opening,
 * end, change and focus under one mutex and hands out copies. DenemeSayfasi plays a page over HTTP
 * with the window id and secret headers. Its akis_ac thread reads the event stream, splits it into
 * JSON lines and queues them for satir and bekle.
 */
#include "masaustu/test/kopru_duzeni.hpp"

#include <future>

#include <fmt/format.h>

#include "masaustu/test/sahte_uygulama.hpp"

namespace masaustu::test {

void KayitliAcici::ac(const PencereDurumu& d, const std::string& adres, std::uint64_t acilis) {
  std::lock_guard k(kilit_);
  acilislar_.push_back({d.ayar.etiket, adres, acilis, d.gorunur});
}

void KayitliAcici::gidince(TarayiciPenceresiGitti gitti) {
  std::lock_guard k(kilit_);
  gitti_ = std::move(gitti);
}

// The callback is copied under the lock and called after releasing it, so the callback may use
// this object's other members.
void KayitliAcici::tarayici_penceresi_gitti(std::uint64_t kimlik, std::uint64_t acilis, bool ekrandaydi) {
  TarayiciPenceresiGitti gitti;
  {
    std::lock_guard k(kilit_);
    gitti = gitti_;
  }
  if (gitti) gitti(kimlik, acilis, ekrandaydi);
}

void KayitliAcici::kapat() {
  std::lock_guard k(kilit_);
  // Only a count of calls is kept; tests compare it, for example after the bridge shuts down.
  ++kapatilma_;
}

int KayitliAcici::kapatilma() const {
  std::lock_guard k(kilit_);
  return kapatilma_;
}

void KayitliAcici::bitti(std::uint64_t kimlik, std::uint64_t acilis) {
  std::lock_guard k(kilit_);
  bitenler_.emplace_back(kimlik, acilis);
}

void KayitliAcici::degisti(const PencereDurumu& d) {
  std::lock_guard k(kilit_);
  degisenler_.push_back(d);
}

void KayitliAcici::odakla(std::uint64_t kimlik) {
  std::lock_guard k(kilit_);
  odaklananlar_.push_back(kimlik);
}

// Each accessor returns a copy taken under the lock, so a test thread can read while the bridge
// keeps recording.
std::vector<KayitliAcici::Acilis> KayitliAcici::acilislar() const {
  std::lock_guard k(kilit_);
  return acilislar_;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> KayitliAcici::bitenler() const {
  std::lock_guard k(kilit_);
  return bitenler_;
}

std::vector<PencereDurumu> KayitliAcici::degisenler() const {
  std::lock_guard k(kilit_);
  return degisenler_;
}

std::vector<std::uint64_t> KayitliAcici::odaklananlar() const {
  std::lock_guard k(kilit_);
  return odaklananlar_;
}

KopruDuzeni::KopruDuzeni(UygulamaKurulumu kurulum, KopruDuzeniAyari a) {
  // What a program that starts a bridge does at its start.
  kopru_surecini_hazirla();
  izinler_ = std::move(*izinleri_coz(cerceve_izin_tanimlari(), {program_yetenegi()}));
  sayfalar_ = a.sayfalar ? std::make_unique<DenemeSayfalari>(*a.sayfalar)
                         : std::make_unique<DenemeSayfalari>(DenemeSayfalari::olagan());
  std::unique_ptr<PencereAcici> acici;
  // A custom opener is not a KayitliAcici, so the public acici pointer is null and tests cannot
  // read records through it.
  if (a.acici) {
    acici = a.acici();
    this->acici = nullptr;
  } else {
    auto kayitli = std::make_unique<KayitliAcici>(a.saklar, a.yalnizca_yazar);
    // The raw pointer is kept before ownership moves into the bridge; it is usable as long as the
    // bridge lives inside uygulama.
    this->acici = kayitli.get();
    acici = std::move(kayitli);
  }
  KopruAyari ayar;
  ayar.port = a.port;
  ayar.ev_cekici = a.ev_cekici;
  // Embedded pages given in the options take the place of the test pages.
  ayar.sayfalar = a.gomulu ? a.gomulu : &sayfalar_->sayfalar();
  ayar.politika = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";
  ayar.izinler = &izinler_;
  ayar.acici = std::move(acici);
  ayar.ayrilma_payi = a.ayrilma_payi;
  ayar.acilis_suresi = a.acilis_suresi;
  ayar.dinlenme_beklemesi = a.dinlenme_beklemesi;
  ayar.yukleme_beklemesi = a.yukleme_beklemesi;
  ayar.kuyruk_siniri = a.kuyruk_siniri;
  ayar.baglanti_siniri = a.baglanti_siniri;
  ayar.zaman_asimi = a.zaman_asimi;
  ayar.baslik_suresi = a.baslik_suresi;
  ayar.basligi_bekleyen_siniri = a.basligi_bekleyen_siniri;
  ayar.okunmayan_bayt = a.okunmayan_bayt;
  ayar.okunmayan_sure = a.okunmayan_sure;
  auto k = WebKoprusu::baslat(std::move(ayar));
  if (!k) throw std::runtime_error(k.error().mesaj);
  // The raw bridge pointer and the port are taken before the unique_ptr moves into alt.platform.
  kopru_ = k->get();
  port_ = (*k)->port();
  UygulamaAltyapisi alt;
  alt.platform = std::move(*k);
  alt.dosya_secici = std::make_unique<SahteDosyaSecici>();
  alt.oturum_acilisi = std::make_unique<SahteOturumAcilisi>();
  uygulama = Uygulama::yeni(std::move(kurulum), std::move(alt));
  std::promise<void> hazir;
  // hazir lives on the constructor's stack, which is sound because the constructor waits for it.
  // The constructor returns only after sahiplen has run on the new thread, so the loop has taken
  // its thread before any test uses it.
  ana_ = std::thread([this, &hazir] {
    uygulama->dongu().sahiplen();
    hazir.set_value();
    (void)uygulama->dongu().calistir();
  });
  hazir.get_future().wait();
}

KopruDuzeni::~KopruDuzeni() {
  // Ending the loop first lets calistir return so join can finish. The application is destroyed
  // only after its thread is gone.
  uygulama->dongu().bitir(0);
  ana_.join();
  uygulama.reset();
}

Pencere KopruDuzeni::pencere(const std::string& etiket) {
  PencereAyari a;
  a.etiket = etiket;
  a.gorunur = false;
  return *uygulama->pencere_olustur(a);
}

std::string KopruDuzeni::sir(const Pencere& p) {
  auto a = kopru_->adres(p.kimlik());
  // The secret is the text after '#'. With no '#', find gives npos and npos + 1 wraps to 0, so the
  // whole address is returned. A window with no address gives "".
  return a ? a->substr(a->find('#') + 1) : "";
}

DenemeSayfasi::DenemeSayfasi(std::uint16_t port, std::uint64_t kimlik, std::string sir, std::string sayfa)
    : port_(port), kimlik_(kimlik), sir_(std::move(sir)), sayfa_(std::move(sayfa)),
      istemci_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
  // Nagle's algorithm is turned off so that small requests are not held back by TCP.
  istemci_->set_tcp_nodelay(true);
}

DenemeSayfasi::~DenemeSayfasi() { akis_kapat(); }

httplib::Headers DenemeSayfasi::basliklar() const {
  return {{"X-Kopru-Pencere", std::to_string(kimlik_)}, {"X-Kopru-Sir", sir_}, {"X-Kopru-Sayfa", sayfa_}};
}

std::string DenemeSayfasi::ham_komut(std::uint64_t id, const std::string& komut) const {
  auto govde = fmt::format(R"({{"id":{},"komut":"{}","args":{{}}}})", id, komut);
  // The same command as text for sending by hand, with Content-Length set to the body's size.
  return fmt::format(
      "POST /_kopru/komut HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Kopru-Pencere: {}\r\nX-Kopru-Sir: {}\r\n"
      "X-Kopru-Sayfa: {}\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
      port_, kimlik_, sir_, sayfa_, govde.size(), govde);
}

std::string DenemeSayfasi::ham_akis(std::uint64_t son) const {
  // A GET with no body, ended by the blank line after the headers.
  auto istek = fmt::format("GET /_kopru/akis?son={} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", son, port_);
  for (auto& [ad, deger] : basliklar()) istek += fmt::format("{}: {}\r\n", ad, deger);
  return istek + "\r\n";
}

int DenemeSayfasi::gonder(const std::string& yol, const std::string& govde, httplib::Headers ek, std::string* cevap) {
  auto b = basliklar();
  // The count in alinan_ travels with each request as X-Kopru-Alinan.
  b.emplace("X-Kopru-Alinan", std::to_string(alinan_->load()));
  // Extra headers take the place of the standard ones: a non-empty value replaces a header, and an
  // empty one removes it. Passing X-Kopru-Sir with "" sends the request without a secret.
  for (auto& [ad, deger] : ek) {
    b.erase(ad);
    if (!deger.empty()) b.emplace(ad, deger);
  }
  auto r = istemci_->Post(yol, b, govde, "application/json");
  // -1 means no response arrived; otherwise the HTTP status is returned.
  if (!r) return -1;
  if (cevap) *cevap = r->body;
  return r->status;
}

int DenemeSayfasi::komut(std::uint64_t id, const std::string& komut, const std::string& args, std::string* govde) {
  return gonder("/_kopru/komut", fmt::format(R"({{"id":{},"komut":"{}","args":{}}})", id, komut, args), {}, govde);
}

int DenemeSayfasi::islem(std::uint64_t id, const std::string& islem, const std::string& args, std::string* govde) {
  return gonder("/_kopru/islem", fmt::format(R"({{"id":{},"islem":"{}","args":{}}})", id, islem, args), {}, govde);
}

void DenemeSayfasi::akis_ac() {
  // Any earlier stream is closed and joined first, so at most one stream thread runs at a time.
  akis_kapat();
  dur_ = false;
  okuma_durdu_ = false;
  std::promise<void> basladi;
  auto basladi_gelecek = basladi.get_future();
  // Its own client, so that closing the stream shuts its connection at once, however long the
  // stream has been quiet.
  akis_istemcisi_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  akis_ = std::thread([this, &c = *akis_istemcisi_, b = std::move(basladi)]() mutable {
    c.set_read_timeout(60, 0);
    bool ilk = true;
    // The stream resumes after the last sira seen, so reopening it does not return lines already
    // queued.
    auto yol = "/_kopru/akis?son=" + std::to_string(son_sira_.load());
    // The promise is set as soon as the response headers arrive, so akis_ac returns once the
    // stream is open.
    c.Get(yol, basliklar(), [&](const httplib::Response&) {
          b.set_value();
          ilk = false;
          return true;
        },
          [&](const char* veri, std::size_t n) {
            while (okuma_durdu_ && !dur_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Returning false makes httplib abort the read, which ends the stream thread.
            if (dur_) return false;
            std::lock_guard k(kilit_);
            parca_.append(veri, n);
            std::size_t satir_sonu;
            // Only complete lines are parsed; a partial line stays in parca_ until more data
            // arrives.
            while ((satir_sonu = parca_.find('\n')) != std::string::npos) {
              auto j = nlohmann::json::parse(parca_.substr(0, satir_sonu));
              parca_.erase(0, satir_sonu + 1);
              // A line without "sira" sets the resume point to 0.
              son_sira_ = j.value("sira", std::uint64_t{0});
              satirlar_.push_back(std::move(j));
            }
            cv_.notify_all();
            return true;
          });
    // When Get ends without any response, the promise is still set so that akis_ac does not wait
    // forever.
    if (ilk) b.set_value();
  });
  basladi_gelecek.wait();
}

void DenemeSayfasi::akis_kapat() {
  dur_ = true;
  // stop closes the connection, so a read blocked on a quiet stream returns at once instead of
  // after its 60-second timeout.
  if (akis_istemcisi_) akis_istemcisi_->stop();
  if (akis_.joinable()) akis_.join();
  akis_istemcisi_.reset();
  std::lock_guard k(kilit_);
  // parca_ is cleared so a half line is not joined to the next stream. Queued lines in satirlar_
  // are kept.
  parca_.clear();
}

std::optional<nlohmann::json> DenemeSayfasi::satir(std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  // Lines are taken in arrival order; nullopt means none arrived within `sure`.
  if (!cv_.wait_for(k, sure, [&] { return !satirlar_.empty(); })) return std::nullopt;
  auto j = std::move(satirlar_.front());
  satirlar_.pop_front();
  return j;
}

std::optional<nlohmann::json> DenemeSayfasi::bekle(const std::function<bool(const nlohmann::json&)>& uyan,
                                                   std::chrono::milliseconds sure) {
  // One deadline covers the whole search. Lines that do not match are consumed and dropped.
  auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) return std::nullopt;
    auto j = satir(kalan);
    if (!j) return std::nullopt;
    if (uyan(*j)) return j;
  }
}

}  // namespace masaustu::test
