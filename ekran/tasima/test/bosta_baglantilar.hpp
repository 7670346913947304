#pragma once
// What idle connections cost the host: the heap that connections hold while nothing travels.
#include "ortak/hata.hpp"

namespace ekran::tasima::test {

// Heap growth per idle connection, both ends together (both live in this process): `adet`
// connections from one peer to one server on loopback, each accepted on the server's side as the
// session accepts its peer. An error, and no figure, when one of them cannot be opened.
ortak::Sonuc<double> bosta_baglanti_yigini(int adet);

}  // namespace ekran::tasima::test
