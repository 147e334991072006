// The words of the computer the program runs on. The texts are written for the Mac; on every
// other computer "Mac" reads "PC" where it names the customer's own computer ("sul tuo Mac" reads
// "sul tuo PC"), a few phrases about what only the Mac has (its Finder, its Mail) take the PC's own
// words, and on Linux what is true only on Windows (PowerShell, File Explorer) is said the Linux way.
// The rules come in two flavours, like the path rules; the host's is the inline one, and `tr`
// hands every text it picks through it.
#pragma once

#include "piattaforma/percorsi.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vrk::parole {

// A phrase as the texts hold it and what this kind of computer says instead.
struct Frase {
    std::string_view sorgente, resa;
};

// "Mac" (exact case) becomes "PC" when a blank stands before it, no letter, digit or "_" follows
// it, and the word before the blanks is, in lower case, one of a, il, al, on, sul, dal, del, nel,
// tuo, the, your, this, questo.
std::string mac_in_pc(std::string_view testo);

// The PC's phrases: a phrase written for the Mac and the same on a PC, Italian and English rows
// side by side. They are replaced before `mac_in_pc` runs.
std::span<const Frase> frasi_pc() noexcept;
// Linux's phrases: a phrase as the PC wording gives it and what Linux says instead.
std::span<const Frase> frasi_linux() noexcept;

VRK_OSPITE_WINDOWS namespace windows {
// The PC's phrases, then `mac_in_pc`.
std::string del_computer(std::string_view testo);
}  // namespace windows

VRK_OSPITE_POSIX namespace posix {
// The PC wording, then every phrase of Linux's table replaced by its Linux wording.
std::string del_computer(std::string_view testo);
}  // namespace posix

// `del_computer` of the host, kept for the rest of the run: the answer stays valid as long as the
// program runs, as the constant texts it stands for do. A text that the wording leaves alone comes
// back as it was given. At most a few thousand different texts are kept; past that, a text comes
// back as it was given.
std::string_view del_computer_fisso(std::string_view testo);

}  // namespace vrk::parole
