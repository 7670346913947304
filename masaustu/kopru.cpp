#include "masaustu/kopru.hpp"

#include <httplib.h>
#include <signal.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "masaustu/olay_kuyrugu.hpp"
#include "masaustu/uygulama.hpp"
#include "ortak/json_yaz.hpp"
#include "ortak/onaltilik.hpp"

namespace masaustu {

namespace {

using Saat = std::chrono::steady_clock;
using ortak::json::Deger;

constexpr std::string_view YOL_KOMUT = "/_kopru/komut";
constexpr std::string_view YOL_ISLEM = "/_kopru/islem";
constexpr std::string_view YOL_AKIS = "/_kopru/akis";

struct BagliPencere {
  std::uint64_t kimlik = 0;
  std::string etiket;
  std::string sir;  // 64 hex characters
  std::string sayfa;
  std::deque<std::string> eski_sayfalar;
  OlayKuyrugu kuyruk;
  std::set<std::string, std::less<>> dinlenen;
  std::size_t yanitsiz = 0;
  std::uint64_t akis_nesli = 0;
  bool akis_var = false;
  std::optional<Saat::time_point> kopma;
  bool gorunur = false;
  bool tarayici_istendi = false;  // a browser window was asked for and has not ended since
  std::uint64_t kapat_denen_nesil = 0;  // the stream generation that was told to close
  bool kapat_bekliyor = false;  // hidden before its browser window's page connected
  bool kapandi = false;
  PencereDurumu durum;

  explicit BagliPencere(std::size_t sinir) : kuyruk(sinir) {}
};
using BagliPtr = std::shared_ptr<BagliPencere>;

const Deger* uye(const Deger& d, std::string_view ad) {
  auto* n = d.al<Deger::Nesne>();
  if (!n) return nullptr;
  const Deger* r = nullptr;
  for (auto& u : *n) {
    if (u.ad != ad) continue;
    if (r) return nullptr;  // given twice
    r = &u.deger;
  }
  return r;
}

std::optional<std::string> metin_uyesi(const Deger& d, std::string_view ad) {
  auto* u = uye(d, ad);
  if (!u) return std::nullopt;
  auto* m = u->al<std::string>();
  if (!m) return std::nullopt;
  return *m;
}

std::optional<double> sayi_uyesi(const Deger& d, std::string_view ad) {
  auto* u = uye(d, ad);
  if (!u) return std::nullopt;
  if (auto* a = u->al<std::uint64_t>()) return double(*a);
  if (auto* a = u->al<std::int64_t>()) return double(*a);
  if (auto* a = u->al<ortak::json::Kesirli>()) return a->deger;
  return std::nullopt;
}

std::string yanit_govdesi(std::uint64_t id, const ortak::Sonuc<JsonDeger>& s) {
  if (s) return fmt::format("\"tur\":\"yanit\",\"id\":{},\"tamam\":true,\"deger\":{}}}", id, ortak::json::sikisik_metin(*s));
  return fmt::format("\"tur\":\"yanit\",\"id\":{},\"tamam\":false,\"hata\":{}}}", id,
                     ortak::json::sikisik_metin(ortak::json::metin_degeri(s.error().mesaj)));
}

std::string pencere_govdesi(std::string_view islem, const JsonDeger& veri) {
  return fmt::format("\"tur\":\"pencere\",\"islem\":\"{}\",\"veri\":{}}}", islem, ortak::json::sikisik_metin(veri));
}

bool sayfa_kimligi_gecerli(std::string_view s) {
  return s.size() >= 8 && s.size() <= 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

void reddet(httplib::Response& res, int durum, std::string_view neden) {
  res.status = durum;
  res.set_header("Connection", "close");
  res.set_content(std::string(neden), "text/plain; charset=utf-8");
}

}  // namespace

struct WebKoprusu::Ic : std::enable_shared_from_this<Ic> {
  explicit Ic(KopruAyari a)
      : ayar(std::move(a)), varliklar(*ayar.sayfalar, ayar.politika, ayar.nonce) {}

