// The installer's signature on POSIX systems: osslsigncode verifies the Authenticode signature
// against the system's trusted roots, and OpenSSL reads the signer's certificate, its chain, its usages and
// the time stamp out of the signature, printed as the same key=value lines as on Windows.
#include "app/aggiornamento/interno.hpp"

#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/fd.hpp"

#include <fcntl.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <memory>

namespace vrk::aggiornamento {

namespace {

// osslsigncode may fetch revocation lists named in the certificates; this bounds it.
constexpr std::uint64_t secondi_verifica = 120;
// The time-stamp kinds of Authenticode: RFC 3161 and the older counter-signature.
constexpr const char* marca_rfc3161 = "1.3.6.1.4.1.311.3.3.1";

template <auto Libera>
struct Rilascia {
    void operator()(auto* p) const noexcept { Libera(p); }
};
using Pkcs7 = std::unique_ptr<PKCS7, Rilascia<PKCS7_free>>;
using Deposito = std::unique_ptr<X509_STORE, Rilascia<X509_STORE_free>>;
using ContestoDeposito = std::unique_ptr<X509_STORE_CTX, Rilascia<X509_STORE_CTX_free>>;
using Oggetto = std::unique_ptr<ASN1_OBJECT, Rilascia<ASN1_OBJECT_free>>;
using Usi = std::unique_ptr<EXTENDED_KEY_USAGE, Rilascia<EXTENDED_KEY_USAGE_free>>;
void libera_pila(STACK_OF(X509) * pila) { sk_X509_free(pila); }
using Firmatari = std::unique_ptr<STACK_OF(X509), Rilascia<libera_pila>>;

// The trusted roots are the system's certificate store, as one bundle file: the one that
// SSL_CERT_FILE names, as for every other OpenSSL program, else the bundle that the system keeps
// of /etc/ssl/certs. In dry-run mode VRK77_FIRMA_RADICI names a file of the test's own.
constexpr std::string_view radici_di_sistema = "/etc/ssl/certs/ca-certificates.crt";

std::string radici_fidate() {
    if (auto prova = comune::variabile_di_prova_piena("VRK77_FIRMA_RADICI")) return std::move(*prova);
    if (auto scelto = variabile_non_vuota(X509_get_default_cert_file_env())) return std::move(*scelto);
    return std::string(radici_di_sistema);
}

std::string testo_voce(const X509_NAME_ENTRY* voce) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(voce));
    if (n < 0) return {};
    std::string valore(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return valore;
}

std::string sigla(const X509_NAME_ENTRY* voce) {
    const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(voce));
    const char* corto = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
    return corto ? corto : "?";
}

// The certificate's name as Windows' simple name picks it: the common name, else the
// organisation, the unit or the mail address.
std::string nome_semplice(X509* certificato) {
    const X509_NAME* nome = X509_get_subject_name(certificato);
    for (const int nid : {NID_commonName, NID_organizationName, NID_organizationalUnitName, NID_pkcs9_emailAddress}) {
        const int i = X509_NAME_get_index_by_NID(nome, nid, -1);
        if (i >= 0) return testo_voce(X509_NAME_get_entry(nome, i));
    }
    return {};
}

void righe_soggetto(std::string& uscita, X509* firmatario) {
    const X509_NAME* nome = X509_get_subject_name(firmatario);
    // Most specific first, one attribute a line, as Windows formats a name on several lines.
    for (int i = X509_NAME_entry_count(nome) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* voce = X509_NAME_get_entry(nome, i);
        uscita += "soggetto=" + sigla(voce) + "=" + testo_voce(voce) + "\n";
    }
}

