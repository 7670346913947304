#include "masaustu/tarayici_surecleri.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "masaustu/tarayici_profili.hpp"

namespace masaustu {

namespace fs = std::filesystem;

namespace {

// How often the watcher looks while a running browser's folder is not known yet (a browser makes it
// early in its start), and otherwise, for browsers that went.
constexpr auto OGRENME_ARALIGI = std::chrono::milliseconds(50);
constexpr auto YOKLAMA_ARALIGI = std::chrono::seconds(1);

}  // namespace

TarayiciSurecleri::TarayiciSurecleri(fs::path profil, TarayiciSahipligi sahiplik)
    : profil_(std::move(profil)), sahiplik_(sahiplik) {}

TarayiciSurecleri::~TarayiciSurecleri() {
  bitir();
  {
    std::lock_guard k(kilit_);
    duruyor_ = true;
  }
  cv_.notify_all();
  if (bekci_.joinable()) bekci_.join();
}

void TarayiciSurecleri::ogren(Tarayici& t) const {
  if (!t.tekil) t.tekil = tarayicinin_tekil_klasoru(profil_, t.pid);
}

void TarayiciSurecleri::temizle(Tarayici& t) const {
  // Gone without its own clean-up, it may have left its links still naming it.
  ogren(t);
  tekil_kalintilari_sil(profil_, t.pid);
  if (t.tekil) tekil_klasorunu_sil(profil_, *t.tekil);
}

void TarayiciSurecleri::yokla() {
  std::erase_if(tarayicilar_, [&](Tarayici& t) {
    if (!t.surec.bitti()) {
      ogren(t);
      return false;
    }
    temizle(t);
    return true;
  });
}

void TarayiciSurecleri::bitenleri_temizle() {
  std::lock_guard k(kilit_);
  yokla();
}

void TarayiciSurecleri::ekle(sistem::SahipliSurec surec) {
  {
    std::lock_guard k(kilit_);
    const pid_t pid = surec.pid();
    tarayicilar_.push_back({std::move(surec), pid, std::nullopt});
    if (!bekci_.joinable()) {
      try {
        bekci_ = std::thread([this] { bekci(); });
        pthread_setname_np(bekci_.native_handle(), "tarayici-bekci");
      } catch (const std::system_error&) {
        // Without it a browser's folder is still learned and removed when the next one starts and
        // at the end, only later.
      }
    }
  }
  cv_.notify_all();
}

void TarayiciSurecleri::bekci() {
  std::unique_lock k(kilit_);
  while (!duruyor_) {
    if (tarayicilar_.empty()) {
      cv_.wait(k);
      continue;
    }
    const bool ogrenilecek = std::ranges::any_of(tarayicilar_, [](const Tarayici& t) { return !t.tekil; });
    cv_.wait_for(k, ogrenilecek ? std::chrono::milliseconds(OGRENME_ARALIGI) : std::chrono::milliseconds(YOKLAMA_ARALIGI));
    if (!duruyor_) yokla();
  }
}

void TarayiciSurecleri::bitir() {
  std::vector<Tarayici> hepsi;
  {
    std::lock_guard k(kilit_);
    hepsi.swap(tarayicilar_);
  }
  using namespace std::chrono;
  // Their windows were told to close: a browser ends by itself unless a window is still loading or
  // it is stuck.
  const auto son = steady_clock::now() + sahiplik_.bekleme;
  for (auto& t : hepsi) {
    ogren(t);
    t.surec.bekle(duration_cast<milliseconds>(std::max(son - steady_clock::now(), steady_clock::duration{})));
  }
  for (auto& t : hepsi) {
    if (t.surec.bitti()) continue;
    // The last look before it is asked to end: a browser still starting may have made its folder
    // since, and may unlink it without removing it when it ends.
    ogren(t);
    t.surec.sonlandir(sahiplik_.pay);
  }
  for (auto& t : hepsi) temizle(t);
}

}  // namespace masaustu
