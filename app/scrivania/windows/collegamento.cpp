// The desktop shortcut on Windows: a .lnk made and read through the shell's own link object, on
// the desktop folder the system names for this user.
#include "app/scrivania/interno.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/cartelle_note.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>

namespace vrk::scrivania {

namespace {

// COM for the calls of one function on this thread. A thread already in another apartment can
// still use the link object, but that initialisation is not ours to undo.
class Com {
public:
    Com() : m_esito(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~Com() {
        if (SUCCEEDED(m_esito)) ::CoUninitialize();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    bool pronto() const { return SUCCEEDED(m_esito) || m_esito == RPC_E_CHANGED_MODE; }
    HRESULT esito() const { return m_esito; }

private:
    HRESULT m_esito;
};

struct Rilascia {
    void operator()(IUnknown* oggetto) const noexcept { oggetto->Release(); }
};
template <class T>
using Interfaccia = std::unique_ptr<T, Rilascia>;

std::string errore_com(std::string_view chiamata, HRESULT esito) {
    return "errore: " + win::errore_sistema(chiamata, static_cast<DWORD>(esito)).messaggio;
}

struct Oggetti {
    Interfaccia<IShellLinkW> collegamento;
    Interfaccia<IPersistFile> file;
};

// The shell's link object and its file side; the failing call's text otherwise.
std::expected<Oggetti, std::string> crea_oggetti() {
    IShellLinkW* collegamento = nullptr;
    HRESULT esito = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&collegamento));
    if (FAILED(esito)) return std::unexpected(errore_com("CoCreateInstance", esito));
    Oggetti oggetti{Interfaccia<IShellLinkW>(collegamento), nullptr};
    IPersistFile* file = nullptr;
    esito = collegamento->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(esito)) return std::unexpected(errore_com("QueryInterface", esito));
    oggetti.file.reset(file);
    return oggetti;
}

std::optional<Collegamento> leggi(IShellLinkW& collegamento) {
    Collegamento letto;
    wchar_t testo[INFOTIPSIZE + 1] = {};
    if (FAILED(collegamento.GetDescription(testo, INFOTIPSIZE))) return std::nullopt;
    letto.descrizione = win::stretto(testo);
    wchar_t percorso[MAX_PATH + 1] = {};
    // The target as it was written, so that a moved folder is not searched for.
    if (collegamento.GetPath(percorso, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK)
        letto.destinazione = win::stretto(percorso);
    testo[0] = L'\0';
    if (SUCCEEDED(collegamento.GetArguments(testo, INFOTIPSIZE))) letto.argomenti = win::stretto(testo);
    percorso[0] = L'\0';
    int indice = 0;
    if (SUCCEEDED(collegamento.GetIconLocation(percorso, MAX_PATH, &indice))) {
        letto.icona = win::stretto(percorso);
        letto.indice_icona = indice;
    }
    return letto;
}

std::optional<Collegamento> leggi_file(IShellLinkW& collegamento, IPersistFile& file,
                                       const std::string& percorso) {
    if (FAILED(file.Load(win::largo(percorso).c_str(), STGM_READ))) return std::nullopt;
    return leggi(collegamento);
}

} // namespace

namespace windows {

std::optional<std::string> cartella_scrivania() {
    // A dry run keeps to its home, as the self-tests promise: the profile's own desktop, where the
    // customer's real shortcut may be, is never the one a test writes on.
    if (e_a_secco()) return percorsi::unisci_percorso(percorsi::cartella_home(), {"Desktop"});
    return win::cartella_nota(win::CartellaNota::Scrivania);
}

std::optional<Collegamento> leggi_collegamento(const std::string& file) {
    Com com;
    if (!com.pronto()) return std::nullopt;
    auto oggetti = crea_oggetti();
    if (!oggetti) return std::nullopt;
    return leggi_file(*oggetti->collegamento, *oggetti->file, file);
}

} // namespace windows

std::string fai_collegamento(std::string_view cartella) {
    Com com;
    if (!com.pronto()) return errore_com("CoInitializeEx", com.esito());
    const auto scrivania = windows::cartella_scrivania();
    const auto stato_scrivania = scrivania ? disco::stato(*scrivania) : std::nullopt;
    if (!stato_scrivania || stato_scrivania->tipo != disco::Tipo::Cartella)
        return "errore: la Scrivania " + scrivania.value_or("") + " non c'è";
    const auto file = percorsi::unisci_percorso(
        *scrivania, {std::string(nome_collegamento) + std::string(windows::estensione)});
    auto oggetti = crea_oggetti();
    if (!oggetti) return oggetti.error();
    auto& collegamento = *oggetti->collegamento;

    std::string esito = "fatto";
    if (const auto voce = disco::stato_voce(file)) {
        // Only a plain file of ours is ever replaced: a link, a folder or another entry stays.
        if (voce->tipo != disco::Tipo::File) return "occupato";
        const auto attuale = leggi_file(collegamento, *oggetti->file, file);
        if (!attuale || attuale->descrizione != segno_collegamento) return "occupato";
        esito = "aggiornato";
    }
    // The folder itself is the target: opening the shortcut opens it in the file manager.
    HRESULT fatto = collegamento.SetPath(win::largo(cartella).c_str());
    if (SUCCEEDED(fatto)) fatto = collegamento.SetArguments(L"");
    if (SUCCEEDED(fatto)) fatto = collegamento.SetDescription(win::largo(segno_collegamento).c_str());
    if (SUCCEEDED(fatto))
        if (const auto programma = disco::programma_attuale())
            fatto = collegamento.SetIconLocation(win::largo(*programma).c_str(), 0);
    if (FAILED(fatto)) return errore_com("IShellLinkW", fatto);
    // Written beside the shortcut and moved over it, so a failed save leaves the old one whole.
    const auto temporaneo = file + ".velandrino-" + std::to_string(::GetCurrentProcessId());
    const auto largo_temporaneo = win::largo(temporaneo);
    ::DeleteFileW(largo_temporaneo.c_str());
    fatto = oggetti->file->Save(largo_temporaneo.c_str(), TRUE);
    if (FAILED(fatto)) {
        ::DeleteFileW(largo_temporaneo.c_str());
        return errore_com("IPersistFile::Save", fatto);
    }
    if (!::MoveFileExW(largo_temporaneo.c_str(), win::largo(file).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD codice = ::GetLastError();
        ::DeleteFileW(largo_temporaneo.c_str());
        return "errore: " + win::errore_sistema("MoveFileExW", codice).messaggio;
    }
    return esito;
}

} // namespace vrk::scrivania
