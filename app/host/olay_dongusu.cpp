/*
 * Turns each session event into a log line and into changes to the host's shared state.
 * olay_dongusu takes events from the channel and hands each to olayi_isle. olayi_isle logs every
 * event except measurements, clipboard items and outgoing progress, then updates the connected
 * rows, pairing prompt, last refusal, transfer record or clipboard, each under its own lock. Its
 * return value decides whether the status is pushed. Log text uses KayitMetni's "Ad { a: 1, b: 2
 * }" form, with strings quoted and escaped by metin.
 */
#include "app/host/olay_dongusu.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/host/host.hpp"
#include "app/host/yol_metni.hpp"
#include "ekran/dosya_aktarimi.hpp"
#include "ekran/tur_adlari.hpp"
#include "ortak/onaltilik.hpp"
#include "ortak/utf8.hpp"
#include "ortak/ziyaretci.hpp"

namespace app {

namespace {

// Characters the log writes as \u{hex}: controls, and invisible or combining ones that would
// make the line read differently from what it holds.
bool gorunmez(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || (c >= 0x300 && c <= 0x36f) ||
         (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2064) ||
         c == 0xfeff;
}

std::string metin(std::string_view ham) {
  // The input first goes through ortak::utf8_kayipli. The loop then walks the result one code
  // point at a time, advancing by each point's byte length `boy`.
  auto s = ortak::utf8_kayipli(ham);
  std::string r = "\"";
  for (std::size_t i = 0; i < s.size();) {
    auto [c, boy] = ortak::utf8_kod_noktasi(s, i);
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      case 0: r += "\\0"; break;
      default:
        if (gorunmez(c))
          r += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          r.append(s, i, boy);
    }
    i += boy;
  }
  r += '"';
  return r;
}

// Writes the key's elements joined by ", " inside square brackets.
std::string anahtar(const ekran::AcikAnahtar& a) { return fmt::format("[{}]", fmt::join(a, ", ")); }

std::string bool_metni(bool b) { return b ? "true" : "false"; }

template <class T, class F>
std::string secenek(const std::optional<T>& x, F yaz) {
  return x ? "Some(" + yaz(*x) + ")" : "None";
}

// "Ad { a: 1, b: 2 }"
class KayitMetni {
 public:
  // With no fields, bitir gives "Ad { }". After alan("yuzde", 80), it gives "Ad { yuzde: 80 }".
  explicit KayitMetni(std::string_view ad) : s_(ad) { s_ += " {"; }
  KayitMetni& alan(std::string_view ad, std::string_view deger) {
    // The first field follows a space and every later one follows ", ", which gives the
    // comma-separated form.
    s_ += ilk_ ? " " : ", ";
    ilk_ = false;
    s_ += ad;
    s_ += ": ";
    s_ += deger;
    return *this;
  }
  KayitMetni& alan(std::string_view ad, std::uint64_t n) { return alan(ad, std::to_string(n)); }
  std::string bitir() const { return s_ + " }"; }

 private:
  std::string s_;
  bool ilk_ = true;
};

std::string ekran_ayari(const ekran::EkranAyari& e) {
  return KayitMetni("EkranAyari")
      .alan("genislik", e.genislik)
      .alan("yukseklik", e.yukseklik)
      .alan("hz", e.hz)
      .alan("codec", ekran::varyant_adi(e.codec))
      .alan("retina", bool_metni(e.retina))
      .alan("akis_sayisi", e.akis_sayisi)
      .alan("serit", bool_metni(e.serit))
      .alan("girdi", bool_metni(e.girdi))
      .alan("kip", ekran::varyant_adi(e.kip))
      .alan("pano", bool_metni(e.pano))
      .bitir();
}

std::string pano_ogesi(const ekran::PanoOgesi& o) {
  return std::visit(
      ortak::Ziyaretci{[](const ekran::pano::Metin& m) { return "Metin(" + metin(m.metin) + ")"; },
                       [](const ekran::pano::Gorsel& g) { return fmt::format("Gorsel({} bayt)", g.png.size()); }},
      o);
}

// The three kinds left out here are still handled by olayi_isle; only their log line is skipped.
bool gunluge_yazilir(const ekran::OturumOlayi& o) {
  return !std::holds_alternative<ekran::olay::Olcum>(o) && !std::holds_alternative<ekran::olay::Pano>(o) &&
         !std::holds_alternative<ekran::olay::DosyaGidiyor>(o);
}

// The first row with the key text, or null.
BagliCihaz* satir_bul(std::vector<BagliCihaz>& satirlar, const std::string& acik) {
  auto it = std::find_if(satirlar.begin(), satirlar.end(), [&](auto& s) { return s.acik == acik; });
  return it == satirlar.end() ? nullptr : &*it;
}

// The outgoing transfer record of this device and file, or null.
DosyaKaydi* giden_kayit(std::optional<DosyaKaydi>& d, const ekran::AcikAnahtar& acik, const std::string& ad) {
  // Gives null when there is no record, or when it belongs to another device or file name, so
  // progress for a replaced transfer is ignored.
  if (!d || d->giden != acik || d->durum.ad != ad) return nullptr;
  return &*d;
}

}  // namespace

