#pragma once
// Wrappers around the system interfaces for tests: each forwards to the real (or simulated) service,
// writes one line per call into a shared log, and can make a chosen call fail instead.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ortak/hata.hpp"
#include "sistem/aygit_agaci.hpp"
#include "sistem/calistirici.hpp"
#include "sistem/ekran_sistemi.hpp"
#include "sistem/ortam.hpp"

namespace ekranwin::test {

// The calls that crossed the seam, in order.
using Kayit = std::vector<std::string>;

// Fails the calls whose log line starts with `onek`, after letting `atla` of them through.
struct Bozucu {
  std::string onek;
  int atla = 0;
  ortak::Hata hata{"sistem hatası"};
  std::optional<ortak::Hata> bozulsun_mu(const std::string& satir);
};

// Lines: "aygitlar", "etkinlestir {id} ac|kapat", "olustur {ad} / {aciklama} / {id with \0}",
// "guncelle {id} {inf}", "kaldir {id}".
class KayitliAygitAgaci final : public sistem::AygitAgaci {
 public:
  KayitliAygitAgaci(sistem::AygitAgaci& ic, Kayit& kayit) : ic_(ic), kayit_(kayit) {}
  Bozucu bozucu;

  ortak::Sonuc<std::vector<sistem::AygitKaydi>> ekran_aygitlari() override;
  ortak::Sonuc<> etkinlestir(std::string_view kimlik, bool ac) override;
  ortak::Sonuc<> kok_aygit_olustur(std::string_view ad, std::string_view aciklama,
                                   std::u16string_view donanim_kimligi) override;
  ortak::Sonuc<> surucu_guncelle(std::string_view donanim_kimligi, std::string_view inf_yolu) override;
  ortak::Sonuc<> kaldir(std::string_view kimlik) override;

 private:
  sistem::AygitAgaci& ic_;
  Kayit& kayit_;
};

// Lines: "cikislar", "birincil", "kip {name} {x},{y} {w}x{h}@{hz} alanlar={hex}". `duzelt` may change
// what a listing reports.
class KayitliEkranSistemi final : public sistem::EkranSistemi {
 public:
  KayitliEkranSistemi(sistem::EkranSistemi& ic, Kayit& kayit) : ic_(ic), kayit_(kayit) {}
  Bozucu bozucu;
  std::function<void(std::vector<sistem::Cikis>&)> duzelt;

  ortak::Sonuc<std::vector<sistem::Cikis>> cikislar() override;
  std::pair<std::int32_t, std::int32_t> birincil_boyut() override;
  sistem::Dikdortgen sanal_masaustu() override;
  std::int32_t kip_degistir(std::u16string_view ad, const sistem::Kip& kip) override;

 private:
  sistem::EkranSistemi& ic_;
  Kayit& kayit_;
};

// Lines: "{program file name} {arguments separated by blanks}" and " (pencere yok)" when asked.
// `bozucu` makes the start fail; `yanitlar` answers matching calls (by line prefix) without running
// anything; `gozlem` sees each line before the call.
class KayitliCalistirici final : public sistem::Calistirici {
 public:
  KayitliCalistirici(sistem::Calistirici& ic, Kayit& kayit) : ic_(ic), kayit_(kayit) {}
  Bozucu bozucu;
  std::map<std::string, sistem::IslemSonucu> yanitlar;
  std::function<void(const std::string&)> gozlem;

  ortak::Sonuc<sistem::IslemSonucu> calistir(const sistem::Program& program, std::span<const std::string> argumanlar,
                                             bool pencere_yok) override;

 private:
  sistem::Calistirici& ic_;
  Kayit& kayit_;
};

// An environment with set variables and folders; the drives are those of `makine`, when set.
class SabitOrtam final : public sistem::Ortam {
 public:
  std::map<std::string, std::string> degiskenler;
  std::filesystem::path gecici;
  const sistem::SimuleMakine* makine = nullptr;
  std::uint32_t no = 4242;

  std::optional<std::string> degisken(std::string_view ad) const override;
  std::filesystem::path gecici_klasor() const override { return gecici; }
  std::filesystem::path yerel_yol(std::string_view windows_yolu) const override {
    return sistem::SistemOrtami(makine).yerel_yol(windows_yolu);
  }
  ortak::Sonuc<ortak::Tanimlayici> windows_klasoru_ac(std::string_view windows_yolu, bool olustur) const override {
    return sistem::SistemOrtami(makine).windows_klasoru_ac(windows_yolu, olustur);
  }
  std::uint32_t surec_no() const override { return no; }
};

// Only the lines that start with `onek`.
Kayit suz(const Kayit& kayit, std::string_view onek);

}  // namespace ekranwin::test
