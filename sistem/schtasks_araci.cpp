/*
 * Simulates a task scheduler command-line tool. ayristir turns the switches into an Istek, and one
 * degistir call on the machine state then creates, queries, runs, changes or deletes the named
 * task. Messages gathered inside the change are printed only after it returns. A task's command is
 * started as a detached process only when the whole change succeeded. Exit code 0 means success
 * and 1 means any failure.
 */
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <optional>

#include "ortak/dosya.hpp"
#include "ortak/utf8.hpp"
#include "sistem/araclar.hpp"

// The process environment, copied into each started task except for GOREV_YETKISI.
extern char** environ;

namespace sistem {

using ortak::Sonuc;

namespace {

constexpr std::string_view DOSYA_YOK = "ERROR: The system cannot find the file specified.";

// One parsed command line. ad is always set once ayristir succeeds.
struct Istek {
  std::string islem;  // "/create", "/query", ... in lower case
  std::optional<std::string> ad;
  std::optional<std::string> xml;  // the definition file of /Create
  bool xml_cikti = false;          // /Query /XML
  bool zorla = false;
  std::optional<bool> etkin;       // /Change
};

// The switches of one operation; none (with the message printed) when they are not understood.
std::optional<Istek> ayristir(std::span<const std::string> a, std::ostream& hata) {
  // Prints the general syntax error and yields none, so the parse ends.
  auto gecersiz = [&] {
    hata << "ERROR: Invalid syntax. Type \"SCHTASKS /?\" for usage.\n";
    return std::nullopt;
  };
  if (a.empty()) return gecersiz();
  Istek i{.islem = ortak::ascii_kucuk(a[0])};
  for (std::size_t k = 1; k < a.size(); ++k) {
    auto s = ortak::ascii_kucuk(a[k]);
    // Takes the next argument as the switch's value by advancing k, or gives none when the switch
    // is the last argument.
    auto deger = [&]() -> std::optional<std::string> {
      if (k + 1 >= a.size()) return std::nullopt;
      return a[++k];
    };
    if (s == "/tn") {
      if (!(i.ad = deger())) return gecersiz();
    } else if (s == "/xml" && i.islem == "/create") {
      if (!(i.xml = deger())) return gecersiz();
    } else if (s == "/xml" && i.islem == "/query") {
      i.xml_cikti = true;
      // The optional ONE value of /XML is consumed when present.
      if (k + 1 < a.size() && ortak::ascii_kucuk(a[k + 1]) == "one") ++k;
    } else if (s == "/f" && (i.islem == "/create" || i.islem == "/delete")) {
      i.zorla = true;
    } else if ((s == "/enable" || s == "/disable") && i.islem == "/change") {
      i.etkin = s == "/enable";
    } else {
      hata << fmt::format("ERROR: Invalid argument/option - '{}'.\nType \"SCHTASKS {} /?\" for usage.\n", a[k],
                          a[0]);
      return std::nullopt;
    }
  }
  // Every operation needs /TN. /Create also needs /XML, /Change needs /ENABLE or /DISABLE, and
  // /Delete needs /F, so "/delete /tn x" is a syntax error.
  bool tamam = i.ad && ((i.islem == "/create" && i.xml) || i.islem == "/query" || i.islem == "/run" ||
                        (i.islem == "/change" && i.etkin) || (i.islem == "/delete" && i.zorla));
  if (!tamam) return gecersiz();
  return i;
}

// The definition file as text: UTF-16 with its byte-order mark, or UTF-8.
std::optional<std::string> tanim_coz(std::string_view b) {
  // Only the FF FE mark is taken as UTF-16, and its code units are built low byte first: FF FE 41
  // 00 gives "A". An odd byte count cannot form whole units, so it is rejected.
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
    if (b.size() % 2) return std::nullopt;
    std::u16string u;
    for (std::size_t i = 2; i < b.size(); i += 2)
      u.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8));
    return ortak::utf16_oku(u);
  }
  // A UTF-8 byte-order mark is dropped before the text is validated.
  if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
  if (!ortak::utf8_gecerli(b)) return std::nullopt;
  return std::string(b);
}

