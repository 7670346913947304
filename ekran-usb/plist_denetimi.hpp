#pragma once
// What a property list's own bytes must pass before libplist 2.2 reads them: that reader loses
// integers outside 64 bits, follows every reference of a binary list anew, recurses once per level,
// looks every new key of an XML dictionary up among the keys before it, and takes markup it cannot
// end for the end of the document.
#include <string>

namespace ekran::usb {

// False when the list is unreadable: beyond the bounds of plist_sozlugu.hpp, counted as libplist
// would build it, or written in a way whose reading is not worth guessing.
// Otherwise every integer outside 0..2^64 - 1 (and in XML every one not in plain decimal) is
// rewritten in place as data of no bytes, so that no reader takes it for another number.
bool plist_denetle(std::string& ileti);

}  // namespace ekran::usb
