// Starting again on Windows: renames that never replace, and the desktop shortcut as the shell's
// .lnk file.
#include "app/ricomincia/ricomincia.hpp"

#include "app/scrivania/scrivania.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::ricomincia {

int rinomina_senza_sostituire(const std::string& da, const std::string& a) {
    // Without MOVEFILE_REPLACE_EXISTING the system itself refuses a name that is taken.
    if (::MoveFileExW(win::largo(da).c_str(), win::largo(a).c_str(), 0)) return 0;
    return static_cast<int>(::GetLastError());
}

std::string descrizione_errore(int numero) {
    return win::errore_sistema("", static_cast<DWORD>(numero)).messaggio;
}

std::optional<std::string> cerca_collegamento_scrivania(std::string_view cartella) {
    const auto scrivania = scrivania::windows::cartella_scrivania();
    if (!scrivania) return std::nullopt;
    const auto file = percorsi::unisci_percorso(*scrivania, {std::string(scrivania::nome_collegamento) +
                                                             std::string(scrivania::windows::estensione)});
    if (!disco::e_file_vero(file)) return std::nullopt;
    const auto letto = scrivania::windows::leggi_collegamento(file);
    if (!letto || letto->descrizione != scrivania::segno_collegamento) return std::nullopt;
    if (letto->destinazione.empty()) return file;
    if (stessa_cartella(letto->destinazione, cartella) || !disco::stato(letto->destinazione)) return file;
    return std::nullopt;
}

} // namespace vrk::ricomincia
