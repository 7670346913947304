#pragma once
// The process's signal set-up, made first thing in main by the program and by every test program,
// so that the program's code runs under the same rules in both.

namespace ortak {

// SIGPIPE is ignored: a write to a peer that has gone (a page's socket, the X server's connection,
// a pipe to a child) fails with EPIPE instead of ending the process. Children get it back at its
// default (sistem/calistirici.cpp).
void surec_sinyallerini_hazirla();

}  // namespace ortak
