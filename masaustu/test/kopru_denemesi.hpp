#pragma once
// The back end of the page tests: the real bridge with the embedded pages, commands answered as
// standard input says, and windows made on request. One JSON object a line on standard output:
//   {"port": N}                                        at start
//   {"pencere": label, "kimlik": n, "adres": url}      for each window made ("pencere LABEL")
//   {"kayit": [...], "cagrilar": [...]}                the registry and the calls so far ("kayit")
// Standard input, one command a line:
//   pencere LABEL          make a window (hidden; the page shows it)
//   yanit NAME JSON        the command NAME answers JSON from now on
//   hata NAME TEXT         the command NAME fails with TEXT from now on
//   yay NAME JSON          send the event to every page that listens
//   surukle LABEL JSON     a drop event ({"tur","yollar","x","y"}) to the window's page
//   kayit                  print the registry
// Without an answer set, "yankila" answers its arguments and any other command is unknown. The
// tool ends when standard input ends. A tool built on it may take commands and input lines first.
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "masaustu/komut.hpp"
#include "masaustu/uygulama.hpp"
#include "masaustu/varliklar.hpp"
#include "ortak/json_oku.hpp"

namespace masaustu::test {

struct DenemeEkleri {
  // Tried before the answers set on standard input; true when it took the call.
  KomutIsleyici komutlar;
  // An input line the tool does not know, as (command, rest); true when taken.
  std::function<bool(std::string_view, std::string_view)> satir;
  // Called once the application exists, before the port is printed.
  std::function<void(Uygulama&)> kuruldu;
};

// Runs until standard input ends; the process's exit code.
int kopru_denemesi(const GomuluSayfalar& sayfalar, DenemeEkleri ekler = {});

// One line on standard output, never interleaved with the tool's own lines; members keep their order.
void satir_yaz(const JsonDeger& j);

nlohmann::json deger_json(const ortak::json::Deger& d);

}  // namespace masaustu::test
