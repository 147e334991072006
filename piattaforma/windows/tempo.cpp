// The clock, the zone offset and folder sizes on Windows.
#include "piattaforma/tempo.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <vector>

namespace vrk::tempo {

namespace {

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr std::int64_t da_1601_a_1970 = 116444736000000000;

StatoFuso stato_fuso(DWORD risposta) {
    if (risposta == TIME_ZONE_ID_DAYLIGHT) return StatoFuso::Legale;
    if (risposta == TIME_ZONE_ID_STANDARD) return StatoFuso::Standard;
    return StatoFuso::Sconosciuto;
}

std::uint64_t dimensione(const WIN32_FIND_DATAW& voce) {
    return (static_cast<std::uint64_t>(voce.nFileSizeHigh) << 32) | voce.nFileSizeLow;
}

// A reparse point that names another place (a junction, a symbolic link) is a link: it is not
// walked into and adds nothing. Other reparse points (deduplicated or cloud files) hold data.
bool e_collegamento(const WIN32_FIND_DATAW& voce) { return win::e_collegamento(voce.dwFileAttributes, voce.dwReserved0); }

} // namespace

std::string adesso_locale(int formato) {
    FILETIME ora{};
    ::GetSystemTimePreciseAsFileTime(&ora);
    const auto unita =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ora.dwHighDateTime) << 32) | ora.dwLowDateTime);
    if (unita < da_1601_a_1970) return {};
    TIME_ZONE_INFORMATION fuso{};
    const DWORD risposta = ::GetTimeZoneInformation(&fuso);
    if (risposta == TIME_ZONE_ID_INVALID) return {};
    const int scarto = scarto_da_bias(static_cast<int>(fuso.Bias), static_cast<int>(fuso.StandardBias),
                                      static_cast<int>(fuso.DaylightBias), stato_fuso(risposta));
    return formatta((unita - da_1601_a_1970) / 10000000, scarto, formato);
}

std::uint64_t dimensione_cartella(const std::string& percorso) {
    // An explicit list of folders still to list instead of recursion, as on POSIX systems.
    std::vector<std::wstring> da_elencare{win::largo_percorso(percorso)};
    std::uint64_t totale = 0;
    while (!da_elencare.empty()) {
        const std::wstring cartella = std::move(da_elencare.back());
        da_elencare.pop_back();
        WIN32_FIND_DATAW voce{};
        const HANDLE h = ::FindFirstFileExW((cartella + L"\\*").c_str(), FindExInfoBasic, &voce,
                                            FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring_view nome = voce.cFileName;
            if (nome == L"." || nome == L".." || e_collegamento(voce)) continue;
            if (voce.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                da_elencare.push_back(cartella + L"\\" + std::wstring(nome));
            else
                totale += dimensione(voce);
        } while (::FindNextFileW(h, &voce));
        ::FindClose(h);
    }
    return totale;
}

} // namespace vrk::tempo
