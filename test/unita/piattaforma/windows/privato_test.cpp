// Private files on Windows: the list built and judged in memory, then (on Windows itself) the
// list the file system keeps, read back through the system's own calls.
#include "piattaforma/privato.hpp"
#include "piattaforma/windows/privato.hpp"
#include "supporto/supporto.hpp"

#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vrk {
namespace {

using prova::CartellaTemporanea;

std::array<std::byte, SECURITY_MAX_SID_SIZE> sid(WELL_KNOWN_SID_TYPE tipo) {
    std::array<std::byte, SECURITY_MAX_SID_SIZE> s{};
    DWORD misura = s.size();
    EXPECT_TRUE(::CreateWellKnownSid(tipo, nullptr, s.data(), &misura));
    return s;
}

struct Voce {
    BYTE tipo;
    BYTE flag;
    DWORD maschera;
    std::array<std::byte, SECURITY_MAX_SID_SIZE> sid;
};

struct Lista {
    bool protetta = false;
    std::vector<Voce> voci;
};

std::vector<Voce> voci(ACL* acl) {
    std::vector<Voce> uscita;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* grezza = nullptr;
        ::GetAce(acl, i, &grezza);
        const auto* voce = static_cast<ACCESS_ALLOWED_ACE*>(grezza);
        Voce v{voce->Header.AceType, voce->Header.AceFlags, voce->Mask, {}};
        auto* s = const_cast<DWORD*>(&voce->SidStart);
        ::CopySid(v.sid.size(), v.sid.data(), s);
        uscita.push_back(v);
    }
    return uscita;
}

Lista leggi_lista(const std::filesystem::path& percorso) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    Lista lista;
    if (::GetNamedSecurityInfoW(percorso.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descrittore) != ERROR_SUCCESS)
        return lista;
    SECURITY_DESCRIPTOR_CONTROL controllo = 0;
    DWORD revisione = 0;
    ::GetSecurityDescriptorControl(descrittore, &controllo, &revisione);
    lista.protetta = controllo & SE_DACL_PROTECTED;
    lista.voci = voci(acl);
    ::LocalFree(descrittore);
    return lista;
}

// Wine keeps no access list on its files: it answers with one made from the Unix mode bits.
bool sotto_wine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool stesso(const std::array<std::byte, SECURITY_MAX_SID_SIZE>& a, const void* b) {
    return ::EqualSid(const_cast<std::byte*>(a.data()), const_cast<void*>(b));
}

std::vector<std::byte> utente() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD misura = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &misura);
    std::vector<std::byte> record(misura);
    ::GetTokenInformation(token, TokenUser, record.data(), misura, &misura);
    ::CloseHandle(token);
    auto* s = reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid;
    return {static_cast<std::byte*>(s), static_cast<std::byte*>(s) + ::GetLengthSid(s)};
}

// Adds one entry for a well-known group to the file's list, as an inherited or a hand-made one would be.
void aggiungi_voce(const std::filesystem::path& percorso, ACCESS_MODE modo, DWORD maschera,
                   WELL_KNOWN_SID_TYPE chi) {
    PACL vecchia = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(percorso.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &vecchia, nullptr, &descrittore),
              ERROR_SUCCESS);
    auto gruppo = sid(chi);
    EXPLICIT_ACCESS_W accesso{};
    accesso.grfAccessPermissions = maschera;
    accesso.grfAccessMode = modo;
    accesso.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    accesso.Trustee.ptstrName = reinterpret_cast<wchar_t*>(gruppo.data());
    PACL nuova = nullptr;
    ASSERT_EQ(::SetEntriesInAclW(1, &accesso, vecchia, &nuova), ERROR_SUCCESS);
    std::wstring nome = percorso.wstring();
    ASSERT_EQ(::SetNamedSecurityInfoW(nome.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, nuova, nullptr),
              ERROR_SUCCESS);
    ::LocalFree(nuova);
    ::LocalFree(descrittore);
}

