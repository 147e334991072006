// Where the clean-up's report goes on Windows: the user's temporary folder, where the uninstaller
// looks for it.
#include "app/avvio/avvio.hpp"

#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::avvio {

std::string file_rapporto_pulizia() {
    wchar_t cartella[MAX_PATH + 1] = {};
    const DWORD lunghezza = ::GetTempPathW(MAX_PATH + 1, cartella);
    if (lunghezza == 0 || lunghezza > MAX_PATH)
        return percorsi::unisci_percorso(percorsi::cartella_home(),
                                         {"AppData", "Local", "Temp", nome_rapporto_pulizia});
    return percorsi::unisci_percorso(win::stretto(std::wstring_view(cartella, lunghezza)),
                                     {nome_rapporto_pulizia});
}

} // namespace vrk::avvio
