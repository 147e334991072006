// The file system of this host as the path rules see it. A link (a symbolic link, a junction, a
// mount point) is followed by the system to its final path, which is the canonical
// form; names that mean a device and servers on the network are judged before any query.
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/windows/sistema.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vrk::chat::regole {

namespace {

// Larger files are not settings files; reading them whole is not worth it.
constexpr std::uint64_t massimo_lettura = 16 * 1024 * 1024;

win::Handle apri(const std::string& percorso, DWORD accesso, DWORD bandiere) {
    return win::handle(::CreateFileW(win::largo(percorso).c_str(), accesso,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, bandiere, nullptr));
}

// The system's answers for a name that is not there, or a name on the way that is not a folder.
bool assente(DWORD codice) {
    return codice == ERROR_FILE_NOT_FOUND || codice == ERROR_PATH_NOT_FOUND || codice == ERROR_DIRECTORY;
}

std::optional<std::string> percorso_finale(HANDLE h) {
    std::wstring finale(MAX_PATH, L'\0');
    for (int prova = 0; prova < 2; ++prova) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, finale.data(), static_cast<DWORD>(finale.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        if (n < finale.size()) {
            finale.resize(n);
            return win::stretto(finale);
        }
        finale.resize(n); // too small: `n` is the size it needs
    }
    return std::nullopt;
}

// Only a reparse point that names another place is a link; a cloud placeholder or a deduplicated
// file is the file or folder it holds, and a folder of them is walked like any other.
TipoVoce tipo_degli_attributi(DWORD attributi, DWORD etichetta) {
    if (win::e_collegamento(attributi, etichetta)) return TipoVoce::Collegamento;
    if (attributi & FILE_ATTRIBUTE_DIRECTORY) return TipoVoce::Cartella;
    return TipoVoce::File;
}

struct ChiudiRicerca {
    void operator()(HANDLE h) const noexcept { ::FindClose(h); }
};

class DiscoLocale final : public Disco {
public:
    Canonico canonico(const std::string& percorso, bool) const override {
        switch (windows::luogo_del_testo(percorso)) {
        case windows::Luogo::Dispositivo:
            return {Presenza::Processo, {}};
        case windows::Luogo::Rete:
            return {Presenza::Irrisolvibile, {}};
        case windows::Luogo::Disco:
            break;
        }
        // Backup semantics open folders too; links are followed to what they reach.
        const auto h = apri(percorso, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
        if (!h) {
            // Missing, and no dangling link in its place: that one would have been refused as a link.
            if (assente(::GetLastError()) &&
                ::GetFileAttributesW(win::largo(percorso).c_str()) == INVALID_FILE_ATTRIBUTES &&
                assente(::GetLastError()))
                return {Presenza::Assente, {}};
            // It exists but leads nowhere (a dangling or looping link, a folder that cannot be
            // searched): a write through it would land who knows where.
            return {Presenza::Irrisolvibile, {}};
        }
        if (::GetFileType(h.get()) != FILE_TYPE_DISK) return {Presenza::Processo, {}};
        auto finale = percorso_finale(h.get());
        if (!finale) return {Presenza::Irrisolvibile, {}};
        // A link that leads to a device is a device all the same.
        if (windows::luogo_del_testo(*finale) == windows::Luogo::Dispositivo) return {Presenza::Processo, {}};
        BY_HANDLE_FILE_INFORMATION info{};
        const bool piu_nomi = ::GetFileInformationByHandle(h.get(), &info) &&
                              !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1;
        return {Presenza::Presente, std::move(*finale), piu_nomi};
    }

    std::optional<TipoVoce> tipo(const std::string& percorso) const override {
        if (windows::luogo_del_testo(percorso) != windows::Luogo::Disco) return std::nullopt;
        const DWORD attributi = ::GetFileAttributesW(win::largo(percorso).c_str());
        if (attributi == INVALID_FILE_ATTRIBUTES) return std::nullopt;
        if (!(attributi & FILE_ATTRIBUTE_REPARSE_POINT)) return tipo_degli_attributi(attributi, 0);
        // The tag is read from the entry itself; one that cannot be read counts as a link, which
        // the rules follow to where it leads rather than trust.
        const auto h = apri(percorso, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
        const auto etichetta = h ? win::etichetta(h.get()) : std::nullopt;
        if (!etichetta) return TipoVoce::Collegamento;
        return tipo_degli_attributi(attributi, *etichetta);
    }

    std::optional<Elenco> elenca(const std::string& cartella, std::size_t massimo) const override {
        if (windows::luogo_del_testo(cartella) != windows::Luogo::Disco) return std::nullopt;
        auto modello = win::largo(cartella);
        if (!modello.empty() && modello.back() != L'\\') modello += L'\\';
        modello += L'*';
        WIN32_FIND_DATAW dati{};
        HANDLE trovato = ::FindFirstFileExW(modello.c_str(), FindExInfoBasic, &dati, FindExSearchNameMatch, nullptr,
                                            FIND_FIRST_EX_LARGE_FETCH);
        if (trovato == INVALID_HANDLE_VALUE) return std::nullopt;
        std::unique_ptr<void, ChiudiRicerca> ricerca(trovato);
        Elenco elenco;
        do {
            const std::wstring_view nome(dati.cFileName);
            if (nome == L"." || nome == L"..") continue;
            if (elenco.voci.size() == massimo) {
                elenco.completo = false;
                break;
            }
            elenco.voci.push_back({win::stretto(nome), tipo_degli_attributi(dati.dwFileAttributes, dati.dwReserved0)});
        } while (::FindNextFileW(trovato, &dati));
        return elenco;
    }

    std::optional<std::string> leggi(const std::string& percorso) const override {
        if (windows::luogo_del_testo(percorso) == windows::Luogo::Dispositivo) return std::nullopt;
        // Without backup semantics a folder does not open.
        const auto h = apri(percorso, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!h || ::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
        const std::uint64_t dimensione = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        if (dimensione > massimo_lettura) return std::nullopt;
        std::string contenuto;
        char blocco[8192];
        for (;;) {
            DWORD letti = 0;
            if (!::ReadFile(h.get(), blocco, sizeof blocco, &letti, nullptr)) return std::nullopt;
            if (letti == 0) return contenuto;
            if (contenuto.size() + letti > massimo_lettura) return std::nullopt;
            contenuto.append(blocco, letti);
        }
    }
};

} // namespace

const Disco& disco_locale() {
    static const DiscoLocale disco;
    return disco;
}

} // namespace vrk::chat::regole
