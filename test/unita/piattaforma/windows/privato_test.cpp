// Private files on Windows: the list built and judged in memory, then (on Windows itself) the
// list the file system keeps, read back through the system's own calls.
#include "piattaforma/disco.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/windows/privato.hpp"
#include "supporto/supporto.hpp"
#include "supporto/windows/tenuto_aperto.hpp"
#include "supporto/windows/utente.hpp"

#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vrk {
namespace {

using namespace std::chrono_literals;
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

// A conditional entry as the system keeps it: the plain entry's header, mask and identifier,
// then the condition ("artx" and its expression), appended to a list with room for it.
void aggiungi_condizionale(ACL* acl, DWORD maschera, PSID chi) {
    const DWORD lunghezza_sid = ::GetLengthSid(chi);
    constexpr std::byte condizione[] = {std::byte{'a'}, std::byte{'r'}, std::byte{'t'}, std::byte{'x'},
                                        std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
    const auto misura = static_cast<WORD>(sizeof(ACE_HEADER) + sizeof(DWORD) + lunghezza_sid + sizeof condizione);
    std::vector<std::byte> voce(misura);
    auto* intestazione = reinterpret_cast<ACE_HEADER*>(voce.data());
    intestazione->AceType = ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
    intestazione->AceSize = misura;
    std::memcpy(voce.data() + sizeof(ACE_HEADER), &maschera, sizeof maschera);
    ::CopySid(lunghezza_sid, voce.data() + sizeof(ACE_HEADER) + sizeof(DWORD), chi);
    std::memcpy(voce.data() + misura - sizeof condizione, condizione, sizeof condizione);
    // The list's free space starts after its last entry.
    void* ultima = nullptr;
    ASSERT_TRUE(::GetAce(acl, acl->AceCount - 1, &ultima));
    auto* libera = static_cast<std::byte*>(ultima) + static_cast<ACE_HEADER*>(ultima)->AceSize;
    ASSERT_LE(libera + misura, reinterpret_cast<std::byte*>(acl) + acl->AclSize);
    std::memcpy(libera, voce.data(), misura);
    ++acl->AceCount;
}

TEST(ListaPrivata, DueVociConTuttiIDiritti) {
    auto io = prova::sid_utente();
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
    auto io = prova::sid_utente();
    auto sistema = sid(WinLocalSystemSid);
    auto amministratori = sid(WinBuiltinAdministratorsSid);
    const PSID ammessi[] = {io.data(), sistema.data(), amministratori.data()};
    enum class Tipo { Consente, Nega, ConsenteACondizione };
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
        {"Everyone legge a condizione", Tipo::ConsenteACondizione, 0, FILE_READ_DATA, WinWorldSid, true},
        {"Administrators a condizione", Tipo::ConsenteACondizione, 0, FILE_ALL_ACCESS, WinBuiltinAdministratorsSid,
         false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto base = privato::win::lista_privata(io.data(), sistema.data(), false);
        ASSERT_TRUE(base);
        EXPECT_FALSE(privato::win::concede_ad_altri(io.data(), reinterpret_cast<ACL*>(base->data()), ammessi));
        // Room for one more entry.
        std::vector<std::byte> memoria(base->size() + 64);
        std::copy(base->begin(), base->end(), memoria.begin());
        auto* acl = reinterpret_cast<ACL*>(memoria.data());
        acl->AclSize = static_cast<WORD>(memoria.size());
        auto altro = sid(caso.chi);
        switch (caso.tipo) {
        case Tipo::Consente:
            ASSERT_TRUE(::AddAccessAllowedAceEx(acl, ACL_REVISION, caso.flag, caso.maschera, altro.data()));
            break;
        case Tipo::Nega:
            ASSERT_TRUE(::AddAccessDeniedAceEx(acl, ACL_REVISION, caso.flag, caso.maschera, altro.data()));
            break;
        case Tipo::ConsenteACondizione:
            aggiungi_condizionale(acl, caso.maschera, altro.data());
            break;
        }
        EXPECT_EQ(privato::win::concede_ad_altri(io.data(), acl, ammessi), caso.accesso);
    }
    EXPECT_TRUE(privato::win::concede_ad_altri(io.data(), nullptr, ammessi));
    ACL vuota{};
    ASSERT_TRUE(::InitializeAcl(&vuota, sizeof vuota, ACL_REVISION));
    EXPECT_FALSE(privato::win::concede_ad_altri(io.data(), &vuota, ammessi));
}

TEST(ConcedeAdAltri, IlProprietarioPuoRiscrivereLaLista) {
    auto io = prova::sid_utente();
    auto sistema = sid(WinLocalSystemSid);
    auto amministratori = sid(WinBuiltinAdministratorsSid);
    const PSID ammessi[] = {io.data(), sistema.data(), amministratori.data()};
    auto privata = privato::win::lista_privata(io.data(), sistema.data(), false);
    ASSERT_TRUE(privata);
    auto* acl = reinterpret_cast<ACL*>(privata->data());
    auto tutti = sid(WinWorldSid);
    auto utenti = sid(WinBuiltinUsersSid);
    const struct {
        const char* nome;
        PSID proprietario;
        bool accesso;
    } casi[] = {
        {"l'utente", io.data(), false},
        {"gli amministratori (un utente con i diritti elevati)", amministratori.data(), false},
        {"il sistema", sistema.data(), false},
        {"Everyone", tutti.data(), true},
        {"il gruppo Users", utenti.data(), true},
        {"nessuno", nullptr, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(privato::win::concede_ad_altri(caso.proprietario, acl, ammessi), caso.accesso);
    }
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
        EXPECT_TRUE(stesso(lista.voci[0].sid, prova::sid_utente().data()));
        EXPECT_FALSE(privato::altri_hanno_accesso(prova::utf8(percorso)));
    }
}

// The names in a folder, sorted.
std::vector<std::string> nomi_in(const std::filesystem::path& cartella) {
    std::vector<std::string> nomi;
    for (const auto& voce : std::filesystem::directory_iterator(cartella)) nomi.push_back(prova::utf8(voce.path().filename()));
    std::ranges::sort(nomi);
    return nomi;
}

TEST(ScriviFilePrivatoWindows, UnBersaglioTenutoApertoPerUnMomentoVieneSostituito) {
    CartellaTemporanea t;
    const auto file = t / "stato.json";
    prova::scrivi_file(file, "vecchio");
    {
        const prova::TenutoAperto antivirus(file, 300ms);
        ASSERT_TRUE(antivirus.aperto());
        const auto esito = privato::scrivi_file_privato(prova::utf8(file), "nuovo");
        ASSERT_TRUE(esito) << esito.error().messaggio;
    }
    EXPECT_EQ(prova::leggi_file(file), "nuovo");
    EXPECT_EQ(nomi_in(t.percorso()), std::vector<std::string>{"stato.json"});
}

TEST(ScriviFilePrivatoWindows, UnBersaglioCheNonSiLiberaResta) {
    // Past the retries the write fails, the old file stays and no temporary is left, whether the
    // writer named it or took its own.
    for (const bool nominato : {false, true}) {
        SCOPED_TRACE(nominato);
        CartellaTemporanea t;
        const auto file = t / "stato.json";
        prova::scrivi_file(file, "vecchio");
        {
            const prova::TenutoAperto antivirus(file, 3s);
            ASSERT_TRUE(antivirus.aperto());
            const auto temporaneo = nominato ? std::optional(prova::utf8(t / "stato.json.tmp")) : std::nullopt;
            EXPECT_FALSE(privato::scrivi_file_privato(prova::utf8(file), "nuovo", temporaneo));
        }
        EXPECT_EQ(prova::leggi_file(file), "vecchio");
        EXPECT_EQ(nomi_in(t.percorso()), std::vector<std::string>{"stato.json"});
    }
}

TEST(ScriviFilePrivatoWindows, ITemporaneiDegliScrittoriFinitiVanno) {
    CartellaTemporanea t;
    const auto file = t / "stato.json";
    // A writer that still runs keeps its temporary; a process number nobody has is a writer gone.
    auto vivo = processo::Figlio::avvia({.programma = std::string(std::getenv("SystemRoot")) + "\\system32\\ping.exe",
                                         .argomenti = {"-n", "30", "127.0.0.1"}},
                                        {processo::Flusso::Nullo, processo::Flusso::Nullo, processo::Flusso::Nullo});
    ASSERT_TRUE(vivo) << vivo.error().messaggio;
    const auto di_vivo = privato::interno::nome_temporaneo("stato.json", static_cast<std::uint64_t>(vivo->pid()));
    const auto di_finito = privato::interno::nome_temporaneo("stato.json", 4294967292u);
    const auto di_altro_file = privato::interno::nome_temporaneo("altro.json", 4294967292u);
    for (const auto& nome : {di_vivo, di_finito, di_altro_file}) prova::scrivi_file(t / nome, "mezzo");
    ASSERT_TRUE(privato::scrivi_file_privato(prova::utf8(file), "nuovo"));
    std::vector<std::string> attesi{"stato.json", di_vivo, di_altro_file};
    std::ranges::sort(attesi);
    EXPECT_EQ(nomi_in(t.percorso()), attesi);
    vivo->termina();
}

TEST(CartellaPrivataWindows, DallaRadiceCheIlPercorsoHa) {
    CartellaTemporanea t;
    // Deeper than the 260 characters of the plain calls.
    std::string profonda = t.testo();
    for (int i = 0; i < 12; ++i) profonda += "\\cartella-abbastanza-lunga-" + std::to_string(i);
    ASSERT_GT(profonda.size(), 300u);
    const struct {
        const char* nome;
        std::string cartella;
    } casi[] = {
        {"con il prefisso esteso", "\\\\?\\" + t.testo() + "\\estesa\\sotto"},
        {"oltre i 260 caratteri", profonda},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto creata = privato::crea_cartella_privata(caso.cartella);
        ASSERT_TRUE(creata) << creata.error().messaggio;
        EXPECT_TRUE(disco::e_cartella_vera(caso.cartella));
        const auto file = caso.cartella + "\\segreto.json";
        const auto scritto = privato::scrivi_file_privato(file, "{}");
        ASSERT_TRUE(scritto) << scritto.error().messaggio;
        const auto stato = disco::stato(file);
        ASSERT_TRUE(stato);
        EXPECT_EQ(stato->dimensione, 2u);
    }
}

} // namespace
} // namespace vrk