  KopruAyari ayar;
  VarlikSunucusu varliklar;
  httplib::Server sunucu;
  int port = 0;
  std::thread dinleyici;
  std::thread bekci;

  mutable std::mutex kilit;
  std::condition_variable akis_cv;   // the streams wait here
  std::condition_variable bekci_cv;  // the watcher waits here
  std::map<std::uint64_t, BagliPtr> pencereler;
  std::map<std::tuple<std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>, Monitor> monitorler;
  std::deque<std::pair<PencereDurumu, std::string>> acilacaklar;
  std::vector<std::uint64_t> bitenler;
  Uygulama* uygulama = nullptr;
  bool duruyor = false;

  std::string kok() const { return fmt::format("http://127.0.0.1:{}", port); }
  std::string adres(const BagliPencere& w) const { return fmt::format("{}/?w={}#{}", kok(), w.kimlik, w.sir); }

  // --- under `kilit` ---
  void ekle(BagliPencere& w, OlayKuyrugu::Tur tur, std::string govde) {
    w.kuyruk.ekle(tur, std::move(govde));
    akis_cv.notify_all();
  }
  void sayfaya_soyle(BagliPencere& w, std::string_view islem, const JsonDeger& veri = nullptr) {
    if (!w.akis_var && !w.tarayici_istendi) return;
    ekle(w, OlayKuyrugu::Tur::Pencere, pencere_govdesi(islem, veri));
  }
  void tarayici_iste(BagliPencere& w) {
    w.tarayici_istendi = true;
    acilacaklar.emplace_back(w.durum, adres(w));
    bekci_cv.notify_all();
  }

  void yanitla(const BagliPtr& w, const std::string& sayfa, std::uint64_t id, const ortak::Sonuc<JsonDeger>& s) {
    std::lock_guard k(kilit);
    if (w->sayfa != sayfa) return;  // the page that asked has gone
    if (w->yanitsiz) --w->yanitsiz;
    ekle(*w, OlayKuyrugu::Tur::Yanit, yanit_govdesi(id, s));
  }

  // The window of a data request, after its secret and page load are checked; a refusal is
  // written into `res`.
  BagliPtr dogrula(const httplib::Request& req, httplib::Response& res) {
    auto kimlik_metni = req.get_header_value("X-Kopru-Pencere");
    auto sir = req.get_header_value("X-Kopru-Sir");
    auto sayfa = req.get_header_value("X-Kopru-Sayfa");
    if (sir.empty()) {
      reddet(res, 403, "pencere sırrı yok");
      return nullptr;
    }
    std::uint64_t kimlik = 0;
    auto [p, ec] = std::from_chars(kimlik_metni.data(), kimlik_metni.data() + kimlik_metni.size(), kimlik);
    std::lock_guard k(kilit);
    auto it = pencereler.find(kimlik);
    if (ec != std::errc{} || p != kimlik_metni.data() + kimlik_metni.size() || it == pencereler.end() ||
        sir.size() != it->second->sir.size() ||
        sodium_memcmp(sir.data(), it->second->sir.data(), sir.size()) != 0) {
      reddet(res, 403, "pencere sırrı yanlış");
      return nullptr;
    }
    auto& w = it->second;
    if (!sayfa_kimligi_gecerli(sayfa) ||
        std::find(w->eski_sayfalar.begin(), w->eski_sayfalar.end(), sayfa) != w->eski_sayfalar.end()) {
      reddet(res, 403, "geçersiz sayfa");
      return nullptr;
    }
    if (sayfa != w->sayfa) {
      // A new page load: the old one's queue, listeners and pending answers are gone.
      if (!w->sayfa.empty()) {
        w->eski_sayfalar.push_back(w->sayfa);
        if (w->eski_sayfalar.size() > 8) w->eski_sayfalar.pop_front();
      }
      w->sayfa = sayfa;
      w->kuyruk.sifirla();
      w->dinlenen.clear();
      w->yanitsiz = 0;
    }
    if (auto alinan = req.get_header_value("X-Kopru-Alinan"); !alinan.empty()) {
      std::uint64_t n = 0;
      if (std::from_chars(alinan.data(), alinan.data() + alinan.size(), n).ec == std::errc{}) w->kuyruk.onayla(n);
    }
    return w;
  }

