// What every Windows backend shares: UTF-8 texts to and from the system's UTF-16, the system's
// own description of an error code, and owners for handles and local allocations.
#pragma once

#include "piattaforma/esito.hpp"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vrk::win {

std::wstring largo(std::string_view testo);
std::string stretto(std::wstring_view testo);
// A path for the system's file calls: UTF-16, in the extended-length form when it is long
// (percorsi::windows::forma_estesa), so that deep trees open whatever the machine's settings.
std::wstring largo_percorso(std::string_view percorso);

// The system's text for `codice` (GetLastError's or a registry call's answer), after the call's name.
Errore errore_sistema(std::string_view chiamata, DWORD codice);
inline std::unexpected<Errore> fallito(std::string_view chiamata, DWORD codice = ::GetLastError()) {
    return std::unexpected(errore_sistema(chiamata, codice));
}

// Renames `da` over `a`, replacing the file there, written through to the disk. An antivirus, an
// indexer or a sync client that holds the target open for a moment makes the system refuse the
// replace (access denied, a sharing or a lock violation): it is tried again for about a second
// before that refusal is the answer. NO_ERROR, or the system's code.
DWORD sostituisci(const std::wstring& da, const std::wstring& a);

// A reparse point whose tag the system marks as a name surrogate (a symbolic link, a junction, a
// mount point) names another place: that is a link. Any other reparse point holds a file or a
// folder of its own behind a filter (a cloud placeholder of OneDrive, a deduplicated file, an
// App Execution Alias) and is what it holds.
bool e_collegamento(DWORD attributi, DWORD etichetta) noexcept;

struct ChiudiHandle {
    void operator()(HANDLE h) const noexcept {
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, ChiudiHandle>;
inline Handle handle(HANDLE h) {
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// The reparse tag of the entry a handle is open on: 0 when it is no reparse point, nothing when it
// cannot be read.
std::optional<DWORD> etichetta(HANDLE h);

// The entry at a path opened itself, never what a link there names. A link found there is
// reported, not opened; any other reparse point is opened again the ordinary way, so that its
// filter serves the file's data, and only when it is still the entry that was judged.
struct VoceAperta {
    Handle handle{};            // empty when the open failed or found a link
    DWORD codice = NO_ERROR;    // the system's answer to a failed open
    bool collegamento = false;  // a link was there (or the entry changed under the open): left alone
};
VoceAperta apri_voce(const std::wstring& percorso, DWORD accesso, DWORD condivisione, DWORD disposizione,
                     DWORD bandiere = 0, SECURITY_ATTRIBUTES* attributi = nullptr);

struct LiberaLocale {
    void operator()(void* p) const noexcept { ::LocalFree(p); }
};
template <class T>
using Locale = std::unique_ptr<T, LiberaLocale>;

} // namespace vrk::win
