/*
 * Tests for the zenity file dialog and tray menu: the pure helpers are checked against tables of
 * exit codes and outputs, while the threaded tests put an executable shell script in zenity's
 * place that records its arguments or launches and blocks until the test creates a file. That lets
 * each test first observe that the caller was not kept waiting, then release the script and wait,
 * for at most ten seconds, for the callback's value.
 */
#include "masaustu/zenity.hpp"

#include <sys/stat.h>

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ortak/dosya.hpp"
#include "ortak/test/gecici_klasor.hpp"

namespace masaustu {
namespace {

// Every nonzero exit code, -1 included, means cancelled, whatever the output; with code 0, empty
// output is cancelled too.
TEST(Zenity, CiktiYollaraIptalHicbirseyeDoner) {
  struct Durum {
    int kod;
    std::string cikti;
    DosyaSecimi beklenen;
  };
  using Yollar = std::vector<std::filesystem::path>;
  // With "/a b.txt\n/c|d\n", the split is at newlines only, so spaces and '|' stay inside a path,
  // and the trailing newline adds no empty path.
  for (auto& d : std::vector<Durum>{{0, "/a b.txt\n/c|d\n", Yollar{"/a b.txt", "/c|d"}},
                                    {0, "/tek", Yollar{"/tek"}},
                                    {0, "", std::nullopt},
                                    {1, "", std::nullopt},
                                    {5, "/a\n", std::nullopt},
                                    {-1, "/a\n", std::nullopt}})
    EXPECT_EQ(zenity_sonucu({d.kod, d.cikti, ""}), d.beklenen) << d.cikti;
}

// The dialog runs without blocking the caller, with the title and one path a line.
TEST(Zenity, DiyalogKendiIpligindeCalisir) {
  ortak::test::GeciciKlasor k;
  auto betik = k.yol() / "zenity";
  auto args = k.yol() / "args";
  auto secildi = k.yol() / "secildi";
  // The stand-in waits until the test has seen that the caller was not kept waiting.
  ASSERT_TRUE(ortak::atomik_yaz(betik, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + args.string() +
                                           "'\nwhile [ ! -e '" + secildi.string() +
                                           "' ]; do sleep 0.02; done\nprintf '/x y\\n/z\\n'\n"));
  ::chmod(betik.c_str(), 0700);
  // SurecCalistirici starts a real process; the script's path is passed as zenity's absolute path.
  ZenitySecici s(std::make_shared<sistem::SurecCalistirici>(), betik);
  std::promise<DosyaSecimi> sonuc;
  s.sec("Tablete gönderilecek dosyalar", [&](DosyaSecimi d) { sonuc.set_value(std::move(d)); });
  auto g = sonuc.get_future();
  // A zero wait must time out, because the script is still looping until secildi exists, so sec
  // returned before any result.
  EXPECT_EQ(g.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  ASSERT_TRUE(ortak::atomik_yaz(secildi, ""));
  ASSERT_EQ(g.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(g.get(), (std::vector<std::filesystem::path>{"/x y", "/z"}));
  // Each argument is printed inside brackets, so the newline separator shows as a raw newline
  // between them.
  EXPECT_EQ(ortak::dosya_oku(args).value(),
            "[--file-selection][--multiple][--title=Tablete gönderilecek dosyalar][--separator=\n]");

  // With no zenity path, y is already set when sec returns, so the cancelled answer comes on the
  // caller's thread.
  ZenitySecici yok(std::make_shared<sistem::SurecCalistirici>(), std::nullopt);
  std::optional<DosyaSecimi> y;
  yok.sec("x", [&](DosyaSecimi d) { y = std::move(d); });
  ASSERT_TRUE(y);
  EXPECT_EQ(*y, std::nullopt);
}

// The tray menu as zenity's list: the disabled lines as markup-safe text, the enabled entries by
// id and text; only an enabled entry's id counts as a choice.
TEST(Zenity, MenuListesiEtkinOgelerdenSecilir) {
  // Disabled entries carry markup characters and a backslash sequence; the separator entry has no
  // id or text.
  std::vector<MenuOgesiAyari> ogeler = {
      {.id = "durum", .metin = "<Tab> & \\n bağlı", .etkin = false},
      {.id = "kes", .metin = "Bağlantıyı Kes", .etkin = false},
      {.ayirici = true},
      {.id = "ayarlar", .metin = "Ayarlar…"},
      {.id = "cik", .metin = "Ravez Oduvavi’den Çık"},
  };
  // Disabled texts are joined by newlines into --text, with '<', '>' and '&' escaped and the
  // backslash doubled; the separator adds nothing; enabled entries follow the fixed options as id,
  // text pairs.
  EXPECT_EQ(zenity_menu_argumanlari(ogeler, "Ravez Oduvavi"),
            (std::vector<std::string>{"--list", "--hide-header", "--title=Ravez Oduvavi",
                                      "--text=&lt;Tab&gt; &amp; \\\\n bağlı\nBağlantıyı Kes", "--column=id", "--column=",
                                      "--hide-column=1", "--print-column=1", "--width=320", "--height=280", "ayarlar",
                                      "Ayarlar…", "cik", "Ravez Oduvavi’den Çık"}));
  // With no disabled entry, --text holds the escaped title instead.
  EXPECT_EQ(zenity_menu_argumanlari({{.id = "a", .metin = "A"}}, "R & D")[3], "--text=R &amp; D");

  struct Durum {
    int kod;
    std::string cikti;
    std::optional<std::string> beklenen;
  };
  // Disabled ids, unknown ids, a blank line and a nonzero exit all give no choice, even when the
  // output names a valid id.
  for (auto& d : std::vector<Durum>{{0, "cik\n", "cik"},
                                    {0, "ayarlar", "ayarlar"},
                                    {0, "kes\n", std::nullopt},
                                    {0, "durum\n", std::nullopt},
                                    {0, "\n", std::nullopt},
                                    {0, "yok\n", std::nullopt},
                                    {1, "cik\n", std::nullopt}})
    EXPECT_EQ(zenity_menu_secimi({d.kod, d.cikti, ""}, ogeler), d.beklenen) << d.cikti;
}

// The list runs on a thread of its own; a second request while it is open is dropped.
TEST(Zenity, MenuKendiIpligindeBirerBirerAcilir) {
  ortak::test::GeciciKlasor k;
  auto betik = k.yol() / "zenity";
  auto sayac = k.yol() / "sayac";
  auto secildi = k.yol() / "secildi";
  // Each launch appends one line to sayac, so its line count is the number of launches.
  ASSERT_TRUE(ortak::atomik_yaz(betik, "#!/bin/sh\necho x >> '" + sayac.string() + "'\nwhile [ ! -e '" +
                                           secildi.string() + "' ]; do sleep 0.02; done\necho cik\n"));
  ::chmod(betik.c_str(), 0700);
  ZenityMenusu m(std::make_shared<sistem::SurecCalistirici>(), betik, "Ravez Oduvavi");
  std::vector<MenuOgesiAyari> ogeler = {{.id = "cik", .metin = "Çık"}};
  std::promise<std::string> sonuc;
  m.goster(ogeler, 10, 20, [&](std::string id) { sonuc.set_value(std::move(id)); });
  // The second request arrives while the first list is open, so it must be dropped and its
  // callback never run.
  m.goster(ogeler, 10, 20, [](std::string) { ADD_FAILURE() << "ikinci menü açıldı"; });
  auto g = sonuc.get_future();
  EXPECT_EQ(g.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  ASSERT_TRUE(ortak::atomik_yaz(secildi, ""));
  ASSERT_EQ(g.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(g.get(), "cik");
  // A single line proves zenity was launched once.
  EXPECT_EQ(ortak::dosya_oku(sayac).value(), "x\n");
}

}  // namespace
}  // namespace masaustu