std::string saat_metni(ortak::DuvarZamani simdi) {
  auto ms = ortak::unix_us(simdi) / 1000;
  auto s = ms / 1000;
  // Hours are taken modulo 24 of epoch seconds, so this is the UTC time of day. For example,
  // 3661.5 s gives "01:01:01.500".
  return fmt::format("{:02}:{:02}:{:02}.{:03}", (s / 3600) % 24, (s / 60) % 60, s % 60, ms % 1000);
}

std::string olay_metni(const ekran::OturumOlayi& olay) {
  namespace o = ekran::olay;
  return std::visit(
      ortak::Ziyaretci{
          [](const o::Baglandi& e) {
            return KayitMetni("Baglandi")
                .alan("ad", metin(e.ad))
                .alan("acik", anahtar(e.acik))
                .alan("ayar", ekran_ayari(e.ayar))
                .bitir();
          },
          [](const o::Olcum& e) {
            return KayitMetni("Olcum")
                .alan("acik", anahtar(e.acik))
                .alan("kbit", e.kbit)
                .alan("ucusta", e.ucusta)
                .alan("rtt_ms", e.rtt_ms)
                .alan("kare_sn", e.kare_sn)
                .bitir();
          },
          [](const o::Koptu& e) {
            return KayitMetni("Koptu")
                .alan("acik", secenek(e.acik, anahtar))
                .alan("neden", metin(e.neden))
                .bitir();
          },
          [](const o::Pil& e) {
            return KayitMetni("Pil")
                .alan("acik", anahtar(e.acik))
                .alan("yuzde", e.yuzde)
                .alan("sarj", bool_metni(e.sarj))
                .alan("tasarruf", bool_metni(e.tasarruf))
                .bitir();
          },
          [](const o::Pano& e) { return "Pano(" + pano_ogesi(e.oge) + ")"; },
          [](const o::DosyaGeldi& e) {
            return KayitMetni("DosyaGeldi").alan("acik", anahtar(e.acik)).alan("yol", metin(e.yol.native())).bitir();
          },
          [](const o::DosyaGidiyor& e) {
            return KayitMetni("DosyaGidiyor")
                .alan("acik", anahtar(e.acik))
                .alan("ad", metin(e.ad))
                .alan("binde", e.binde)
                .bitir();
          },
          [](const o::DosyaGitti& e) {
            return KayitMetni("DosyaGitti")
                .alan("acik", anahtar(e.acik))
                .alan("ad", metin(e.ad))
                .alan("hata", secenek(e.hata, [](auto& h) { return metin(h); }))
                .bitir();
          },
      },
      olay);
}

void baglilardan_cikar(std::vector<BagliCihaz>& satirlar, std::string_view acik) {
  std::erase_if(satirlar, [&](const BagliCihaz& s) { return s.acik == acik; });
}

