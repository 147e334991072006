// The place a work folder really is, reparse points followed, on this host's disk.
#include "app/comune/cartella.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::comune {

namespace {

namespace pw = percorsi::windows;

// Where the entry leads, every reparse point on the way resolved; nothing, with the system's
// code in `codice`, when it cannot be opened.
std::optional<std::string> finale(const std::string& percorso, DWORD& codice) {
    // Backup semantics open a folder too; no access rights are asked, only what the entry is.
    const auto voce = win::handle(::CreateFileW(win::largo_percorso(percorso).c_str(), 0,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!voce) {
        codice = ::GetLastError();
        return std::nullopt;
    }
    std::wstring reale(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(voce.get(), reale.data(), static_cast<DWORD>(reale.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= reale.size()) {
        codice = n == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        return std::nullopt;
    }
    reale.resize(n);
    return pw::togli_prefisso_esteso(win::stretto(reale));
}

// Whether the folder lists the name, whatever it leads to: a link to nothing is listed too.
bool esiste_voce(const std::string& percorso) {
    WIN32_FIND_DATAW trovato{};
    const HANDLE ricerca = ::FindFirstFileExW(win::largo_percorso(percorso).c_str(), FindExInfoBasic, &trovato,
                                              FindExSearchNameMatch, nullptr, 0);
    if (ricerca == INVALID_HANDLE_VALUE) return false;
    ::FindClose(ricerca);
    return true;
}

}  // namespace

std::optional<std::string> risolvi_collegamenti(std::string_view percorso) {
    if (!pw::e_assoluto(percorso)) return std::nullopt;
    std::string testa = pw::normalizza_percorso(percorso);
    std::string coda;
    for (;;) {
        DWORD codice = ERROR_SUCCESS;
        if (auto reale = finale(testa, codice)) {
            // A drive root keeps its separator; the rest brings its own.
            if (!coda.empty() && reale->ends_with('\\')) reale->pop_back();
            return *reale + coda;
        }
        // The name is there and leads nowhere (a dangling or looping reparse point, a folder that
        // cannot be opened): where the folder would end up cannot be told.
        if ((codice != ERROR_FILE_NOT_FOUND && codice != ERROR_PATH_NOT_FOUND) || esiste_voce(testa))
            return std::nullopt;
        const auto ultimo = testa.rfind('\\');
        if (ultimo == std::string::npos || testa.size() <= 3) return std::nullopt;
        coda = testa.substr(ultimo) + coda;
        testa.resize(ultimo == 2 ? 3 : ultimo);
    }
}

}  // namespace vrk::comune