  struct Istek {
    std::uint64_t id;
    std::string ad;
    Deger args;
  };
  // {"id", name member, "args"}; none for another shape.
  static std::optional<Istek> istek_oku(const std::string& govde, std::string_view ad_uyesi) {
    auto d = ortak::json::ayristir(govde);
    if (!d || !d->al<Deger::Nesne>()) return std::nullopt;
    auto* id = uye(*d, "id");
    auto ad = metin_uyesi(*d, ad_uyesi);
    if (!id || !id->al<std::uint64_t>() || !ad) return std::nullopt;
    Deger args{Deger::Nesne{}};
    if (auto* a = uye(*d, "args")) {
      if (!a->al<Deger::Nesne>()) return std::nullopt;
      args = *a;
    } else if (std::count_if(d->al<Deger::Nesne>()->begin(), d->al<Deger::Nesne>()->end(),
                             [](auto& u) { return u.ad == "args"; }) > 1) {
      return std::nullopt;
    }
    return Istek{*id->al<std::uint64_t>(), std::move(*ad), std::move(args)};
  }

  void komut(const httplib::Request& req, httplib::Response& res) {
    auto w = dogrula(req, res);
    if (!w) return;
    auto istek = istek_oku(req.body, "komut");
    if (!istek) return reddet(res, 400, "geçersiz istek");
    std::string sayfa;
    Uygulama* u;
    {
      std::lock_guard k(kilit);
      u = uygulama;
      if (!u) return reddet(res, 503, "uygulama hazır değil");
      if (!w->kuyruk.cagri_kabul_edilir_mi(w->yanitsiz)) return reddet(res, 503, "kuyruk dolu");
      ++w->yanitsiz;
      sayfa = w->sayfa;
    }
    res.status = 202;
    std::weak_ptr<Ic> zayif = weak_from_this();
    u->komut_al(Cagri{std::move(istek->ad), std::move(istek->args), w->etiket,
                      Yanit([zayif, w, sayfa, id = istek->id](ortak::Sonuc<JsonDeger> s) {
                        if (auto ic = zayif.lock()) ic->yanitla(w, sayfa, id, s);
                      })});
  }

  void islem(const httplib::Request& req, httplib::Response& res) {
    auto w = dogrula(req, res);
    if (!w) return;
    auto istek = istek_oku(req.body, "islem");
    if (!istek) return reddet(res, 400, "geçersiz istek");
    if (auto hedef = metin_uyesi(istek->args, "etiket"); hedef && *hedef != w->etiket)
      return reddet(res, 403, "pencere yalnız kendi adına davranır");
    if (uye(istek->args, "etiket") && !metin_uyesi(istek->args, "etiket")) return reddet(res, 400, "geçersiz istek");
    const std::string& ad = istek->ad;
    // The page's own reports are every window's; everything else follows the permission table.
    bool rapor = ad == "sayfa|odak" || ad == "sayfa|ekran";
    if (!rapor && !ayar.izinler->izinli_mi(ad, w->etiket)) return reddet(res, 403, "izin yok: " + ad);
    Uygulama* u;
    std::string sayfa;
    {
      std::lock_guard k(kilit);
      u = uygulama;
      sayfa = w->sayfa;
    }
    if (!u) return reddet(res, 503, "uygulama hazır değil");
    auto sonuc = uygula(*u, w, ad, istek->args);
    res.status = 202;
    yanitla(w, sayfa, istek->id, sonuc);
  }

