/*
 * Wraps the virtual display functions behind the SanalEkranDenetimi interface. Each override
 * passes its arguments on unchanged, together with the services captured when the object was
 * built.
 */
#include "ekran-win/sanal_ekran_denetimi.hpp"

#include "ekran-win/sanal.hpp"

namespace ekranwin {

namespace {

class HizmetlerdekiSanalEkran final : public SanalEkranDenetimi {
 public:
  explicit HizmetlerdekiSanalEkran(const Hizmetler& h) : h_(h) {}
  bool surucu_kurulu_mu() override { return ekranwin::surucu_kurulu_mu(h_); }
  ortak::Sonuc<EkranBilgisi> sanal_ekrani_hazirla(std::uint32_t genislik, std::uint32_t yukseklik, std::uint32_t hz,
                                                  ekran::Yerlesim yerlesim,
                                                  std::optional<std::uint16_t> kayma) override {
    return ekranwin::sanal_ekrani_hazirla(h_, genislik, yukseklik, hz, yerlesim, kayma);
  }
  ortak::Sonuc<void> sanal_ekran_etkinlestir(bool ac) override { return ekranwin::sanal_ekran_etkinlestir(h_, ac); }

 private:
  // This is a reference, not a copy, so the services handed to the factory must stay alive as long
  // as the returned object.
  const Hizmetler& h_;
};

}  // namespace

std::unique_ptr<SanalEkranDenetimi> sanal_ekran_denetimi(const Hizmetler& h) {
  return std::make_unique<HizmetlerdekiSanalEkran>(h);
}

}  // namespace ekranwin
