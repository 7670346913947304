#pragma once
// The shell over the desktop framework's fake: a test host (app/test/host_duzeni), the shell's
// context on that host's runtime, the fake application with the shell's handlers, and recording
// stand-ins for the opener, the updater and the scheduled tasks. The test thread is the main
// thread: work posted there runs when the test calls isle().
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/host/test/host_duzeni.hpp"
#include "app/kabuk/kabuk.hpp"
#include "masaustu/test/sahte_uygulama.hpp"

namespace app::test {

class KayitliAcici final : public sistem::Acici {
 public:
  ortak::Sonuc<> hedef_ac(const std::string& hedef) override;
  ortak::Sonuc<> dosyayi_goster(const std::filesystem::path& yol) override;
  // "hedef {address}" and "goster {path}", in order.
  std::vector<std::string> kayitlar() const;
  void hata_ver(std::optional<std::string> mesaj);

 private:
  mutable std::mutex kilit_;
  std::vector<std::string> kayitlar_;
  std::optional<std::string> hata_;
};

class SahteGuncelleyici final : public Guncelleyici {
 public:
  ortak::Sonuc<std::optional<std::string>> denetle() override;
  ortak::Sonuc<> indir_ve_kur(masaustu::Uygulama&, const std::function<void()>& durum_yay) override;
  void dongu_baslat(std::function<void()>) override { ++donguler; }

  ortak::Sonuc<std::optional<std::string>> denetim = std::nullopt;
  std::atomic<int> donguler{0};
};

class SahteGorevler final : public ZamanlanmisGorevler {
 public:
  bool yonetici_gorevi_var_mi() override { return var; }
  bool giris_gorevi_etkin_mi() override { return etkin; }
  ortak::Sonuc<> giris_gorevi_ayarla(bool acik) override;

  std::atomic<bool> var{false};
  std::atomic<bool> etkin{false};
};

// The fallback show's wait: each call blocks until the test opens the gate.
class Kapi {
 public:
  void bekle(std::chrono::nanoseconds sure);
  void ac();
  // Blocks until `n` calls have started waiting; false after five seconds.
  bool bekleyen(std::size_t n);
  std::vector<std::chrono::nanoseconds> sureler() const;

 private:
  mutable std::mutex kilit_;
  std::condition_variable cv_;
  bool acik_ = false;
  std::vector<std::chrono::nanoseconds> sureler_;
};

class KabukDuzeni {
 public:
  // `argumanlar` after the program path.
  explicit KabukDuzeni(std::vector<std::string> argumanlar = {});
  ~KabukDuzeni();

  // Runs the set-up step on this thread, then the main thread's work it posted.
  ortak::Sonuc<> hazirla();
  std::size_t isle() { return sahte->isle(); }

  struct Cevap {
    ortak::Sonuc<masaustu::JsonDeger> sonuc;
    std::size_t onceki_durumlar = 0;  // "durum" events sent before the answer, counted from the call
  };
  // A page of `etiket` invokes the command; runs the main thread's work until the answer comes.
  Cevap komut(const std::string& komut, std::string_view args = "{}", const std::string& etiket = "ayarlar");
  // The same without waiting: the answer arrives in the future (the main thread's work must run).
  std::future<Cevap> komut_gonder(const std::string& komut, std::string_view args = "{}",
                                  const std::string& etiket = "ayarlar");
  // Runs the main thread's work until the answer is there.
  Cevap bekle(std::future<Cevap>& cevap);
  // Runs the main thread's work until `kosul` holds; false after five seconds.
  template <class F>
  bool isleyerek_bekle(F kosul) {
    for (int i = 0; i < 500; ++i) {
      isle();
      if (kosul()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kosul();
  }

  std::size_t durum_sayisi() const;
  // The registry's record of the window, if it exists.
  std::optional<masaustu::PencereDurumu> pencere(std::string_view etiket);
  std::vector<std::string> pencere_etiketleri();
  std::string dosya(std::string_view ad) const { return h.dosya(ad); }

  HostDuzeni h;
  std::shared_ptr<Kabuk> kabuk = std::make_shared<Kabuk>();
  std::shared_ptr<KayitliAcici> acici = std::make_shared<KayitliAcici>();
  std::shared_ptr<SahteGuncelleyici> guncelleyici = std::make_shared<SahteGuncelleyici>();
  std::shared_ptr<SahteGorevler> gorevler = std::make_shared<SahteGorevler>();
  std::shared_ptr<Kapi> kapi = std::make_shared<Kapi>();
  std::unique_ptr<masaustu::test::SahteUygulama> sahte;
};

}  // namespace app::test
