#pragma once
// A command that a page invokes: its name, its one argument object, the label of the window that
// sent it, and the one-shot answer.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ortak/hata.hpp"
#include "ortak/json_oku.hpp"

namespace masaustu {

using JsonDeger = nlohmann::ordered_json;

// Answers one call exactly once, from any thread. An answer dropped without being given reaches the
// page as the error "komut yanıtlanmadı". Moves, never copies.
class Yanit {
 public:
  using Gonderici = std::function<void(ortak::Sonuc<JsonDeger>)>;
  explicit Yanit(Gonderici g);
  Yanit(Yanit&&) noexcept = default;
  Yanit& operator=(Yanit&&) noexcept;
  ~Yanit();

  // The first answer counts; later ones are ignored.
  void operator()(ortak::Sonuc<JsonDeger> sonuc);
  bool verildi_mi() const { return !g_; }

 private:
  std::unique_ptr<Gonderici> g_;
};

struct Cagri {
  std::string komut;
  ortak::json::Deger args;  // an object; strict form, so a member given twice is still seen
  std::string pencere;      // the label of the sending window
  Yanit yanit;
};

// The handler of every command: takes the call (moving it out) and returns true when it knows the
// name; false leaves the call to the framework, which answers "bilinmeyen komut: {name}".
using KomutIsleyici = std::function<bool(Cagri&)>;

inline constexpr std::string_view BILINMEYEN_KOMUT = "bilinmeyen komut";
inline constexpr std::string_view YANITSIZ_KOMUT = "komut yanıtlanmadı";

// Hands the call to the handler and answers an unknown name.
void komut_dagit(const KomutIsleyici& isleyici, Cagri cagri);

}  // namespace masaustu