  // Runs one operation; never under `kilit` (the registry reports back into the bridge).
  ortak::Sonuc<JsonDeger> uygula(Uygulama& u, const BagliPtr& w, const std::string& ad, const Deger& args) {
    auto& kayit = u.pencereler();
    auto bos = [](ortak::Sonuc<> r) -> ortak::Sonuc<JsonDeger> {
      if (!r) return ortak::hata(r.error());
      return JsonDeger(nullptr);
    };
    if (ad == "sayfa|odak") {
      auto* odak = uye(args, "odakta");
      if (!odak || !odak->al<bool>()) return ortak::hata("geçersiz argüman: odakta");
      kayit.odak_bildir(w->kimlik, *odak->al<bool>());
      return JsonDeger(nullptr);
    }
    if (ad == "sayfa|ekran") {
      auto olcek = sayi_uyesi(args, "olcek").value_or(1.0);
      if (!(olcek > 0.1 && olcek < 16)) olcek = 1.0;
      auto f = [&](std::string_view a) { return sayi_uyesi(args, a).value_or(0) * olcek; };
      auto u32 = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1e6)); };
      auto i32 = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e6, 1e6)); };
      Monitor m{{i32(f("x")), i32(f("y")), u32(f("genislik")), u32(f("yukseklik"))},
                {i32(f("cx")), i32(f("cy")), u32(f("cgenislik")), u32(f("cyukseklik"))},
                olcek};
      {
        std::lock_guard k(kilit);
        monitorler[{m.alan.x, m.alan.y, m.alan.genislik, m.alan.yukseklik}] = m;
      }
      kayit.olcek_bildir(w->kimlik, olcek);
      return JsonDeger(nullptr);
    }
    if (ad == "event|listen" || ad == "event|unlisten") {
      auto olay = metin_uyesi(args, "olay");
      if (!olay) return ortak::hata("geçersiz argüman: olay");
      std::lock_guard k(kilit);
      if (ad == "event|listen")
        w->dinlenen.insert(*olay);
      else
        w->dinlenen.erase(*olay);
      return JsonDeger(nullptr);
    }
    if (ad == "window|show") return bos(kayit.islem(w->kimlik, PencereIslemi::Goster));
    if (ad == "window|hide") return bos(kayit.islem(w->kimlik, PencereIslemi::Gizle));
    if (ad == "window|set_focus") return bos(kayit.islem(w->kimlik, PencereIslemi::Odakla));
    if (ad == "window|close") return bos(kayit.islem(w->kimlik, PencereIslemi::Kapat));
    if (ad == "window|start_dragging") return bos(kayit.islem(w->kimlik, PencereIslemi::Surukle));
    if (ad == "window|internal_toggle_maximize") return bos(kayit.islem(w->kimlik, PencereIslemi::BuyutmeyiDegistir));
    if (ad == "window|set_size") {
      auto g = sayi_uyesi(args, "genislik"), y = sayi_uyesi(args, "yukseklik");
      if (!g || !y) return ortak::hata("geçersiz argüman: genislik, yukseklik");
      return bos(kayit.boyut_ayarla(w->kimlik, {*g, *y}));
    }
    if (ad == "window|is_visible" || ad == "window|scale_factor") {
      auto d = kayit.durum(w->kimlik);
      if (!d) return ortak::hata(d.error());
      return ad == "window|is_visible" ? JsonDeger(d->gorunur) : JsonDeger(d->olcek);
    }
    return ortak::hata("bu yapıda yok: " + ad);
  }

  void akis(const httplib::Request& req, httplib::Response& res) {
    auto w = dogrula(req, res);
    if (!w) return;
    std::uint64_t son = 0;
    if (req.has_param("son")) {
      auto s = req.get_param_value("son");
      std::from_chars(s.data(), s.data() + s.size(), son);
    }
    std::uint64_t nesil;
    {
      std::lock_guard k(kilit);
      w->kuyruk.yeniden_baglan(son);
      if (w->kapat_bekliyor) {
        w->kapat_bekliyor = false;
        ekle(*w, OlayKuyrugu::Tur::Pencere, pencere_govdesi("kapat", nullptr));
      }
      nesil = ++w->akis_nesli;
      w->akis_var = true;
      w->kopma.reset();
      bitenler.push_back(w->kimlik);  // the forwarding file has done its work
      bekci_cv.notify_all();
      akis_cv.notify_all();  // an older stream of this window ends
    }
    auto ic = shared_from_this();
    res.set_chunked_content_provider(
        "application/x-ndjson",
        [ic, w, nesil](std::size_t, httplib::DataSink& sink) {
          std::string veri;
          {
            std::unique_lock k(ic->kilit);
            auto bitmeli = [&] { return ic->duruyor || w->akis_nesli != nesil; };
            ic->akis_cv.wait_for(k, ic->ayar.nabiz,
                                 [&] { return bitmeli() || w->kuyruk.gonderilecek_var_mi() || w->kapandi; });
            if (bitmeli()) return false;
            veri = w->kuyruk.gonderilecekler();
            if (veri.empty() && w->kapandi) return false;
          }
          if (veri.empty()) veri = "{\"tur\":\"nabiz\"}\n";
          return sink.write(veri.data(), veri.size());
        },
        [ic, w, nesil](bool) {
          std::lock_guard k(ic->kilit);
          if (w->akis_nesli != nesil) return;
          w->akis_var = false;
          w->kopma = Saat::now();
          ic->bekci_cv.notify_all();
        });
  }

  void varlik(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> etiket;
    if (req.has_param("w")) {
      auto s = req.get_param_value("w");
      std::uint64_t kimlik = 0;
      if (std::from_chars(s.data(), s.data() + s.size(), kimlik).ec == std::errc{}) {
        std::lock_guard k(kilit);
        if (auto it = pencereler.find(kimlik); it != pencereler.end()) etiket = it->second->etiket;
      }
    }
    auto v = varliklar.sun(req.path, etiket);
    if (!v) return reddet(res, 404, v.error().mesaj);
    if (v->politika) res.set_header("Content-Security-Policy", *v->politika);
    res.set_content(std::move(v->govde), v->icerik_turu);
  }

  // Host and Origin of every request; preflights refused.
  httplib::Server::HandlerResponse kapi(const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    if (req.get_header_value("Host") != fmt::format("127.0.0.1:{}", port)) {
      reddet(res, 403, "geçersiz Host");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != kok()) {
      reddet(res, 403, "yabancı köken");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "OPTIONS") {
      reddet(res, 403, "ön istek reddedildi");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void bekci_dongusu() {
    std::unique_lock k(kilit);
    while (!duruyor) {
      bekci_cv.wait_for(k, std::min<std::chrono::milliseconds>(ayar.ayrilma_payi, std::chrono::milliseconds(200)));
      auto acilacak = std::move(acilacaklar);
      acilacaklar.clear();
      auto biten = std::move(bitenler);
      bitenler.clear();
      std::vector<std::uint64_t> gidenler;
      auto simdi = Saat::now();
      for (auto& [kimlik, w] : pencereler) {
        if (w->akis_var || !w->kopma || simdi - *w->kopma < ayar.ayrilma_payi) continue;
        w->kopma.reset();
        w->tarayici_istendi = false;
        if (w->gorunur) gidenler.push_back(kimlik);
      }
      Uygulama* u = uygulama;
      k.unlock();
      for (auto& [d, a] : acilacak) ayar.acici->ac(d, a);
      for (auto kimlik : biten) ayar.acici->bitti(kimlik);
      if (u)
        for (auto kimlik : gidenler) u->pencereler().bitti_bildir(kimlik);
      k.lock();
    }
  }
};

ortak::Sonuc<std::unique_ptr<WebKoprusu>> WebKoprusu::baslat(KopruAyari ayar) {
  // A page that goes away mid-write must not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  auto ic = std::make_shared<Ic>(std::move(ayar));
  auto& s = ic->sunucu;
  s.new_task_queue = [] { return new httplib::ThreadPool(48); };
  // Stream lines are small writes one after another: Nagle's wait would hold each back.
  s.set_tcp_nodelay(true);
  s.set_write_timeout(60, 0);
  s.set_keep_alive_timeout(30);
  s.set_payload_max_length(4 * 1024 * 1024);
  Ic* p = ic.get();
  s.set_pre_routing_handler([p](const httplib::Request& req, httplib::Response& res) { return p->kapi(req, res); });
  s.Post(std::string(YOL_KOMUT), [p](const httplib::Request& req, httplib::Response& res) { p->komut(req, res); });
  s.Post(std::string(YOL_ISLEM), [p](const httplib::Request& req, httplib::Response& res) { p->islem(req, res); });
  s.Get(std::string(YOL_AKIS), [p](const httplib::Request& req, httplib::Response& res) { p->akis(req, res); });
  s.Get("/_kopru/.*", [](const httplib::Request&, httplib::Response& res) { reddet(res, 404, "yok"); });
  s.Get(".*", [p](const httplib::Request& req, httplib::Response& res) { p->varlik(req, res); });
  if (ic->ayar.port == 0) {
    ic->port = s.bind_to_any_port("127.0.0.1");
    if (ic->port <= 0) return ortak::hata("köprü açılamadı: " + ortak::sistem_hatasi(errno));
  } else {
    if (!s.bind_to_port("127.0.0.1", ic->ayar.port)) return ortak::hata("köprü açılamadı: " + ortak::sistem_hatasi(errno));
    ic->port = ic->ayar.port;
  }
  ic->dinleyici = std::thread([p] { p->sunucu.listen_after_bind(); });
  ic->bekci = std::thread([p] { p->bekci_dongusu(); });
  return std::unique_ptr<WebKoprusu>(new WebKoprusu(std::move(ic)));
}

WebKoprusu::WebKoprusu(std::shared_ptr<Ic> ic) : ic_(std::move(ic)) {}

WebKoprusu::~WebKoprusu() {
  {
    std::lock_guard k(ic_->kilit);
    ic_->duruyor = true;
    ic_->uygulama = nullptr;
  }
  ic_->akis_cv.notify_all();
  ic_->bekci_cv.notify_all();
  ic_->sunucu.stop();
  if (ic_->dinleyici.joinable()) ic_->dinleyici.join();
  if (ic_->bekci.joinable()) ic_->bekci.join();
}

std::uint16_t WebKoprusu::port() const { return static_cast<std::uint16_t>(ic_->port); }

std::optional<std::string> WebKoprusu::adres(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it == ic_->pencereler.end()) return std::nullopt;
  return ic_->adres(*it->second);
}

