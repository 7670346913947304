/*
 * Implements the clipboard fixture: SetUp gives each test its own 64×64 Xvfb, and the helpers
 * start the clipboard, a relay, an owner, a requestor or xclip on that display. A helper that
 * cannot start its program fails the test rather than returning an empty object. The xpano_ornek
 * functions build sample data.
 */
#include "ekran-win/test/x_pano_duzeni.hpp"

#include <random>
#include <stdexcept>

#include "ortak/test/bekle.hpp"

namespace ekranwin::test {

namespace xpano_ornek {

sistem::RgbaGorsel gurultu(std::uint32_t g, std::uint32_t y, unsigned tohum) {
  std::mt19937 r(tohum);
  // Four bytes per pixel, so 2×3 gives 24 bytes; widening to size_t before multiplying keeps the
  // product out of 32-bit arithmetic. The fixed seed makes the bytes the same on every run.
  sistem::RgbaGorsel v{g, y, std::vector<std::uint8_t>(std::size_t{g} * y * 4)};
  for (auto& b : v.piksel) b = static_cast<std::uint8_t>(r());
  return v;
}

std::string metin(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<std::uint8_t> baytlar(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace xpano_ornek

void XPano::SetUp() {
  auto x = Xvfb::baslat(64, 64);
  // A fatal failure in SetUp stops the test before its body runs.
  ASSERT_TRUE(x) << x.error().mesaj;
  x_ = std::move(*x);
}

std::unique_ptr<XPanosu> XPano::ac(XPanoAyari a) {
  if (a.gorunum.empty()) a.gorunum = gorunum();
  auto p = std::make_unique<XPanosu>(a);
  // EXPECT rather than ASSERT because this function returns a value; the clipboard is handed back
  // even when it is not connected.
  EXPECT_TRUE(p->bagli());
  return p;
}

std::unique_ptr<XGeciktirici> XPano::geciktirici() {
  auto g = XGeciktirici::baslat(gorunum(), std::chrono::milliseconds(250));
  // These helpers throw because they return a value; gtest reports the uncaught exception as a
  // failure of the test.
  if (!g) throw std::runtime_error(g.error().mesaj);
  return std::move(*g);
}

std::unique_ptr<XSahibi> XPano::sahip() {
  auto s = XSahibi::baglan(gorunum());
  if (!s) throw std::runtime_error(s.error().mesaj);
  return std::move(*s);
}

std::unique_ptr<XIsteyici> XPano::isteyici() {
  auto i = XIsteyici::baglan(gorunum());
  if (!i) throw std::runtime_error(i.error().mesaj);
  return std::move(*i);
}

XclipKopyasi XPano::xclip(std::string_view veri, const std::string& hedef) {
  auto k = XclipKopyasi::baslat(gorunum(), veri, hedef);
  if (!k) throw std::runtime_error(k.error().mesaj);
  return std::move(*k);
}

bool XPano::degisti(const XPanosu& p, std::uint32_t onceki) {
  return ortak::test::bekle([&] { return p.sira() != onceki; });
}

}  // namespace ekranwin::test