// The part between <tag> and </tag> (from the first opening); none without the opening.
std::optional<std::string_view> bolum(std::string_view xml, std::string_view etiket) {
  auto ac = fmt::format("<{}>", etiket), kapa = fmt::format("</{}>", etiket);
  auto p = xml.find(ac);
  if (p == std::string_view::npos) return std::nullopt;
  auto ic = xml.substr(p + ac.size());
  // Without a closing tag, the rest of the text is returned: "<a>x" gives "x".
  return ic.substr(0, ic.find(kapa));
}

bool tanim_gecerli(std::string_view xml) {
  // A definition is accepted only with a Task element and a Command tag; the command may be empty.
  return xml.find("<Task") != std::string_view::npos && xml.find("</Task>") != std::string_view::npos &&
         bolum(xml, "Command").has_value();
}

bool tanimda_etkin(std::string_view xml) {
  auto ayarlar = bolum(xml, "Settings");
  // A definition with no Settings element counts as enabled.
  return !ayarlar || ayarlar->find("<Enabled>false</Enabled>") == std::string_view::npos;
}

std::string xml_coz(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool bulundu = false;
    // Each entity is decoded once, in a single pass, so "&amp;lt;" gives "&lt;". Any other
    // ampersand is copied unchanged.
    for (auto [ad, k] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}) {
      if (s.substr(i).starts_with(ad)) {
        r.push_back(k);
        i += std::string_view(ad).size() - 1;
        bulundu = true;
        break;
      }
    }
    if (!bulundu) r.push_back(s[i]);
  }
  return r;
}

// The registered task as "/Query /XML" prints it: the scheduler states the enabled flag in the settings.
std::string sorgu_xml(const SimGorev& g) {
  std::string x = g.tanim;
  // The task's current flag replaces any flag written in the definition itself.
  auto satir = fmt::format("\n    <Enabled>{}</Enabled>", g.etkin ? "true" : "false");
  auto p = x.find("<Settings>");
  if (p == std::string::npos) {
    auto son = x.rfind("</Task>");
    // Without a Settings element, a new one is added before </Task>, or at the end when there is
    // no closing tag.
    x.insert(son == std::string::npos ? x.size() : son, fmt::format("  <Settings>{}\n  </Settings>\n", satir));
  } else {
    auto ic = p + std::string_view("<Settings>").size();
    auto kapa = x.find("</Settings>", ic);
    // Every Enabled element inside Settings is removed along with the whitespace before it. The
    // end of Settings is found again after each erase because the text has shifted.
    for (std::size_t e; (e = x.find("<Enabled>", ic)) < kapa;) {
      auto e_son = x.find("</Enabled>", e);
      if (e_son == std::string::npos || e_son > kapa) break;
      auto bas = x.find_last_not_of(" \t\r\n", e - 1) + 1;
      x.erase(bas, e_son + std::string_view("</Enabled>").size() - bas);
      kapa = x.find("</Settings>", ic);
    }
    x.insert(ic, satir);
  }
  std::string r;
  // The output uses CRLF line ends, with one more CRLF added after the last line.
  for (char c : x) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r + "\r\n";
}

// Starts the task's command in a session of its own and leaves it running; `yetkili` names the task
// in the program's environment (GOREV_YETKISI) when the task runs with the highest rights.
void gorevi_baslat(const std::string& komut, const std::optional<std::string>& yetkili) {
  if (komut.empty()) return;
  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  // Standard input reads from /dev/null, and standard output and error write to it.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&eylemler, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  posix_spawnattr_t oz;
  posix_spawnattr_init(&oz);
  // A new session detaches the task from this tool's terminal and process group.
  posix_spawnattr_setflags(&oz, POSIX_SPAWN_SETSID);
  std::string yol = komut;
  // The command path is the only argument; the task gets no arguments.
  char* argv[] = {yol.data(), nullptr};
  std::vector<std::string> ortam;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with(std::string(GOREV_YETKISI) + "=")) ortam.emplace_back(*e);
  if (yetkili) ortam.push_back(fmt::format("{}={}", GOREV_YETKISI, *yetkili));
  std::vector<char*> envp;
  for (auto& d : ortam) envp.push_back(d.data());
  envp.push_back(nullptr);
  pid_t pid;
  ::posix_spawn(&pid, yol.c_str(), &eylemler, &oz, argv, envp.data());  // a failing action is not the caller's error
  posix_spawnattr_destroy(&oz);
  posix_spawn_file_actions_destroy(&eylemler);
}

}  // namespace

