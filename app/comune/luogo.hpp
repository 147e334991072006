// The first step of every command that acts on a work folder: the folder checked by the folder
// rules against the customer's home, in the mode the process runs in.
#pragma once

#include "piattaforma/esito.hpp"

#include <string>
#include <string_view>

namespace vrk::comune {

struct Luogo {
    std::string cartella;  // the accepted folder, in its normal form
    std::string home;
};

// The home as it is now and the folder that valida_cartella accepts; its refusal otherwise.
Esito<Luogo> luogo(std::string_view cartella);

}  // namespace vrk::comune
