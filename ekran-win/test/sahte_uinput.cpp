/*
 * Fakes /dev/uinput. acici returns an opener that logs "ac" and makes a Dosya tied to the
 * SahteUinput. Each Dosya logs every ioctl and write by name into cagrilar, and lets hatalar fail
 * a named request with an errno before any state changes. It then keeps the kernel's order:
 * capability bits before creation, setup through UI_DEV_SETUP or a legacy record write before
 * UI_DEV_CREATE, and event writes only on a created device. Event writes are filtered to the
 * declared types and codes and stored as one frame per write. The acik and aygit counters follow
 * the open files and the live devices.
 */
#include "ekran-win/test/sahte_uinput.hpp"

#include <linux/uinput.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace ekranwin::test {

namespace {

std::string tur_adi(std::uint16_t t) {
  switch (t) {
    case EV_SYN: return "EV_SYN";
    case EV_KEY: return "EV_KEY";
    case EV_ABS: return "EV_ABS";
    default: return fmt::format("EV_{:#x}", t);
  }
}

std::string kod_adi(std::uint16_t t, std::uint16_t k) {
  if (t == EV_SYN && k == SYN_REPORT) return "SYN_REPORT";
  if (t == EV_KEY) {
    switch (k) {
      case BTN_TOOL_PEN: return "BTN_TOOL_PEN";
      case BTN_TOUCH: return "BTN_TOUCH";
      case BTN_STYLUS: return "BTN_STYLUS";
    }
  }
  if (t == EV_ABS) {
    switch (k) {
      case ABS_X: return "ABS_X";
      case ABS_Y: return "ABS_Y";
      case ABS_PRESSURE: return "ABS_PRESSURE";
      case ABS_TILT_X: return "ABS_TILT_X";
      case ABS_TILT_Y: return "ABS_TILT_Y";
    }
  }
  // Unnamed codes still log. Example: kod_adi(EV_KEY, 0x999) gives "EV_KEY:0x999".
  return fmt::format("{}:{:#x}", tur_adi(t), k);
}

std::string kimlik(const input_id& i) {
  return fmt::format("{:04x}:{:04x}:{:04x}:{:04x}", i.bustype, i.vendor, i.product, i.version);
}

}  // namespace

void PrintTo(const UinputOlayi& o, std::ostream* os) { *os << kod_adi(o.tur, o.kod) << ' ' << o.deger; }

class SahteUinput::Dosya final : public UinputDosyasi {
 public:
  // Counted on opening and uncounted in the destructor, so acik is the number of Dosya objects
  // alive.
  explicit Dosya(SahteUinput& u) : u_(u) { ++u_.acik; }
  ~Dosya() override {
    // Closing removes a device that is still there, as the kernel does.
    if (yapildi_) --u_.aygit;
    --u_.acik;
    u_.cagrilar.push_back("kapat");
  }

  // Returns positive errno values with 0 for success, unlike yaz, which returns negated errno.
  int ioctl(unsigned long istek, std::uintptr_t arg) override {
    std::string ad;
    int sonuc = 0;
    switch (istek) {
      case UI_SET_EVBIT: ad = "UI_SET_EVBIT " + tur_adi(arg); break;
      case UI_SET_KEYBIT: ad = "UI_SET_KEYBIT " + kod_adi(EV_KEY, arg); break;
      case UI_SET_ABSBIT: ad = "UI_SET_ABSBIT " + kod_adi(EV_ABS, arg); break;
      case UI_GET_VERSION: ad = "UI_GET_VERSION"; break;
      case UI_DEV_SETUP: {
        auto* k = reinterpret_cast<const uinput_setup*>(arg);
        ad = fmt::format("UI_DEV_SETUP \"{}\" {}", std::string(k->name, strnlen(k->name, sizeof k->name)),
                         kimlik(k->id));
        break;
      }
      case UI_ABS_SETUP: {
        auto* a = reinterpret_cast<const uinput_abs_setup*>(arg);
        ad = fmt::format("UI_ABS_SETUP {} {}..{} /{}", kod_adi(EV_ABS, a->code), a->absinfo.minimum, a->absinfo.maximum,
                         a->absinfo.resolution);
        break;
      }
      case UI_DEV_CREATE: ad = "UI_DEV_CREATE"; break;
      case UI_DEV_DESTROY: ad = "UI_DEV_DESTROY"; break;
      // Unknown requests are logged and then fail with ENOTTY, unless hatalar names them first.
      default: ad = fmt::format("ioctl {:#x}", istek); sonuc = ENOTTY;
    }
    u_.cagrilar.push_back(ad);
    // Checked after logging but before any state change, so a request failed this way leaves the
    // file as it was.
    if (auto h = u_.hatalar.find(ad); h != u_.hatalar.end()) return h->second;
    if (sonuc) return sonuc;

    switch (istek) {
      case UI_SET_EVBIT:
      case UI_SET_KEYBIT:
      case UI_SET_ABSBIT:
        // Capability bits are refused once the device exists.
        if (yapildi_) return EINVAL;
        if (istek == UI_SET_EVBIT) turler_.insert(static_cast<std::uint16_t>(arg));
        else kodlar_.insert({static_cast<std::uint16_t>(istek == UI_SET_KEYBIT ? EV_KEY : EV_ABS),
                             static_cast<std::uint16_t>(arg)});
        return 0;
      case UI_GET_VERSION:
        if (!u_.surum) return EINVAL;
        *reinterpret_cast<unsigned*>(arg) = u_.surum;
        return 0;
      case UI_DEV_SETUP:
        // Needs surum 5 or more; with an older version, only the legacy record write can set the
        // device up.
        if (yapildi_ || u_.surum < 5) return EINVAL;
        kuruldu_ = true;
        return 0;
      case UI_ABS_SETUP: {
        auto* a = reinterpret_cast<const uinput_abs_setup*>(arg);
        // Only min > max is refused; the axis settings are not kept.
        if (yapildi_ || u_.surum < 5 || a->absinfo.minimum > a->absinfo.maximum) return EINVAL;
        return 0;
      }
      case UI_DEV_CREATE:
        // Creation needs a prior setup, by either route.
        if (yapildi_ || !kuruldu_) return EINVAL;
        yapildi_ = true;
        ++u_.aygit;
        return 0;
      case UI_DEV_DESTROY:
        // Destroying without a device still succeeds and leaves aygit unchanged.
        if (yapildi_) --u_.aygit;
        yapildi_ = false;
        return 0;
    }
    return 0;
  }

