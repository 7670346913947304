#pragma once
// Applies the peer's input events to the display a session shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ekran-win/ekran_listesi.hpp"
#include "ekran-win/girdi_aygiti.hpp"
#include "ekran/kaynak.hpp"

namespace ekranwin {

// Owned by the session task. Dropping it releases every key and mouse button it pressed and did not
// release (a session may end with them held, and nothing else would release them), then removes the
// synthetic pen it made.
class EkranGirdisi final : public ekran::GirdiEnjektoru {
 public:
  EkranGirdisi(std::unique_ptr<GirdiAygiti> aygit, EkranBilgisi ekran, bool ctrl_komut);
  ~EkranGirdisi() override;

  // Never answers.
  std::optional<ekran::GirdiYanitiDegeri> uygula(const ekran::Girdi& girdi) override;
  void kalem_enjekte(std::int32_t x, std::int32_t y, std::uint16_t basinc, std::int8_t egim_x, std::int8_t egim_y,
                     ekran::KalemEvresi evre);

  bool temasta() const { return temasta_; }
  bool menzilde() const { return menzilde_; }

 private:
  // The target output where it is now, when the device can tell: it may have been resized or moved.
  void hedefi_yenile();
  void tusu_izle(const ekran::girdi::Tus& t);
  void dugmeyi_izle(const ekran::girdi::FareTusu& f);

  std::unique_ptr<GirdiAygiti> aygit_;
  std::vector<std::pair<std::uint16_t, bool>> basili_tuslar_;  // (scan code, extended), in press order
  std::uint32_t basili_dugmeler_ = 0;                          // FARE_*_BAS bits
  bool kalem_var_ = false;
  bool temasta_ = false;
  bool menzilde_ = false;
  EkranBilgisi ekran_;
  bool ctrl_komut_;
};

// A peer point (0 to 65535 across the output) in desktop pixels.
std::pair<double, double> noktayi_esle(const EkranBilgisi& ekran, std::uint16_t x, std::uint16_t y);

// Rounded to nearest with halves away from zero, saturated to 32 bits; not-a-number gives 0.
std::int32_t yuvarla_doyur(double v);

}  // namespace ekranwin
