#include "piattaforma/windows/sistema.hpp"

#include "piattaforma/percorsi.hpp"

#include <chrono>
#include <thread>

namespace vrk::win {

namespace {

using namespace std::chrono_literals;

// How long a refused replace is tried again, and the first pause, doubled after each try.
constexpr auto tentativi_sostituzione = 1s;
constexpr auto prima_pausa = 10ms;

bool rifiuto_passeggero(DWORD codice) {
    return codice == ERROR_ACCESS_DENIED || codice == ERROR_SHARING_VIOLATION || codice == ERROR_LOCK_VIOLATION;
}

}  // namespace

std::wstring largo(std::string_view testo) {
    if (testo.empty()) return {};
    const int misura =
        ::MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), nullptr, 0);
    std::wstring uscita(static_cast<std::size_t>(misura), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), uscita.data(), misura);
    return uscita;
}

std::string stretto(std::wstring_view testo) {
    if (testo.empty()) return {};
    const int misura = ::WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string uscita(static_cast<std::size_t>(misura), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), uscita.data(), misura,
                          nullptr, nullptr);
    return uscita;
}

std::wstring largo_percorso(std::string_view percorso) {
    return largo(percorsi::windows::forma_estesa(percorso));
}

bool e_collegamento(DWORD attributi, DWORD etichetta) noexcept {
    return (attributi & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(etichetta);
}

std::optional<DWORD> etichetta(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) return std::nullopt;
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info.ReparseTag : 0;
}

namespace {

struct Identita {
    DWORD volume = 0, alto = 0, basso = 0;
    bool operator==(const Identita&) const = default;
};

VoceAperta aperta(Handle h) {
    VoceAperta voce;
    voce.handle = std::move(h);
    return voce;
}
VoceAperta fallita(DWORD codice) {
    VoceAperta voce;
    voce.codice = codice;
    return voce;
}
VoceAperta collegamento() {
    VoceAperta voce;
    voce.collegamento = true;
    return voce;
}

std::optional<Identita> identita(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return Identita{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

VoceAperta apri_voce(const std::wstring& percorso, DWORD accesso, DWORD condivisione, DWORD disposizione,
                     DWORD bandiere, SECURITY_ATTRIBUTES* attributi) {
    bandiere |= FILE_FLAG_BACKUP_SEMANTICS;
    Handle voce = handle(::CreateFileW(percorso.c_str(), accesso, condivisione, attributi, disposizione,
                                       bandiere | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!voce) return fallita(::GetLastError());
    const auto tag = etichetta(voce.get());
    if (!tag) return fallita(::GetLastError());
    if (*tag == 0) return aperta(std::move(voce));
    if (e_collegamento(FILE_ATTRIBUTE_REPARSE_POINT, *tag)) return collegamento();
    // The entry exists by now. It is let go before it is opened again, so that no sharing of the
    // caller's can refuse the second open; what is opened then must be the entry judged here, or
    // something was put in its place meanwhile.
    const auto giudicata = identita(voce.get());
    if (!giudicata) return fallita(::GetLastError());
    voce.reset();
    Handle vero = handle(::CreateFileW(percorso.c_str(), accesso, condivisione, nullptr, OPEN_EXISTING, bandiere, nullptr));
    if (!vero) return fallita(::GetLastError());
    if (identita(vero.get()) != giudicata) return collegamento();
    return aperta(std::move(vero));
}

Errore errore_sistema(std::string_view chiamata, DWORD codice) {
    wchar_t* testo = nullptr;
    const DWORD lunghezza = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        codice, 0, reinterpret_cast<wchar_t*>(&testo), 0, nullptr);
    Locale<wchar_t> libera(testo);
    std::string descrizione = lunghezza ? stretto({testo, lunghezza}) : "error " + std::to_string(codice);
    // The system's texts end in a full stop and a line break.
    while (!descrizione.empty() &&
           (descrizione.back() == '\n' || descrizione.back() == '\r' || descrizione.back() == ' '))
        descrizione.pop_back();
    std::string messaggio = chiamata.empty() ? descrizione : std::string(chiamata) + ": " + descrizione;
    return Errore{TipoErrore::Sistema, std::move(messaggio), static_cast<int>(codice)};
}

DWORD sostituisci(const std::wstring& da, const std::wstring& a) {
    std::chrono::milliseconds atteso{0};
    for (auto pausa = prima_pausa;; pausa *= 2) {
        if (::MoveFileExW(da.c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return NO_ERROR;
        const DWORD codice = ::GetLastError();
        if (!rifiuto_passeggero(codice) || atteso >= tentativi_sostituzione) return codice;
        std::this_thread::sleep_for(pausa);
        atteso += pausa;
    }
}

} // namespace vrk::win