int schtasks_araci(SimuleMakine& makine, std::span<const std::string> argumanlar, std::ostream& cikti,
                   std::ostream& hata) {
  auto istek = ayristir(argumanlar, hata);
  if (!istek) return 1;
  // ayristir succeeds only when /TN was given, so ad is always present here.
  const std::string& ad = *istek->ad;

  std::string mesaj, hata_mesaji;
  std::optional<std::string> baslatilacak;
  std::optional<std::string> yetkili;
  auto r = makine.degistir([&](MakineDurumu& d) -> Sonuc<> {
    auto* g = d.gorev(ad);
    if (istek->islem == "/create") {
      // An unreadable definition file gets the same message as an unknown task.
      auto dosya = ortak::dosya_oku(*istek->xml);
      if (!dosya) {
        hata_mesaji = DOSYA_YOK;
        return {};
      }
      auto tanim = tanim_coz(*dosya);
      if (!tanim || !tanim_gecerli(*tanim)) {
        hata_mesaji = "ERROR: The task XML is malformed.";
        return {};
      }
      // An existing task is replaced only with /F.
      if (g && !istek->zorla) {
        hata_mesaji = "ERROR: Cannot create a file when that file already exists.";
        return {};
      }
      SimGorev yeni{ad, *tanim, tanimda_etkin(*tanim)};
      if (g) *g = yeni;
      else d.gorevler.push_back(yeni);
      mesaj = fmt::format("SUCCESS: The scheduled task \"{}\" has successfully been created.", ad);
      return {};
    }
    // Every operation other than /Create needs the task to exist already.
    if (!g) {
      hata_mesaji = DOSYA_YOK;
      return {};
    }
    if (istek->islem == "/query") {
      // The table uses columns 40, 22 and 15 characters wide, with a run of = under each header.
      mesaj = istek->xml_cikti
                  ? sorgu_xml(*g)
                  : fmt::format("\r\nFolder: \\\r\n{:<40} {:<22} {:<15}\r\n{} {} {}\r\n{:<40} {:<22} {:<15}", "TaskName",
                                "Next Run Time", "Status", std::string(40, '='), std::string(22, '='),
                                std::string(15, '='), g->ad, "N/A", g->etkin ? "Ready" : "Disabled");
    } else if (istek->islem == "/run") {
      if (!g->etkin) {
        hata_mesaji = "ERROR: The task has been disabled.";
        return {};
      }
      auto komut = bolum(g->tanim, "Command");
      auto k = xml_coz(komut ? *komut : "");
      // Surrounding double quotes are stripped after decoding, so "&quot;/opt/a b&quot;" starts
      // /opt/a b.
      if (k.size() >= 2 && k.front() == '"' && k.back() == '"') k = k.substr(1, k.size() - 2);
      baslatilacak = k;
      // GOREV_YETKISI is set only when RunLevel is exactly HighestAvailable.
      if (auto seviye = bolum(g->tanim, "RunLevel"); seviye && *seviye == "HighestAvailable") yetkili = g->ad;
      // The run is counted even if the process later fails to start.
      ++g->calistirmalar;
      mesaj = fmt::format("SUCCESS: Attempted to run the scheduled task \"{}\".", ad);
    } else if (istek->islem == "/change") {
      g->etkin = *istek->etkin;
      mesaj = fmt::format("SUCCESS: The parameters of scheduled task \"{}\" have been changed.", ad);
    } else {
      d.gorevler.erase(d.gorevler.begin() + (g - d.gorevler.data()));
      mesaj = fmt::format("SUCCESS: The scheduled task \"{}\" was successfully deleted.", ad);
    }
    return {};
  });
  if (!r) {
    hata << "ERROR: " << r.error().mesaj << "\n";
    return 1;
  }
  if (!hata_mesaji.empty()) {
    hata << hata_mesaji << "\n";
    return 1;
  }
  // The task starts only after the state change has returned and no error message was set.
  if (baslatilacak) gorevi_baslat(*baslatilacak, yetkili);
  // The XML output already ends in CRLF, and every other message gets a "\n".
  cikti << mesaj << (mesaj.ends_with("\r\n") ? "" : "\n");
  return 0;
}

}  // namespace sistem