void righe_catena(std::string& uscita, X509* firmatario, STACK_OF(X509) * intermedi) {
    Deposito deposito(X509_STORE_new());
    ContestoDeposito contesto(X509_STORE_CTX_new());
    if (!deposito || !contesto) return;
    (void)X509_STORE_load_file(deposito.get(), radici_fidate().c_str());
    if (X509_STORE_CTX_init(contesto.get(), deposito.get(), firmatario, intermedi) != 1) return;
    // The elements found are printed whatever the outcome, as on Windows; the trust itself is
    // osslsigncode's verdict.
    X509_STORE_CTX_set_flags(contesto.get(), X509_V_FLAG_NO_CHECK_TIME);
    (void)X509_verify_cert(contesto.get());
    STACK_OF(X509)* catena = X509_STORE_CTX_get0_chain(contesto.get());
    if (!catena) {
        uscita += "catena=" + nome_semplice(firmatario) + "\n";
        return;
    }
    for (int i = 0; i < sk_X509_num(catena); ++i) uscita += "catena=" + nome_semplice(sk_X509_value(catena, i)) + "\n";
}

void righe_usi(std::string& uscita, X509* firmatario) {
    Usi usi(static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(firmatario, NID_ext_key_usage, nullptr, nullptr)));
    if (!usi) return;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usi.get()); ++i) {
        char testo_oid[128];
        if (OBJ_obj2txt(testo_oid, sizeof testo_oid, sk_ASN1_OBJECT_value(usi.get(), i), 1) > 0)
            uscita += std::string("eku=") + testo_oid + "\n";
    }
}

bool ha_marca(PKCS7_SIGNER_INFO* informazioni) {
    if (PKCS7_get_attribute(informazioni, NID_pkcs9_countersignature)) return true;
    Oggetto rfc3161(OBJ_txt2obj(marca_rfc3161, 1));
    return rfc3161 && X509at_get_attr_by_OBJ(informazioni->unauth_attr, rfc3161.get(), -1) >= 0;
}

// The certificate lines of a signature: nothing for what OpenSSL cannot read.
std::string righe_certificati(const std::string& der) {
    std::string uscita;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    Pkcs7 firma(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!firma || !PKCS7_type_is_signed(firma.get())) return uscita;
    STACK_OF(PKCS7_SIGNER_INFO)* informazioni = PKCS7_get_signer_info(firma.get());
    if (!informazioni || sk_PKCS7_SIGNER_INFO_num(informazioni) < 1) return uscita;
    Firmatari firmatari(PKCS7_get0_signers(firma.get(), nullptr, 0));
    X509* firmatario = firmatari && sk_X509_num(firmatari.get()) > 0 ? sk_X509_value(firmatari.get(), 0) : nullptr;
    if (firmatario) {
        righe_soggetto(uscita, firmatario);
        righe_catena(uscita, firmatario, firma->d.sign->cert);
        righe_usi(uscita, firmatario);
    }
    uscita += std::string("marca=") + (ha_marca(sk_PKCS7_SIGNER_INFO_value(informazioni, 0)) ? "1" : "0") + "\n";
    return uscita;
}

}  // namespace

Esito<std::string> leggi_firma_installer(const std::string& installatore) {
    Fd fd(::open(installatore.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errore_errno("open", errno);
    const auto radici = radici_fidate();
    const processo::DescrizioneComando verifica{
        .programma = "/usr/bin/osslsigncode",
        .argomenti = {"verify", "-in", installatore, "-CAfile", radici, "-TSA-CAfile", radici},
        .console = processo::Console::Nascosta,
    };
    PROVA_ASSEGNA(esito, comune::esegui_processo(verifica, std::nullopt, secondi_verifica));

    const auto firma = firma_pe(fd.get());
    std::string uscita = "stato=";
    uscita += esito.codice == 0 && firma ? "Valid" : firma ? "UnknownError" : "NotSigned";
    uscita += "\n";
    if (firma)
        uscita += righe_certificati(*firma);
    else
        uscita += "marca=0\n";
    uscita += "versione=" + versione_prodotto_pe(fd.get()).value_or("") + "\n";
    return uscita;
}

}  // namespace vrk::aggiornamento
