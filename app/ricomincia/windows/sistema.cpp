// Starting again on Windows: renames that never replace, and the application's desktop shortcut
// as the shell's link object reads it.
#include "app/ricomincia/ricomincia.hpp"

#include "app/comune/processo.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::ricomincia {

namespace {
constexpr std::uint64_t secondi_collegamento = 30;
} // namespace

int rinomina_senza_sostituire(const std::string& da, const std::string& a) {
    // Without MOVEFILE_REPLACE_EXISTING the system itself refuses a name that is taken.
    if (::MoveFileExW(win::largo(da).c_str(), win::largo(a).c_str(), 0)) return 0;
    return static_cast<int>(::GetLastError());
}

std::string descrizione_errore(int numero) {
    return win::errore_sistema("", static_cast<DWORD>(numero)).messaggio;
}

std::string dettaglio_errore(int numero) {
    return win::errore_sistema("MoveFileExW", static_cast<DWORD>(numero)).messaggio;
}

std::optional<std::string> cerca_collegamento_scrivania(std::string_view cartella) {
    // The shell's own shortcut object, through PowerShell, judges the shortcut; it may take a while
    // to start, never longer than the bound.
    const auto comando =
        windows::comando_collegamento(percorsi::cerca_cartelle_programmi().systemroot, cartella);
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_collegamento);
    if (!uscita) return std::nullopt;
    auto file = windows::riga_collegamento(testo::utf8_sostituisci(uscita->uscita));
    if (!file) return std::nullopt;
    const auto voce = disco::stato(*file);
    if (!voce || voce->tipo == disco::Tipo::Cartella) return std::nullopt;
    return file;
}

} // namespace vrk::ricomincia
