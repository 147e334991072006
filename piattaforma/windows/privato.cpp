// Private files and folders on Windows: a protected access list with one entry for the user of
// the process token and one for the local system account, all file rights each.
#include "piattaforma/privato.hpp"
#include "piattaforma/windows/privato.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <array>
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

bool concede_ad_altri(const ACL* lista, std::span<const PSID> ammessi) {
    if (!lista) return true;
    auto* acl = const_cast<ACL*>(lista);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* voce = nullptr;
        if (!::GetAce(acl, i, &voce)) return true;
        const auto* intestazione = static_cast<ACE_HEADER*>(voce);
        if (intestazione->AceType != ACCESS_ALLOWED_ACE_TYPE || (intestazione->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* consenso = static_cast<ACCESS_ALLOWED_ACE*>(voce);
        if (!(consenso->Mask & diritti_che_contano)) continue;
        auto* sid = const_cast<DWORD*>(&consenso->SidStart);
        bool ammesso = false;
        for (PSID altro : ammessi)
            ammesso = ammesso || ::EqualSid(sid, altro);
        if (!ammesso) return true;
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
    auto nome = vrk::win::largo(percorso);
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
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    auto nome = vrk::win::largo(percorso);
    if (::GetNamedSecurityInfoW(nome.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descrittore) != ERROR_SUCCESS)
        return true;
    const vrk::win::Locale<void> libera(descrittore);
    const PSID ammessi[] = {sid_utente(*record), sistema->data(), amministratori->data()};
    return win::concede_ad_altri(acl, ammessi);
}

} // namespace vrk::privato
