// The names of the single instance's lock and channel on Windows, for the backend and its tests.
#pragma once

#include "piattaforma/esito.hpp"

#include <string>
#include <string_view>

namespace vrk::guscio::win {

struct NomiIstanza {
    std::wstring mutex;  // in the session's namespace, with the user's identifier in its name
    std::wstring tubo;   // the machine's pipe, with the user's identifier and the session
};

// One lock and one channel for each folder (see cartella_istanza), application id and user.
Esito<NomiIstanza> nomi_istanza(const std::string& cartella, std::string_view id);

}  // namespace vrk::guscio::win
