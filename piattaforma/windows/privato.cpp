// Private files and folders on Windows: a protected access list with one entry for the user of
// the process token and one for the local system account, all file rights each.
#include "piattaforma/privato.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/privato.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <array>
#include <cerrno>
#include <limits>
#include <vector>

namespace vrk::privato {

namespace {

constexpr DWORD tutti_i_diritti = 0x001F01FF; // FILE_ALL_ACCESS
// Any generic right, write-owner, write-access-list, delete, and the file rights that read or
// change data or attributes; reading attributes or the descriptor and synchronising do not count.
constexpr DWORD diritti_che_contano = 0xF00D017F;

// The token's user record: asked once for its size, then read.
Esito<std::vector<std::byte>> utente_del_token() {
    HANDLE grezzo = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &grezzo))
        return vrk::win::fallito("OpenProcessToken");
    const auto token = vrk::win::handle(grezzo);
    DWORD misura = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &misura);
    if (misura == 0) return vrk::win::fallito("GetTokenInformation");
    std::vector<std::byte> record(misura);
    if (!::GetTokenInformation(token.get(), TokenUser, record.data(), misura, &misura))
        return vrk::win::fallito("GetTokenInformation");
    return record;
}

PSID sid_utente(std::vector<std::byte>& record) {
    return reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid;
}

using Sid = std::array<std::byte, SECURITY_MAX_SID_SIZE>;

Esito<Sid> sid_noto(WELL_KNOWN_SID_TYPE tipo) {
    Sid sid{};
    DWORD misura = sid.size();
    if (!::CreateWellKnownSid(tipo, nullptr, sid.data(), &misura))
        return vrk::win::fallito("CreateWellKnownSid");
    return sid;
}

} // namespace

namespace win {

Esito<std::vector<std::byte>> lista_privata(PSID utente, PSID sistema, bool ereditabile) {
    // The list header and two entry headers, with the two identifiers, rounded up to four bytes.
    const DWORD misura = (sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                          ::GetLengthSid(utente) + ::GetLengthSid(sistema) + 3) &
                         ~DWORD{3};
    std::vector<std::byte> memoria(misura);
    auto* acl = reinterpret_cast<ACL*>(memoria.data());
    const DWORD eredita = ereditabile ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    if (!::InitializeAcl(acl, misura, ACL_REVISION)) return vrk::win::fallito("InitializeAcl");
    for (PSID chi : {utente, sistema})
        if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, eredita, tutti_i_diritti, chi))
            return vrk::win::fallito("AddAccessAllowedAceEx");
    return memoria;
}

namespace {

bool e_ammesso(PSID chi, std::span<const PSID> ammessi) {
    if (!chi || !::IsValidSid(chi)) return false;
    for (PSID altro : ammessi)
        if (::EqualSid(chi, altro)) return true;
    return false;
}

enum class Voce { Nega, Consente, ConsenteSenzaNome };

// Entries that deny never give access. A conditional (callback) entry allows whenever its
// condition holds, which nobody can judge here: it counts as the plain entry it extends, whose
// layout it shares. Object and compound entries keep their identifier elsewhere, and an entry of a
// kind unknown here may allow anything: both count without looking at whom they name.
Voce tipo_voce(BYTE tipo) {
    switch (tipo) {
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        return Voce::Nega;
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        return Voce::Consente;
    default:
        return Voce::ConsenteSenzaNome;
    }
}

}  // namespace

bool concede_ad_altri(PSID proprietario, const ACL* lista, std::span<const PSID> ammessi) {
    // The owner may always rewrite the list, whatever it says today.
    if (!e_ammesso(proprietario, ammessi)) return true;
    if (!lista) return true;
    auto* acl = const_cast<ACL*>(lista);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* voce = nullptr;
        if (!::GetAce(acl, i, &voce)) return true;
        const auto* intestazione = static_cast<ACE_HEADER*>(voce);
        const Voce tipo = tipo_voce(intestazione->AceType);
        if (tipo == Voce::Nega || (intestazione->AceFlags & INHERIT_ONLY_ACE)) continue;
        // Every allowing kind keeps its mask right after the header.
        const auto* consenso = static_cast<ACCESS_ALLOWED_ACE*>(voce);
        if (!(consenso->Mask & diritti_che_contano)) continue;
        if (tipo == Voce::ConsenteSenzaNome) return true;
        if (!e_ammesso(const_cast<DWORD*>(&consenso->SidStart), ammessi)) return true;
    }
    return false;
}

