#pragma once
// The pages built from web/ and embedded at build time (the library masaustu_sayfalar, made by the
// generator gomucu from the web build's output).
#include "masaustu/varliklar.hpp"

namespace masaustu {

const GomuluSayfalar& gomulu_sayfalar();

}  // namespace masaustu
