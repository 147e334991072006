// The user PATH on Windows: the registry value HKCU\Environment\Path, its type kept as found.
#include "piattaforma/path_utente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::path_utente {

namespace {

constexpr const wchar_t* chiave = L"Environment";
constexpr const wchar_t* nome_valore = L"Path";

struct ChiudiChiave {
    void operator()(HKEY h) const noexcept { ::RegCloseKey(h); }
};
using Chiave = std::unique_ptr<std::remove_pointer_t<HKEY>, ChiudiChiave>;

Esito<Chiave> apri(REGSAM accesso) {
    HKEY h = nullptr;
    const LSTATUS esito = ::RegOpenKeyExW(HKEY_CURRENT_USER, chiave, 0, accesso, &h);
    if (esito != ERROR_SUCCESS) return win::fallito("RegOpenKeyExW", static_cast<DWORD>(esito));
    return Chiave(h);
}

} // namespace

Esito<std::optional<ValorePath>> leggi_path_utente(const PostoPath&) {
    HKEY grezza = nullptr;
    LSTATUS esito = ::RegOpenKeyExW(HKEY_CURRENT_USER, chiave, 0, KEY_QUERY_VALUE, &grezza);
    if (esito == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (esito != ERROR_SUCCESS) return win::fallito("RegOpenKeyExW", static_cast<DWORD>(esito));
    const Chiave aperta(grezza);
    // The value may grow between the two calls: ask again until the buffer holds it.
    std::wstring testo;
    DWORD tipo = 0;
    DWORD byte = 0;
    for (;;) {
        esito = ::RegQueryValueExW(aperta.get(), nome_valore, nullptr, &tipo,
                                   testo.empty() ? nullptr : reinterpret_cast<BYTE*>(testo.data()), &byte);
        if (esito == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (esito == ERROR_SUCCESS && (!testo.empty() || byte == 0)) break;
        if (esito != ERROR_SUCCESS && esito != ERROR_MORE_DATA)
            return win::fallito("RegQueryValueExW", static_cast<DWORD>(esito));
        testo.assign(byte / sizeof(wchar_t) + 1, L'\0');
        byte = static_cast<DWORD>(testo.size() * sizeof(wchar_t));
    }
    if (tipo != REG_SZ && tipo != REG_EXPAND_SZ)
        return std::unexpected(
            Errore{TipoErrore::Formato,
                   std::string(tr("il PATH dell'utente non è un testo", "the user PATH is not a text")), 0});
    testo.resize(byte / sizeof(wchar_t));
    while (!testo.empty() && testo.back() == L'\0')
        testo.pop_back();
    return ValorePath{win::stretto(testo), tipo == REG_SZ ? TipoValore::Semplice : TipoValore::Espandibile};
}

Esito<> scrivi_path_utente(const PostoPath&, std::string_view testo, TipoValore tipo) {
    PROVA_ASSEGNA(aperta, apri(KEY_SET_VALUE));
    const std::wstring largo = win::largo(testo);
    // The byte count includes the terminating NUL.
    const auto byte = static_cast<DWORD>((largo.size() + 1) * sizeof(wchar_t));
    const LSTATUS esito = ::RegSetValueExW(aperta.get(), nome_valore, 0, static_cast<DWORD>(tipo),
                                           reinterpret_cast<const BYTE*>(largo.c_str()), byte);
    if (esito != ERROR_SUCCESS) return win::fallito("RegSetValueExW", static_cast<DWORD>(esito));
    return {};
}

Esito<> togli_path_utente(const PostoPath&) {
    HKEY grezza = nullptr;
    LSTATUS esito = ::RegOpenKeyExW(HKEY_CURRENT_USER, chiave, 0, KEY_SET_VALUE, &grezza);
    if (esito == ERROR_FILE_NOT_FOUND) return {};
    if (esito != ERROR_SUCCESS) return win::fallito("RegOpenKeyExW", static_cast<DWORD>(esito));
    const Chiave aperta(grezza);
    esito = ::RegDeleteValueW(aperta.get(), nome_valore);
    if (esito != ERROR_SUCCESS && esito != ERROR_FILE_NOT_FOUND)
        return win::fallito("RegDeleteValueW", static_cast<DWORD>(esito));
    return {};
}

void avvisa_cambio_ambiente() {
    // Windows that do not answer are skipped after the time-out; the outcome is not needed.
    DWORD_PTR risposta = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                          SMTO_ABORTIFHUNG, 5000, &risposta);
}

} // namespace vrk::path_utente