Esito<DescrittorePrivato> DescrittorePrivato::crea(bool ereditabile) {
    PROVA_ASSEGNA(record, utente_del_token());
    PROVA_ASSEGNA(sistema, sid_noto(WinLocalSystemSid));
    DescrittorePrivato d;
    PROVA_ASSEGNA(lista, lista_privata(sid_utente(record), sistema.data(), ereditabile));
    d.m_lista = std::move(lista);
    if (!::InitializeSecurityDescriptor(&d.m_descrittore, SECURITY_DESCRIPTOR_REVISION))
        return vrk::win::fallito("InitializeSecurityDescriptor");
    if (!::SetSecurityDescriptorDacl(&d.m_descrittore, TRUE, reinterpret_cast<ACL*>(d.m_lista.data()), FALSE))
        return vrk::win::fallito("SetSecurityDescriptorDacl");
    if (!::SetSecurityDescriptorControl(&d.m_descrittore, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return vrk::win::fallito("SetSecurityDescriptorControl");
    return d;
}

} // namespace win

Esito<> rendi_privato(const std::string& percorso, bool ereditabile) {
    PROVA_ASSEGNA(record, utente_del_token());
    PROVA_ASSEGNA(sistema, sid_noto(WinLocalSystemSid));
    PROVA_ASSEGNA(lista, win::lista_privata(sid_utente(record), sistema.data(), ereditabile));
    auto nome = vrk::win::largo_percorso(percorso);
    // Owner, group and audit list stay as they are; the list is replaced whole or not at all.
    const DWORD esito = ::SetNamedSecurityInfoW(
        nome.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
        nullptr, reinterpret_cast<ACL*>(lista.data()), nullptr);
    if (esito != ERROR_SUCCESS) return vrk::win::fallito("SetNamedSecurityInfoW", esito);
    return {};
}

bool altri_hanno_accesso(const std::string& percorso) {
    // Doubt counts as access: every failure answers true, so callers refuse the file.
    auto record = utente_del_token();
    auto sistema = sid_noto(WinLocalSystemSid);
    auto amministratori = sid_noto(WinBuiltinAdministratorsSid);
    if (!record || !sistema || !amministratori) return true;
    PSID proprietario = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    auto nome = vrk::win::largo_percorso(percorso);
    if (::GetNamedSecurityInfoW(nome.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &proprietario, nullptr, &acl, nullptr, &descrittore) != ERROR_SUCCESS)
        return true;
    const vrk::win::Locale<void> libera(descrittore);
    const PSID ammessi[] = {sid_utente(*record), sistema->data(), amministratori->data()};
    return win::concede_ad_altri(proprietario, acl, ammessi);
}


Esito<Fd> crea_file_privato(const std::string& percorso) {
    // Created with the private list from the start; anything already there, a link included, is refused.
    return disco::crea_nuovo(percorso, 0600);
}

namespace {

bool processo_vivo(DWORD pid) {
    const HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    // A process we may not open still runs; only "no such process" means it is gone.
    if (!h) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool vivo = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return vivo;
}

// As on POSIX: the temporaries of writers that no longer run go when the file is next written.
void togli_temporanei_di_scrittori_morti(const std::wstring& cartella, std::string_view nome) {
    WIN32_FIND_DATAW voce{};
    const HANDLE ricerca = ::FindFirstFileW((cartella + L"\\.*.tmp").c_str(), &voce);
    if (ricerca == INVALID_HANDLE_VALUE) return;
    do {
        const auto numero = interno::pid_del_temporaneo(vrk::win::stretto(voce.cFileName), nome);
        // A number no process can have is left alone, as a name of some other writer's.
        if (numero == 0 || numero > std::numeric_limits<DWORD>::max()) continue;
        const auto pid = static_cast<DWORD>(numero);
        if (pid == ::GetCurrentProcessId() || processo_vivo(pid)) continue;
        ::DeleteFileW((cartella + L"\\" + voce.cFileName).c_str());  // a link is removed, never its target
    } while (::FindNextFileW(ricerca, &voce));
    ::FindClose(ricerca);
}

std::pair<std::string, std::string> cartella_e_nome(const std::string& percorso) {
    const auto taglio = percorso.find_last_of("\\/");
    if (taglio == std::string::npos) return {".", percorso};
    return {percorso.substr(0, taglio == 2 && percorso[1] == ':' ? 3 : taglio), percorso.substr(taglio + 1)};
}

}  // namespace

Esito<> scrivi_file_privato(const std::string& percorso, std::string_view contenuto,
                            const std::optional<std::string>& temporaneo) {
    std::string tmp;
    if (temporaneo) {
        tmp = *temporaneo;
    } else {
        const auto [cartella, nome] = cartella_e_nome(percorso);
        togli_temporanei_di_scrittori_morti(vrk::win::largo_percorso(cartella), nome);
        tmp = percorsi::windows::unisci_percorso(cartella, {interno::nome_temporaneo(nome, ::GetCurrentProcessId())});
    }
    const std::wstring tmp_largo = vrk::win::largo_percorso(tmp);
    // One left behind by a crash would block every later write: removed first (a link itself).
    ::DeleteFileW(tmp_largo.c_str());
    PROVA_ASSEGNA(fd, crea_file_privato(tmp));
    auto scritto = scrivi_tutto(fd.get(), contenuto);
    if (scritto) scritto = disco::sincronizza(fd.get());
    fd.chiudi();
    if (!scritto) {
        ::DeleteFileW(tmp_largo.c_str());
        return scritto;
    }
    if (const DWORD codice = vrk::win::sostituisci(tmp_largo, vrk::win::largo_percorso(percorso)); codice != NO_ERROR) {
        // Ours alone, named after this process: nobody else would ever take it away.
        ::DeleteFileW(tmp_largo.c_str());
        return vrk::win::fallito("rename", codice);
    }
    return {};
}

Esito<> crea_cartella_privata(const std::string& percorso) {
    const auto esistente = disco::stato(percorso);
    if (esistente) {
        if (esistente->tipo == disco::Tipo::Cartella) return {};
        return errore_errno("mkdir", ENOTDIR);
    }
    PROVA_ASSEGNA(descrittore, win::DescrittorePrivato::crea(true));
    // Each missing folder from the top down, made private as it is created, starting below the
    // root the path really has (a drive, a share, an extended-length prefix).
    const std::string normale = percorsi::windows::normalizza_percorso(percorso);
    for (std::size_t fine = normale.find('\\', percorsi::windows::lunghezza_radice(normale));;
         fine = normale.find('\\', fine + 1)) {
        const std::string parziale = normale.substr(0, fine);
        const auto stato = disco::stato(parziale);
        if (!stato) {
            auto attributi = descrittore.attributi();
            if (!::CreateDirectoryW(vrk::win::largo_percorso(parziale).c_str(), &attributi)) {
                const DWORD codice = ::GetLastError();
                // Another writer may have made it meanwhile.
                const auto dopo = disco::stato(parziale);
                if (codice != ERROR_ALREADY_EXISTS || !dopo || dopo->tipo != disco::Tipo::Cartella)
                    return vrk::win::fallito("mkdir", codice);
            }
        } else if (stato->tipo != disco::Tipo::Cartella) {
            return errore_errno("mkdir", ENOTDIR);
        }
        if (fine == std::string::npos) break;
    }
    return {};
}

}  // namespace vrk::privato
