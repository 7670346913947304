#pragma once
// Environment variables changed for one test and put back afterwards, so later tests in the same
// process see what they would have seen.
#include <optional>
#include <string>

namespace ortak::test {

class OrtamDegiskeni {
 public:
  // Remembers the variable's value; `deger` sets it (none: leaves it as it is).
  explicit OrtamDegiskeni(std::string ad, std::optional<std::string> deger = std::nullopt);
  // Puts the remembered value back, or removes the variable when it had none.
  ~OrtamDegiskeni();
  OrtamDegiskeni(const OrtamDegiskeni&) = delete;
  OrtamDegiskeni& operator=(const OrtamDegiskeni&) = delete;

  void ayarla(const std::string& deger) const;
  void kaldir() const;
  const std::optional<std::string>& onceki() const { return onceki_; }

 private:
  std::string ad_;
  std::optional<std::string> onceki_;
};

}  // namespace ortak::test
