#pragma once
// The files the host keeps in its data folder (taninanlar.json, uygulama.json, kullanim.json,
// kimlik.hex): read once, replaced whole, and never lost when they do not read.
//
// Each is opened relative to its folder without following a link in its place: a link, a folder or
// anything but a regular file standing there is neither read nor written through. A file that does
// not read whole is kept aside under a new name before anything replaces it, and the store keeps a
// line that tells the user which file it was, what was kept and where the old one went.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ortak/hata.hpp"
#include "ortak/tanimlayici.hpp"

namespace ortak {

// Where a stored file lives: the entry of `yol`'s name in its folder. Given by path, the folder is
// opened by its path at each use; given the folder open, every use is in that folder (the one that
// was judged), wherever the path leads since.
class DosyaYeri {
 public:
  DosyaYeri() = default;
  DosyaYeri(std::filesystem::path yol) : yol_(std::move(yol)) {}  // NOLINT(google-explicit-constructor)
  DosyaYeri(std::shared_ptr<const Tanimlayici> klasor, std::filesystem::path yol)
      : klasor_(std::move(klasor)), yol_(std::move(yol)) {}

  // The path, for messages and for a folder given by path; empty for no file.
  const std::filesystem::path& yol() const { return yol_; }
  std::string ad() const { return yol_.filename().string(); }
  // Whether the folder was given open (it is never made again by its path).
  bool acik() const { return klasor_ != nullptr; }
  // The folder, in a descriptor of its own. The error carries the system's text (errno is kept).
  Sonuc<Tanimlayici> klasor_ac() const;

 private:
  std::shared_ptr<const Tanimlayici> klasor_;
  std::filesystem::path yol_;
};

// Kept-aside copies are named name.bozuk, name.bozuk.2, ... up to this many.
inline constexpr int EN_COK_BOZUK_KOPYA = 10;

// The file's whole text; none when there is no file (nor folder). An error when something is there
// that was not read: a link or anything but a regular file ("sıradan bir dosya değil"), or a file
// the system would not open or read (its text).
Sonuc<std::optional<std::string>> depo_oku(const DosyaYeri& yer);

// Keeps the file aside beside it under the first free name of name.bozuk, name.bozuk.2, ...
// name.bozuk.10; when all ten are taken, in place of the one changed longest ago (the lowest
// number among equals). With `icerik`, the text that was read, a new owner-only file is written
// with it (created exclusively, never through a link); a copy that already holds the same text is
// named instead of making another, so a file that stays damaged across starts is kept once.
// Without it (the entry could not be read) the entry itself is moved there, a link as a link.
// The result is the copy's file name; the error carries the system's text.
Sonuc<std::string> bozugu_kenara_al(const DosyaYeri& yer, std::optional<std::string_view> icerik);

// What becomes of a file that did not read whole: kept aside (bozugu_kenara_al), and the line for
// the user, "{ad} okunamadı[ ({neden})]; {sonuc}; dosya {kopya} olarak saklandı", or, when it could
// not be kept aside, "…; dosya kenara alınamadı ({hata}), üzerine yazılmayacak". `okunan` is what
// depo_oku gave: the refused text, or the error that kept it from being read. `sonuc` says what
// the program goes on with ("varsayılan ayarlar kullanılıyor").
struct BozukDosya {
  Sonuc<std::string> kopya;  // the copy's file name, or why none was made
  std::string uyari;
};
BozukDosya bozugu_sakla(const DosyaYeri& yer, const Sonuc<std::optional<std::string>>& okunan,
                        std::string_view sonuc);

// The one file a store keeps whole: read once, replaced whole on every write. A file that does not
// read whole is kept aside at once (bozugu_sakla); while that fails, every write fails too instead
// of replacing it. No lock of its own: its store serialises the calls.
class DepoDosyasi {
 public:
  explicit DepoDosyasi(DosyaYeri yer) : yer_(std::move(yer)) {}

  // The file's text (depo_oku); none for a missing file. A file that is there but could not be
  // read gives none too and is kept aside with `sonuc` as what the store goes on with.
  std::optional<std::string> oku(std::string_view sonuc);

  // The text `coz` (string_view -> Sonuc<T>) makes of the file. None for a missing file, and none
  // for one that could not be read or that `coz` refused, which is then kept aside with `sonuc`.
  template <class Coz>
  auto oku(Coz&& coz, std::string_view sonuc)
      -> std::optional<typename decltype(coz(std::string_view{}))::value_type> {
    auto metin = oku(sonuc);
    if (!metin) return std::nullopt;
    auto deger = coz(std::string_view{*metin});
    if (!deger) {
      bozuk(*metin, sonuc);
      return std::nullopt;
    }
    return std::move(*deger);
  }

  // The store did not take `metin`, the text `oku` gave, whole: keeps it aside and says so with
  // `sonuc` as what the store keeps.
  void bozuk(std::string_view metin, std::string_view sonuc);

  // Creates the folder and its missing parents owner-only (when it was given by path), keeps a
  // damaged file aside if that failed before (its error is returned while it still fails), then
  // replaces the file atomically (klasorde_atomik_yaz). The error carries the system's text. An
  // empty path is a store without a file: nothing is read, and every write fails.
  Sonuc<> yaz(std::string_view icerik);

  const std::filesystem::path& yol() const { return yer_.yol(); }
  // The line that tells the user this file did not read whole; none when it read or was missing.
  const std::optional<std::string>& uyari() const { return uyari_; }

 private:
  void sakla(const Sonuc<std::optional<std::string>>& okunan, std::string_view sonuc);

  DosyaYeri yer_;
  std::optional<std::string> uyari_;
  // A damaged file that could not be kept aside yet: its text, or none when the entry itself is to
  // be moved.
  std::optional<std::optional<std::string>> bekleyen_;
};

}  // namespace ortak
