#pragma once
// The X clipboard's tests on a private Xvfb: the fixture that starts the display and puts the
// clipboard and the other programs on it, shared by the clipboard's own tests and the host's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ekran-win/test/x_geciktirici.hpp"
#include "ekran-win/test/x_pano_istemcisi.hpp"
#include "ekran-win/test/xvfb.hpp"
#include "ekran-win/x_panosu.hpp"
#include "sistem/pano.hpp"

namespace ekranwin::test {

// Apart from resim.hpp, whose gurultu makes a Doku.
namespace xpano_ornek {

sistem::RgbaGorsel gurultu(std::uint32_t g, std::uint32_t y, unsigned tohum = 7);
std::string metin(const std::vector<std::uint8_t>& v);
std::vector<std::uint8_t> baytlar(std::string_view s);

}  // namespace xpano_ornek

class XPano : public ::testing::Test {
 public:
  void SetUp() override;

  const std::string& gorunum() const { return x_->gorunum(); }

  // On the test's display, unless `a` names another (a relay's).
  std::unique_ptr<XPanosu> ac(XPanoAyari a = {});
  // A relay to the test's display that hands the reply to a GetProperty that deletes over with the
  // event after it, or after 250 ms.
  std::unique_ptr<XGeciktirici> geciktirici();
  std::unique_ptr<XSahibi> sahip();
  std::unique_ptr<XIsteyici> isteyici();
  XclipKopyasi xclip(std::string_view veri, const std::string& hedef = {});

  // Waits until the clipboard has counted a change after `onceki`.
  static bool degisti(const XPanosu& p, std::uint32_t onceki);

  std::unique_ptr<Xvfb> x_;
};

}  // namespace ekranwin::test
