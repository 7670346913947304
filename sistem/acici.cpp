/*
 * Finds a program the way execve needs it and starts it detached, so that a desktop handler can be
 * given an address or a folder. baslat_ve_birak does the lookup, builds argv and opens the log
 * before forking. The first child forks the real one and exits at once, and the parent reaps that
 * intermediate process and reads back, through a close-on-exec pipe, whether the exec failed. The
 * two XdgAcici methods only choose the single argument.
 */
#include "sistem/acici.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "ortak/tanimlayici.hpp"
#include "sistem/cocuk_baslatma.hpp"

extern char** environ;

namespace sistem {

namespace {

bool calistirilabilir(const std::string& yol) {
  struct stat st{};
  return ::stat(yol.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(yol.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> program_yolu(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) return program;
  const char* yol = std::getenv("PATH");
  std::string_view kalan = yol ? yol : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    auto son = kalan.find(':');
    auto klasor = kalan.substr(0, son);
    // An empty PATH entry stands for the current folder: "/olmayan:/k:" tries "/olmayan/ac", then
    // "/k/ac", then "./ac"; a PATH that is set but empty tries only "./ac".
    auto aday = std::string(klasor.empty() ? "." : klasor) + "/" + program;
    if (calistirilabilir(aday)) return aday;
    if (son == std::string_view::npos) return std::nullopt;
    kalan.remove_prefix(son + 1);
  }
}

ortak::Sonuc<> baslat_ve_birak(const std::string& program, const std::vector<std::string>& argumanlar,
                               const std::optional<std::filesystem::path>& cikti) {
  // Looked up here, before forking: only async-signal-safe calls may follow a fork in a threaded
  // process.
  auto yol = program_yolu(program);
  if (!yol) return ortak::hata(ortak::sistem_hatasi(ENOENT));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : argumanlar) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ortak::Tanimlayici gunluk;
  if (cikti) {
    gunluk = ortak::Tanimlayici(::open(cikti->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!gunluk.acik()) return ortak::hata(ortak::sistem_hatasi(errno));
  }
  const CocukHazirligi hazirlik{.yol = yol->c_str(), .argv = argv.data(), .envp = environ, .cikti = gunluk.fd()};
  int boru[2];
  if (::pipe2(boru, O_CLOEXEC) != 0) return ortak::hata(ortak::sistem_hatasi(errno));
  pid_t ara = ::fork();
  if (ara < 0) {
    int e = errno;
    ::close(boru[0]);
    ::close(boru[1]);
    return ortak::hata(ortak::sistem_hatasi(e));
  }
  if (ara == 0) {
    ::close(boru[0]);
    // The intermediate exits right after this second fork, so the program is left without a living
    // parent, is re-parented and never becomes our zombie.
    pid_t cocuk = ::fork();
    if (cocuk < 0) hatayi_yaz_ve_cik(boru[1], errno);
    if (cocuk == 0) cocukta_calistir(hazirlik, boru[1]);
    ::_exit(0);
  }

  ::close(boru[1]);
  while (::waitpid(ara, nullptr, 0) < 0 && errno == EINTR) {
  }
  // With the write end closed here, the read ends once the child's copy is gone; a non-zero number
  // from it becomes the error.
  const int hata_no = exec_hatasi(boru[0]);
  ::close(boru[0]);
  if (hata_no) return ortak::hata(ortak::sistem_hatasi(hata_no));
  return {};
}

ortak::Sonuc<> XdgAcici::hedef_ac(const std::string& hedef) { return baslat_ve_birak(program_, {hedef}); }

ortak::Sonuc<> XdgAcici::dosyayi_goster(const std::filesystem::path& yol) {
  auto klasor = yol.parent_path();
  // A bare file name has an empty parent, so "." is shown instead.
  return baslat_ve_birak(program_, {klasor.empty() ? std::string(".") : klasor.string()});
}

}  // namespace sistem