TEST(ListaPrivata, DueVociConTuttiIDiritti) {
    auto io = utente();
    auto sistema = sid(WinLocalSystemSid);
    for (const bool ereditabile : {false, true}) {
        SCOPED_TRACE(ereditabile);
        auto lista = privato::win::lista_privata(io.data(), sistema.data(), ereditabile);
        ASSERT_TRUE(lista);
        auto* acl = reinterpret_cast<ACL*>(lista->data());
        EXPECT_TRUE(::IsValidAcl(acl));
        EXPECT_EQ(lista->size() % 4, 0u);
        const auto elenco = voci(acl);
        ASSERT_EQ(elenco.size(), 2u);
        for (const auto& voce : elenco) {
            EXPECT_EQ(voce.tipo, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_EQ(voce.maschera, 0x001F01FFu);
            EXPECT_EQ(voce.flag, ereditabile ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0);
        }
        EXPECT_TRUE(stesso(elenco[0].sid, io.data()));
        EXPECT_TRUE(stesso(elenco[1].sid, sistema.data()));
    }
}

TEST(ConcedeAdAltri, VociCheContano) {
    auto io = utente();
    auto sistema = sid(WinLocalSystemSid);
    auto amministratori = sid(WinBuiltinAdministratorsSid);
    const PSID ammessi[] = {io.data(), sistema.data(), amministratori.data()};
    enum class Tipo { Consente, Nega };
    const struct {
        const char* nome;
        Tipo tipo;
        DWORD flag;
        DWORD maschera;
        WELL_KNOWN_SID_TYPE chi;
        bool accesso;
    } casi[] = {
        {"Users legge i dati", Tipo::Consente, 0, FILE_READ_DATA, WinBuiltinUsersSid, true},
        {"Everyone scrive gli attributi", Tipo::Consente, 0, FILE_WRITE_ATTRIBUTES, WinWorldSid, true},
        {"Everyone diritto generico", Tipo::Consente, 0, GENERIC_READ, WinWorldSid, true},
        {"Everyone cancella", Tipo::Consente, 0, DELETE, WinWorldSid, true},
        {"Everyone negato", Tipo::Nega, 0, FILE_ALL_ACCESS, WinWorldSid, false},
        {"Everyone solo attributi e sincronia", Tipo::Consente, 0, SYNCHRONIZE | FILE_READ_ATTRIBUTES,
         WinWorldSid, false},
        {"Everyone legge il descrittore", Tipo::Consente, 0, READ_CONTROL, WinWorldSid, false},
        {"Everyone solo per i figli", Tipo::Consente, INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE, FILE_ALL_ACCESS,
         WinWorldSid, false},
        {"Administrators tutto", Tipo::Consente, 0, FILE_ALL_ACCESS, WinBuiltinAdministratorsSid, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto base = privato::win::lista_privata(io.data(), sistema.data(), false);
        ASSERT_TRUE(base);
        EXPECT_FALSE(privato::win::concede_ad_altri(reinterpret_cast<ACL*>(base->data()), ammessi));
        // Room for one more entry.
        std::vector<std::byte> memoria(base->size() + 64);
        std::copy(base->begin(), base->end(), memoria.begin());
        auto* acl = reinterpret_cast<ACL*>(memoria.data());
        acl->AclSize = static_cast<WORD>(memoria.size());
        auto altro = sid(caso.chi);
        const BOOL aggiunta =
            caso.tipo == Tipo::Consente
                ? ::AddAccessAllowedAceEx(acl, ACL_REVISION, caso.flag, caso.maschera, altro.data())
                : ::AddAccessDeniedAceEx(acl, ACL_REVISION, caso.flag, caso.maschera, altro.data());
        ASSERT_TRUE(aggiunta);
        EXPECT_EQ(privato::win::concede_ad_altri(acl, ammessi), caso.accesso);
    }
    EXPECT_TRUE(privato::win::concede_ad_altri(nullptr, ammessi));
    ACL vuota{};
    ASSERT_TRUE(::InitializeAcl(&vuota, sizeof vuota, ACL_REVISION));
    EXPECT_FALSE(privato::win::concede_ad_altri(&vuota, ammessi));
}

TEST(AltriHannoAccessoWindows, PercorsoMancante) {
    CartellaTemporanea t;
    EXPECT_TRUE(privato::altri_hanno_accesso(prova::utf8(t / "manca.json")));
    EXPECT_FALSE(privato::rendi_privato_file(prova::utf8(t / "manca.json")));
}

TEST(RendiPrivatoWindows, IlFileTieneLaLista) {
    if (sotto_wine()) GTEST_SKIP() << "Wine keeps no access list on files";
    CartellaTemporanea t;
    const auto file = t / "segreto.json";
    const auto cartella = t / "segreti";
    prova::scrivi_file(file, "{}");
    std::filesystem::create_directory(cartella);
    for (const auto& [percorso, ereditabile] : {std::pair{file, false}, std::pair{cartella, true}}) {
        SCOPED_TRACE(prova::utf8(percorso));
        // A new file inherits the folder's list, which gives the Users group access.
        aggiungi_voce(percorso, GRANT_ACCESS, FILE_GENERIC_READ, WinBuiltinUsersSid);
        EXPECT_TRUE(privato::altri_hanno_accesso(prova::utf8(percorso)));
        ASSERT_TRUE(privato::rendi_privato(prova::utf8(percorso), ereditabile));
        const auto lista = leggi_lista(percorso);
        EXPECT_TRUE(lista.protetta);
        ASSERT_EQ(lista.voci.size(), 2u);
        EXPECT_TRUE(stesso(lista.voci[0].sid, utente().data()));
        EXPECT_FALSE(privato::altri_hanno_accesso(prova::utf8(percorso)));
    }
}

} // namespace
} // namespace vrk