std::size_t WebKoprusu::kuyruk_bayti(std::uint64_t kimlik) const {
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  return it == ic_->pencereler.end() ? 0 : it->second->kuyruk.bayt();
}

void WebKoprusu::baglan(Uygulama& uygulama) {
  std::lock_guard k(ic_->kilit);
  ic_->uygulama = &uygulama;
}

void WebKoprusu::pencere_degisti(PencereIslemi islem, const PencereDurumu& d) {
  std::lock_guard k(ic_->kilit);
  if (islem == PencereIslemi::Olustur) {
    auto w = std::make_shared<BagliPencere>(ic_->ayar.kuyruk_siniri);
    w->kimlik = d.kimlik;
    w->etiket = d.ayar.etiket;
    std::array<std::uint8_t, 32> sir;
    randombytes_buf(sir.data(), sir.size());
    w->sir = ortak::onaltilik_yaz(sir);
    w->durum = d;
    ic_->pencereler[d.kimlik] = std::move(w);
    return;
  }
  auto it = ic_->pencereler.find(d.kimlik);
  if (it == ic_->pencereler.end()) return;
  auto& w = *it->second;
  w.durum = d;
  switch (islem) {
    case PencereIslemi::Goster:
      w.gorunur = true;
      w.kapat_bekliyor = false;
      // No page yet, or the page was told to close: a browser window opens on the address.
      if ((!w.akis_var && !w.tarayici_istendi) || (w.akis_var && w.kapat_denen_nesil == w.akis_nesli))
        ic_->tarayici_iste(w);
      break;
    case PencereIslemi::Gizle:
      w.gorunur = false;
      // A browser window asked for whose page has not connected yet closes once it does.
      if (w.tarayici_istendi && !w.akis_var) w.kapat_bekliyor = true;
      ic_->sayfaya_soyle(w, "kapat");
      w.kapat_denen_nesil = w.akis_nesli;
      w.tarayici_istendi = false;
      break;
    case PencereIslemi::Odakla:
      ic_->sayfaya_soyle(w, "odakla");
      break;
    case PencereIslemi::BoyutAyarla:
      ic_->sayfaya_soyle(w, "boyut", JsonDeger{{"genislik", d.boyut.genislik}, {"yukseklik", d.boyut.yukseklik}});
      break;
    case PencereIslemi::KonumAyarla:
      if (d.konum) ic_->sayfaya_soyle(w, "konum", JsonDeger{{"x", d.konum->x}, {"y", d.konum->y}});
      break;
    case PencereIslemi::Kapat:
      w.gorunur = false;
      w.kapandi = true;
      ic_->sayfaya_soyle(w, "kapat");
      ic_->bitenler.push_back(w.kimlik);
      ic_->pencereler.erase(it);
      ic_->akis_cv.notify_all();
      break;
    default:
      break;
  }
}

