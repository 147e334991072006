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
