// The installer's signature on Windows: WinVerifyTrust verifies the Authenticode signature
// against the system's trusted roots, and the signer certificate, the chain it built, the usages
// and the time stamp are read from its provider data, printed as the report's key=value lines.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/disco.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <io.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>
#include <vector>

namespace vrk::aggiornamento {

namespace {

// The time-stamp kinds of Authenticode: RFC 3161 and the older counter-signature.
constexpr const char* marca_rfc3161 = "1.3.6.1.4.1.311.3.3.1";
constexpr const char* marca_controfirma = "1.2.840.113549.1.9.6";

// One verification, its state released when done with.
class Verifica {
public:
    // The open file is what is verified (the path only names it), so the bytes proved are the
    // bytes whose version is read next, whatever is put at the path meanwhile.
    Verifica(const std::wstring& percorso, HANDLE file) : m_percorso(percorso) {
        m_file.cbStruct = sizeof m_file;
        m_file.pcwszFilePath = m_percorso.c_str();
        m_file.hFile = file;
        m_dati.cbStruct = sizeof m_dati;
        m_dati.dwUIChoice = WTD_UI_NONE;
        // No revocation look-up: as for the chain the report prints, and so that no server can
        // hold the check up; the digest, the chain to a trusted root and the usage are verified.
        m_dati.fdwRevocationChecks = WTD_REVOKE_NONE;
        m_dati.dwUnionChoice = WTD_CHOICE_FILE;
        m_dati.pFile = &m_file;
        m_dati.dwStateAction = WTD_STATEACTION_VERIFY;
        m_dati.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
        GUID azione = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        m_codice = static_cast<std::uint32_t>(
            ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &azione, &m_dati));
    }
    ~Verifica() {
        m_dati.dwStateAction = WTD_STATEACTION_CLOSE;
        GUID azione = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        (void)::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &azione, &m_dati);
    }
    Verifica(const Verifica&) = delete;
    Verifica& operator=(const Verifica&) = delete;

    std::uint32_t codice() const { return m_codice; }
    // The first signer as the verification saw it; nothing for a file without a signature.
    CRYPT_PROVIDER_SGNR* firmatario() const {
        if (!m_dati.hWVTStateData) return nullptr;
        CRYPT_PROVIDER_DATA* fornitore = ::WTHelperProvDataFromStateData(m_dati.hWVTStateData);
        return fornitore ? ::WTHelperGetProvSignerFromChain(fornitore, 0, FALSE, 0) : nullptr;
    }

private:
    std::wstring m_percorso;
    WINTRUST_FILE_INFO m_file{};
    WINTRUST_DATA m_dati{};
    std::uint32_t m_codice = 0;
};

std::string nome_semplice(PCCERT_CONTEXT certificato) {
    wchar_t nome[512] = {};
    const DWORD n =
        ::CertGetNameStringW(certificato, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nome, std::size(nome));
    return n > 1 ? win::stretto(std::wstring_view(nome, n - 1)) : std::string();
}

void righe_soggetto(std::string& uscita, PCCERT_CONTEXT firmatario) {
    // One attribute a line, most specific first, values quoted where they need it: as Windows
    // formats a name on several lines.
    constexpr DWORD forma = CERT_X500_NAME_STR | CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_REVERSE_FLAG;
    CERT_NAME_BLOB* soggetto = &firmatario->pCertInfo->Subject;
    const DWORD n = ::CertNameToStrW(X509_ASN_ENCODING, soggetto, forma, nullptr, 0);
    if (n <= 1) return;
    std::wstring testo(n, L'\0');
    ::CertNameToStrW(X509_ASN_ENCODING, soggetto, forma, testo.data(), n);
    testo.resize(n - 1);
    const std::string righe = win::stretto(testo);
    for (auto riga : testo::righe(righe))
        if (const auto pulita = testo::taglia(riga); !pulita.empty())
            uscita += "soggetto=" + std::string(pulita) + "\n";
}

void righe_catena(std::string& uscita, const CRYPT_PROVIDER_SGNR* firmatario) {
    // Leaf first, as the verification built it; printed whatever the verdict.
    if (!firmatario->pasCertChain) return;
    for (DWORD i = 0; i < firmatario->csCertChain; ++i)
        if (const PCCERT_CONTEXT certificato = firmatario->pasCertChain[i].pCert)
            uscita += "catena=" + nome_semplice(certificato) + "\n";
}

void righe_usi(std::string& uscita, PCCERT_CONTEXT certificato) {
    DWORD byte = 0;
    if (!::CertGetEnhancedKeyUsage(certificato, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &byte) ||
        byte == 0)
        return;
    std::vector<unsigned char> spazio(byte);
    auto* usi = reinterpret_cast<CERT_ENHKEY_USAGE*>(spazio.data());
    if (!::CertGetEnhancedKeyUsage(certificato, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usi, &byte)) return;
    for (DWORD i = 0; i < usi->cUsageIdentifier; ++i)
        uscita += std::string("eku=") + usi->rgpszUsageIdentifier[i] + "\n";
}

bool ha_marca(const CRYPT_PROVIDER_SGNR* firmatario) {
    if (firmatario->csCounterSigners > 0) return true;
    const CMSG_SIGNER_INFO* informazioni = firmatario->psSigner;
    if (!informazioni) return false;
    for (DWORD i = 0; i < informazioni->UnauthAttrs.cAttr; ++i) {
        const std::string_view oid = informazioni->UnauthAttrs.rgAttr[i].pszObjId;
        if (oid == marca_rfc3161 || oid == marca_controfirma) return true;
    }
    return false;
}

} // namespace

Esito<std::string> leggi_firma_installer(const std::string& installatore) {
    PROVA_ASSEGNA(fd, disco::apri_lettura(installatore));
    const Verifica verifica(win::largo(installatore), reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())));
    std::string uscita = "stato=" + windows::stato_firma(verifica.codice()) + "\n";
    CRYPT_PROVIDER_SGNR* firmatario = verifica.firmatario();
    const PCCERT_CONTEXT foglia = firmatario && firmatario->csCertChain > 0 && firmatario->pasCertChain
                                      ? firmatario->pasCertChain[0].pCert
                                      : nullptr;
    if (foglia) {
        righe_soggetto(uscita, foglia);
        righe_catena(uscita, firmatario);
        righe_usi(uscita, foglia);
    }
    uscita += std::string("marca=") + (firmatario && ha_marca(firmatario) ? "1" : "0") + "\n";
    uscita += "versione=" + versione_prodotto_pe(fd.get()).value_or("") + "\n";
    return uscita;
}

} // namespace vrk::aggiornamento
