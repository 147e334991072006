// What every Windows backend shares: UTF-8 texts to and from the system's UTF-16, the system's
// own description of an error code, and owners for handles and local allocations.
#pragma once

#include "piattaforma/esito.hpp"

#include <windows.h>

#include <memory>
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

struct ChiudiHandle {
    void operator()(HANDLE h) const noexcept {
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, ChiudiHandle>;
inline Handle handle(HANDLE h) {
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

struct LiberaLocale {
    void operator()(void* p) const noexcept { ::LocalFree(p); }
};
template <class T>
using Locale = std::unique_ptr<T, LiberaLocale>;

} // namespace vrk::win
