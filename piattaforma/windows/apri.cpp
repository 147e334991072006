// Opening with the Windows shell: the "open" verb, the normal window size, nothing waited for.
#include "piattaforma/apri.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <objbase.h>
#include <shellapi.h>

namespace vrk::apri {

namespace {

// The shell's handlers may use COM: a single-threaded apartment for this call, released after
// only when this call made it.
class Apartamento {
public:
    Apartamento()
        : m_fatto(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~Apartamento() {
        if (m_fatto) ::CoUninitialize();
    }
    Apartamento(const Apartamento&) = delete;
    Apartamento& operator=(const Apartamento&) = delete;

private:
    bool m_fatto;
};

} // namespace

std::string riga_apertura(std::string_view cosa) { return "ShellExecute open '" + std::string(cosa) + "'"; }

Esito<> apri_con_sistema(std::string_view percorso_o_indirizzo) {
    const Apartamento apartamento;
    const std::wstring testo = win::largo(percorso_o_indirizzo);
    const auto risposta = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", testo.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (risposta <= 32)
        return errore(TipoErrore::Avvio, "ShellExecute ha risposto " + std::to_string(risposta),
                      static_cast<int>(risposta));
    return {};
}

} // namespace vrk::apri
