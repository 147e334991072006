// The installer's proofs on Windows, over a test installer signed with RSA test certificates
// (test/finti/firma_prova.sh --rsa --giorni 3650; its names copy the signing service's chain):
// the digest of the file, and WinVerifyTrust's verdict read as the report the rules judge.
#include "app/aggiornamento/interno.hpp"
#include "piattaforma/windows/sistema.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <string>

namespace vrk::aggiornamento {
namespace {

constexpr std::string_view digest_fissaggio =
    "62711463e6b4d7f90da72745c977a1631574e0cd25fb8782cd8271b3b5c2e313";
// A byte of the image's code, inside what the signature's digest covers.
constexpr std::size_t byte_cambiato = 1100;

std::string dati(std::string_view nome) {
    return std::string(VRK_CARTELLA_SORGENTI) + "/test/unita/aggiornamento/windows/dati/" + std::string(nome);
}

std::string leggi(const std::string& percorso) {
    return prova::leggi_file(percorso).value_or("");
}

bool sotto_wine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The test root trusted by this user for the test's length. Only under Wine: Windows itself asks
// the customer before a root joins the store.
class RadiceDiProva {
public:
    RadiceDiProva() {
        const auto der = leggi(dati("radice_rsa.der"));
        m_deposito = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        if (!m_deposito || der.empty()) return;
        (void)::CertAddEncodedCertificateToStore(
            m_deposito, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &m_certificato);
    }
    ~RadiceDiProva() {
        // Deleting frees the context as well.
        if (m_certificato) ::CertDeleteCertificateFromStore(m_certificato);
        if (m_deposito) ::CertCloseStore(m_deposito, 0);
    }
    RadiceDiProva(const RadiceDiProva&) = delete;
    RadiceDiProva& operator=(const RadiceDiProva&) = delete;
    bool pronta() const { return m_certificato != nullptr; }

private:
    HCERTSTORE m_deposito = nullptr;
    PCCERT_CONTEXT m_certificato = nullptr;
};

class FirmaWindows : public ::testing::Test {
protected:
    // Trusted once for the whole suite: the system's chain engine keeps what it has seen of the
    // root store, so a root taken away and added again between tests is not seen again.
    static void SetUpTestSuite() {
        if (sotto_wine()) radice = new RadiceDiProva();
    }
    static void TearDownTestSuite() {
        delete radice;
        radice = nullptr;
    }
    void SetUp() override {
        if (!sotto_wine()) GTEST_SKIP() << "trusting a test root would ask the customer on Windows itself";
        ASSERT_TRUE(radice && radice->pronta());
        installatore = prova::utf8(cartella / "Velandrino-VRK77-Windows-0.5.14.exe");
        prova::scrivi_file(installatore, leggi(dati("installatore_rsa.exe")));
    }
    static inline RadiceDiProva* radice = nullptr;
    prova::CartellaTemporanea cartella;
    std::string installatore;
};

TEST_F(FirmaWindows, IlDigestEQuelloDelFile) {
    const auto digest = sha256_del_file(installatore);
    ASSERT_TRUE(digest) << digest.error().messaggio;
    EXPECT_EQ(*digest, digest_fissaggio);
}

TEST_F(FirmaWindows, UnInstallerFirmatoPassaTutteLeRegole) {
    const auto rapporto = leggi_firma_installer(installatore);
    ASSERT_TRUE(rapporto) << rapporto.error().messaggio;
    for (const char* riga : {"stato=Valid\n", "soggetto=CN=QUARNETOLVIDE S.R.L.\n", "catena=QUARNETOLVIDE S.R.L.\n",
                             "catena=Microsoft ID Verified CS EOC CA 01\n", "eku=1.3.6.1.5.5.7.3.3\n", "marca=1\n",
                             "versione=0.5.14\n"})
        EXPECT_NE(rapporto->find(riga), std::string::npos) << riga << " in\n" << *rapporto;
    // Wine verifies the signature against the trusted root but hands back the chain without it.
    if (rapporto->find("catena=Microsoft Identity Verification Root") == std::string::npos)
        GTEST_SKIP() << "the chain ends below the root here, so the chain rule cannot pass:\n" << *rapporto;
    EXPECT_EQ(controlla_firma_installer(*rapporto, "0.5.14"), std::nullopt) << *rapporto;
    // The product version is the installer's own: another release's is refused.
    EXPECT_EQ(controlla_firma_installer(*rapporto, "0.5.15"),
              "nell'installer c'è la 0.5.14, versione.json dice 0.5.15");
}

// One byte changed after signing: the digest no longer matches and the signature is refused,
// while the signer's certificate is still there to read.
TEST_F(FirmaWindows, UnByteCambiatoERifiutato) {
    auto contenuto = leggi(installatore);
    ASSERT_GT(contenuto.size(), byte_cambiato);
    contenuto[byte_cambiato] = static_cast<char>(contenuto[byte_cambiato] ^ 0x01);
    prova::scrivi_file(installatore, contenuto);
    const auto rapporto = leggi_firma_installer(installatore);
    ASSERT_TRUE(rapporto) << rapporto.error().messaggio;
    EXPECT_EQ(controlla_firma_installer(*rapporto, "0.5.14"), "firma non valida (HashMismatch 0x80096010)")
        << *rapporto;
}

} // namespace
} // namespace vrk::aggiornamento
