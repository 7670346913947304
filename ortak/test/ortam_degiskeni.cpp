/*
 * Records a variable's value at construction and restores it, or unsets it, at destruction,
 * through setenv and unsetenv on the process environment.
 */
#include "ortak/test/ortam_degiskeni.hpp"

#include <cstdlib>

namespace ortak::test {

OrtamDegiskeni::OrtamDegiskeni(std::string ad, std::optional<std::string> deger) : ad_(std::move(ad)) {
  if (const char* d = std::getenv(ad_.c_str())) onceki_ = d;
  if (deger) ayarla(*deger);
}

OrtamDegiskeni::~OrtamDegiskeni() {
  if (onceki_) {
    ayarla(*onceki_);
  } else {
    kaldir();
  }
}

// Overwrite flag 1 replaces any current value.
void OrtamDegiskeni::ayarla(const std::string& deger) const { ::setenv(ad_.c_str(), deger.c_str(), 1); }

void OrtamDegiskeni::kaldir() const { ::unsetenv(ad_.c_str()); }

}  // namespace ortak::test
