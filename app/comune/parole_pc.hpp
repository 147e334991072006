// Texts written for the Mac, read on any other computer: "Mac" where it names the customer's own
// computer becomes "PC" ("sul tuo Mac" reads "sul tuo PC"), every other "Mac" stays.
#pragma once

#include <string>
#include <string_view>

namespace vrk::comune {

// "Mac" (exact case) becomes "PC" when a blank stands before it, no letter, digit or "_" follows
// it, and the word before the blanks is, in lower case, one of a, il, al, on, sul, dal, del, nel,
// tuo, the, your, this, questo.
std::string mac_in_pc(std::string_view testo);

}  // namespace vrk::comune