  std::int64_t yaz(std::span<const std::byte> veri) override {
    if (!yapildi_) {
      // Before the device is made a write is the legacy device record.
      if (veri.size() != sizeof(uinput_user_dev)) return -EINVAL;
      uinput_user_dev k;
      std::memcpy(&k, veri.data(), sizeof k);
      std::string ad = fmt::format("uinput_user_dev \"{}\" {}", std::string(k.name, strnlen(k.name, sizeof k.name)),
                                   kimlik(k.id));
      // Only axes with a non-zero minimum or maximum are listed.
      for (std::uint16_t e = 0; e < ABS_CNT; ++e)
        if (k.absmin[e] || k.absmax[e]) ad += fmt::format(" {} {}..{}", kod_adi(EV_ABS, e), k.absmin[e], k.absmax[e]);
      u_.cagrilar.push_back(ad);
      // Here a listed errno is returned negated, as a write result.
      if (auto h = u_.hatalar.find("uinput_user_dev"); h != u_.hatalar.end()) return -h->second;
      // Only the X and Y ranges are checked.
      if (k.absmin[ABS_X] > k.absmax[ABS_X] || k.absmin[ABS_Y] > k.absmax[ABS_Y]) return -EINVAL;
      kuruldu_ = true;
      return static_cast<std::int64_t>(veri.size());
    }
    u_.cagrilar.push_back("yaz");
    // yazma_hatasi wins over the size check.
    if (u_.yazma_hatasi) return -u_.yazma_hatasi;
    if (veri.size() % sizeof(input_event)) return -EINVAL;
    std::vector<UinputOlayi> cerceve;
    for (std::size_t i = 0; i < veri.size(); i += sizeof(input_event)) {
      input_event o;
      std::memcpy(&o, veri.data() + i, sizeof o);
      // EV_SYN is always kept; any other event needs both its type and its (type, code) pair
      // declared. Example: ABS_X after UI_SET_EVBIT EV_ABS but no UI_SET_ABSBIT ABS_X is dropped.
      const bool istendi = o.type == EV_SYN || (turler_.contains(o.type) && kodlar_.contains({o.type, o.code}));
      if (istendi) cerceve.push_back({o.type, o.code, o.value});
    }
    // A frame is stored for every write, even when every event in it was dropped.
    u_.yazilanlar.push_back(std::move(cerceve));
    return static_cast<std::int64_t>(veri.size());
  }

 private:
  SahteUinput& u_;
  std::set<std::uint16_t> turler_;                             // event types asked for
  std::set<std::pair<std::uint16_t, std::uint16_t>> kodlar_;   // (type, code) asked for
  bool kuruldu_ = false;
  bool yapildi_ = false;
};

UinputAcici SahteUinput::acici() {
  // The opener captures this, so the SahteUinput must outlive both the opener and the files it
  // makes.
  return [this]() -> ortak::Sonuc<std::unique_ptr<UinputDosyasi>> {
    cagrilar.push_back("ac");
    if (acma_hatasi) return ortak::hata("/dev/uinput açılamadı", ortak::sistem_hatasi(acma_hatasi));
    return std::make_unique<Dosya>(*this);
  };
}

}  // namespace ekranwin::test