void WebKoprusu::yay(std::string_view ad, const JsonDeger& veri) {
  auto govde = fmt::format("\"tur\":\"olay\",\"ad\":{},\"veri\":{}}}", ortak::json::sikisik_metin(ortak::json::metin_degeri(ad)),
                           ortak::json::sikisik_metin(veri));
  auto tur = ad == "durum" ? OlayKuyrugu::Tur::Durum : OlayKuyrugu::Tur::Olay;
  std::lock_guard k(ic_->kilit);
  for (auto& [_, w] : ic_->pencereler)
    if (w->dinlenen.contains(ad)) ic_->ekle(*w, tur, govde);
}

void WebKoprusu::surukle_bildir(std::uint64_t kimlik, const SurukleOlayi& o) {
  static constexpr std::string_view turler[] = {"gir", "uzerinde", "birak", "ayril"};
  JsonDeger veri{{"tur", turler[static_cast<int>(o.tur)]}, {"yollar", o.yollar}, {"konum", {{"x", o.x}, {"y", o.y}}}};
  auto govde = fmt::format("\"tur\":\"olay\",\"ad\":\"masaustu:surukle\",\"veri\":{}}}", ortak::json::sikisik_metin(veri));
  std::lock_guard k(ic_->kilit);
  auto it = ic_->pencereler.find(kimlik);
  if (it != ic_->pencereler.end() && it->second->dinlenen.contains("masaustu:surukle"))
    ic_->ekle(*it->second, OlayKuyrugu::Tur::Olay, govde);
}

std::vector<Monitor> WebKoprusu::monitorler() {
  if (ic_->ayar.monitorler) return ic_->ayar.monitorler();
  std::lock_guard k(ic_->kilit);
  std::vector<Monitor> r;
  for (auto& [_, m] : ic_->monitorler) r.push_back(m);
  return r;
}

void WebKoprusu::cikiyor() {
  std::unique_lock k(ic_->kilit);
  for (auto& [_, w] : ic_->pencereler) ic_->sayfaya_soyle(*w, "kapat");
  // Give the streams a moment to carry it before the process ends.
  auto son = Saat::now() + std::chrono::seconds(1);
  while (Saat::now() < son) {
    bool bekleyen = false;
    for (auto& [_, w] : ic_->pencereler) bekleyen |= w->akis_var && w->kuyruk.gonderilecek_var_mi();
    if (!bekleyen) break;
    ic_->bekci_cv.wait_for(k, std::chrono::milliseconds(20));
  }
}

}  // namespace masaustu