bool olayi_isle(Host& host, ekran::OturumOlayi olay) {
  namespace o = ekran::olay;
  // Logging comes before the visit, because the handlers below move fields such as names and
  // reasons out of the event.
  if (gunluge_yazilir(olay)) host.gunluge_yaz(saat_metni(host.saat().duvar()) + " " + olay_metni(olay));

  return std::visit(
      ortak::Ziyaretci{
          [&](o::Baglandi& e) {
            auto acik = ortak::onaltilik_yaz(e.acik);
            // The device kind comes from the recognised devices with the same hex key, and is
            // Diger when none matches.
            auto tur = host.taninanlar->ile([&](const ekran::TaninanDeposu& d) {
              for (auto& t : d.cihazlar())
                if (t.acik == acik) return t.tur;
              return ekran::CihazTuru::Diger;
            });
            BagliCihaz satir{.acik = acik,
                             .ad = std::move(e.ad),
                             .genislik = e.ayar.genislik,
                             .yukseklik = e.ayar.yukseklik,
                             .hz = e.ayar.hz,
                             .baslangic = host.simdi_ms(),
                             .kip = e.ayar.kip,
                             .tur = tur};
            host.baglilar.ile([&](std::vector<BagliCihaz>& b) {
              // Any earlier row with the same key is removed first, so a reconnect replaces its
              // row instead of adding a second one, and the new row goes last.
              baglilardan_cikar(b, acik);
              b.push_back(std::move(satir));
            });
            // A connection clears any pending pairing prompt.
            host.onay.ile([](auto& on) { on.reset(); });
            return true;
          },
          [&](o::Olcum& e) {
            auto acik = ortak::onaltilik_yaz(e.acik);
            // Rows are updated on every measurement, but the status push below is rate-limited.
            host.baglilar.ile([&](std::vector<BagliCihaz>& b) {
              if (auto* s = satir_bul(b, acik)) {
                s->kbit = e.kbit;
                s->rtt_ms = e.rtt_ms;
                s->kare_sn = e.kare_sn;
              }
            });
            auto simdi = host.saat().monoton();
            return host.son_olcum_yayini.ile([&](ortak::MonotonZaman& son) {
              // A status push happens at most once per OLCUM_YAYIN_ARALIGI. A reading earlier than
              // the stored time never pushes and leaves it unchanged. For example, readings at son
              // + half the interval and at son + the full interval push only for the second.
              if (simdi < son || simdi - son < OLCUM_YAYIN_ARALIGI) return false;
              son = simdi;
              return true;
            });
          },
          [&](o::Koptu& e) {
            std::optional<BagliCihaz> biten;
            if (e.acik) {
              auto acik = ortak::onaltilik_yaz(*e.acik);
              host.baglilar.ile([&](std::vector<BagliCihaz>& b) {
                auto it = std::find_if(b.begin(), b.end(), [&](auto& s) { return s.acik == acik; });
                if (it == b.end()) return;
                // The row is moved out under the lock, and its usage is recorded after the lock is
                // released.
                biten = std::move(*it);
                b.erase(it);
              });
            }
            if (biten) {
              host.kullanima_ekle(*biten);
            } else if (host.eslesme_acik->load()) {
              host.son_ret.ile([&](auto& s) { s = std::move(e.neden); });
            }
            // The pairing prompt is cleared on every disconnect, matched or not.
            host.onay.ile([](auto& on) { on.reset(); });
            return true;
          },
          [&](o::Pil& e) {
            auto acik = ortak::onaltilik_yaz(e.acik);
            host.baglilar.ile([&](std::vector<BagliCihaz>& b) {
              if (auto* s = satir_bul(b, acik)) {
                s->pil = std::pair{e.yuzde, e.sarj};
                s->tasarruf = e.tasarruf;
              }
            });
            return true;
          },
          [&](o::Pano& e) {
            host.pano_uygula(std::move(e.oge));
            // The clipboard item is applied but no status push is asked for.
            return false;
          },
          [&](o::DosyaGeldi& e) {
            // An incoming file replaces any current transfer record and is stored as finished,
            // with `binde` at 1000.
            DosyaKaydi kayit{.durum = {.ad = ekran::son_bilesen(e.yol),
                                       .yol = yol_metni(e.yol),
                                       .gelen = true,
                                       .cihaz = host.bagli_cihaz_adi(e.acik),
                                       .binde = 1000,
                                       .bitti = true,
                                       .an = host.simdi_ms()}};
            host.dosya.ile([&](std::optional<DosyaKaydi>& d) { d = std::move(kayit); });
            return true;
          },
          [&](o::DosyaGidiyor& e) {
            auto an = host.simdi_ms();
            // Progress changes only a record for the same device and file name, and stamps the
            // time it was seen.
            host.dosya.ile([&](std::optional<DosyaKaydi>& d) {
              if (auto* k = giden_kayit(d, e.acik, e.ad)) {
                k->durum.binde = e.binde;
                k->durum.an = an;
              }
            });
            return true;
          },
          [&](o::DosyaGitti& e) {
            auto an = host.simdi_ms();
            host.dosya.ile([&](std::optional<DosyaKaydi>& d) {
              if (auto* k = giden_kayit(d, e.acik, e.ad)) {
                k->durum.bitti = true;
                // On failure, `binde` keeps the last progress value, while `bitti` and the error
                // are set.
                if (!e.hata) k->durum.binde = 1000;
                k->durum.hata = std::move(e.hata);
                k->durum.an = an;
              }
            });
            return true;
          },
      },
      olay);
}

asio::awaitable<void> olay_dongusu(ortak::Alici<ekran::OturumOlayi> alici, std::shared_ptr<Host> host,
                                   std::function<void()> durum_bildir) {
  // The loop ends when al yields no event, and durum_bildir runs once for each event that
  // olayi_isle marks.
  while (auto olay = co_await alici.al()) {
    if (olayi_isle(*host, std::move(*olay))) durum_bildir();
  }
}

}  // namespace app
