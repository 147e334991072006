#include "aiuto.hpp"

#include "app/aggiornamento/interno.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/testo.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace vrk::aggiornamento {
namespace {

using prova::VariabileTemporanea;
using prova_aggiornamento::firmato;

const std::string editore(nome_editore);
const std::string buona = "stato=Valid\nsoggetto=CN=" + editore + "\nsoggetto=O=\"" + editore +
                          "\"\nsoggetto=C=IT\ncatena=" + editore +
                          "\ncatena=Microsoft ID Verified CS EOC CA 01\n"
                          "catena=Microsoft Identity Verification Root Certificate Authority 2020\n"
                          "eku=1.3.6.1.5.5.7.3.2\neku=1.3.6.1.5.5.7.3.3\nmarca=1\nversione=0.5.14\n";

std::string senza(std::string testo, std::string_view riga) {
    const auto pos = testo.find(riga);
    if (pos != std::string::npos) testo.erase(pos, riga.size() + 1);
    return testo;
}
std::string con(std::string testo, std::string_view da, std::string_view a) { return testo::sostituisci_tutto(testo, da, a); }

TEST(Firma, Regole) {
    struct Caso {
        std::string nome;
        std::string uscita;
        std::optional<std::string> rifiuto;
    };
    const Caso casi[] = {
        {"tutto in regola", buona, std::nullopt},
        {"righe con spazi e \\r", con(buona, "\n", " \r\n"), std::nullopt},
        {"non firmato", "stato=NotSigned\nmarca=0\nversione=0.5.14\n", "firma non valida (NotSigned)"},
        {"uscita vuota", "", "firma non valida ()"},
        {"stato lungo", con(buona, "stato=Valid", "stato=" + std::string(40, 'x')), "firma non valida (" + std::string(30, 'x') + ")"},
        {"due CN", con(buona, "soggetto=C=IT", "soggetto=CN=ALTRO\nsoggetto=C=IT"), "firmatario diverso da VRK77"},
        {"O diverso", con(buona, "O=\"" + editore + "\"", "O=Altro"), "firmatario diverso da VRK77"},
        {"senza O", senza(buona, "soggetto=O=\"" + editore + "\""), "firmatario diverso da VRK77"},
        {"paese in minuscolo", con(buona, "C=IT", "C=it"), "firmatario non italiano"},
        {"catena di due", senza(buona, "catena=Microsoft ID Verified CS EOC CA 01"), "certificato non emesso dal servizio di firma di Microsoft"},
        {"intermedia AOC", con(buona, "CS EOC CA 01", "CS AOC CA 02"), std::nullopt},
        {"intermedia diversa", con(buona, "CS EOC CA 01", "CS XYZ CA"), "certificato non emesso dal servizio di firma di Microsoft"},
        {"radice diversa", con(buona, "Authority 2020", "Authority 2021"), "certificato non emesso dal servizio di firma di Microsoft"},
        {"niente firma del codice", senza(buona, "eku=1.3.6.1.5.5.7.3.3"), "certificato non per la firma del codice"},
        {"senza marca", con(buona, "marca=1", "marca=0"), "firma senza marca temporale"},
        {"versione con quattro parti", con(buona, "versione=0.5.14", "versione=0.5.14.0"), "nell'installer c'è la 0.5.14.0, versione.json dice 0.5.14"},
        {"senza versione", senza(buona, "versione=0.5.14"), "nell'installer c'è la , versione.json dice 0.5.14"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(controlla_firma_installer(caso.uscita, "0.5.14"), caso.rifiuto);
    }
}

TEST(Firma, ValoriDelSoggetto) {
    const auto coppie = leggi_coppie("soggetto=O=\"ACME, S.P.A.\"\nsoggetto = O = Due \nsoggetto=senza uguale\nsoggetto=OU=x\nriga senza\n");
    EXPECT_EQ(valori_soggetto(coppie, "O"), (std::vector<std::string>{"ACME, S.P.A.", "Due"}));
    EXPECT_TRUE(valori_soggetto(coppie, "CN").empty());
}

// WinVerifyTrust's answer becomes the status word the rules read: only success is "Valid", a
// tampered file and an untrusted root keep their own words, and every refusal shows its code.
TEST(Firma, StatoDaWinVerifyTrust) {
    struct Caso {
        std::uint32_t codice;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {0, "Valid"},
        {0x800B0100, "NotSigned 0x800B0100"},
        {0x80096010, "HashMismatch 0x80096010"},
        {0x800B0109, "NotTrusted 0x800B0109"},
        {0x80096004, "UnknownError 0x80096004"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(windows::stato_firma(c.codice), c.atteso);
    const auto rifiuto =
        controlla_firma_installer("stato=" + windows::stato_firma(0x80096010) + "\n", "0.5.14");
    EXPECT_EQ(rifiuto, "firma non valida (HashMismatch 0x80096010)");
}

TEST(Firma, ScriptDiWindows) {
    const auto script = windows::script_firma();
    EXPECT_TRUE(script.starts_with("$p = $env:VRK_INSTALLER; $s = Get-AuthenticodeSignature -LiteralPath $p; 'stato=' + "
                                   "$s.Status; $c = $s.SignerCertificate; if ($c) { foreach ($r in "
                                   "($c.SubjectName.Format($true) -split \"`r?`n\")) { if ($r.Trim()) { 'soggetto=' + $r.Trim() } }; "
                                   "$ch = New-Object"));
    EXPECT_TRUE(script.ends_with("'eku=' + $u.Value } } } }; 'marca=' + [int]($null -ne $s.TimeStamperCertificate); "
                                 "'versione=' + (Get-Item -LiteralPath $p).VersionInfo.ProductVersion"));
    const auto comando = windows::comando_firma("C:\\Windows", "C:\\cache\\x.exe");
    EXPECT_EQ(comando.programma, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(comando.argomenti, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script}));
    // The path never enters the script text.
    EXPECT_EQ(script.find("cache"), std::string::npos);
    EXPECT_EQ(comando.imposta, (std::vector<std::pair<std::string, std::string>>{{"VRK_INSTALLER", "C:\\cache\\x.exe"}}));
}

class FirmaVera : public ::testing::Test {
protected:
    prova::CasaProva casa;
    std::optional<VariabileTemporanea> radici;
    std::string rapporto(const std::filesystem::path& cartella) {
        radici.emplace("VRK77_FIRMA_RADICI", (cartella / "radici.pem").string());
        const auto letto = leggi_firma_installer((cartella / "installatore.exe").string());
        EXPECT_TRUE(letto) << letto.error().messaggio;
        return letto.value_or("");
    }
};

TEST_F(FirmaVera, UnInstallerFirmatoPassaTutteLeRegole) {
    const auto testo = rapporto(firmato("0.5.14"));
    EXPECT_EQ(controlla_firma_installer(testo, "0.5.14"), std::nullopt) << testo;
    EXPECT_NE(testo.find("catena=Microsoft ID Verified CS EOC CA 01\n"), std::string::npos) << testo;
    EXPECT_EQ(controlla_firma_installer(testo, "0.5.15"), "nell'installer c'è la 0.5.14, versione.json dice 0.5.15");
}

TEST_F(FirmaVera, ICasiRifiutati) {
    struct Caso {
        std::vector<std::string> opzioni;
        std::string rifiuto;
    };
    const Caso casi[] = {
        {{"--senza-marca"}, "firma senza marca temporale"},
        {{"--paese", "it"}, "firmatario non italiano"},
        {{"--corta"}, "certificato non emesso dal servizio di firma di Microsoft"},
        {{"--editore", "ALTRA S.R.L."}, "firmatario diverso da VRK77"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.opzioni.front());
        EXPECT_EQ(controlla_firma_installer(rapporto(firmato("0.5.14", caso.opzioni)), "0.5.14"), caso.rifiuto);
    }
}

TEST_F(FirmaVera, SenzaRadiciFidateONonFirmatoNonEValido) {
    const auto& cartella = firmato("0.5.14");
    radici.emplace("VRK77_FIRMA_RADICI", (casa.casa / "nessuna.pem").string());
    auto testo = leggi_firma_installer((cartella / "installatore.exe").string());
    ASSERT_TRUE(testo);
    EXPECT_EQ(controlla_firma_installer(*testo, "0.5.14"), "firma non valida (UnknownError)");

    testo = leggi_firma_installer((cartella / "grezzo.exe").string());
    ASSERT_TRUE(testo);
    EXPECT_EQ(controlla_firma_installer(*testo, "0.5.14"), "firma non valida (NotSigned)");
    EXPECT_NE(testo->find("versione=0.5.14\n"), std::string::npos);

    // A file changed after signing no longer matches its signature.
    const auto copia = casa.casa / "cambiato.exe";
    auto dati = *prova::leggi_file(cartella / "installatore.exe");
    dati[0x210] = 'X';
    prova::scrivi_file(copia, dati);
    radici.emplace("VRK77_FIRMA_RADICI", (cartella / "radici.pem").string());
    testo = leggi_firma_installer(copia.string());
    ASSERT_TRUE(testo);
    EXPECT_TRUE(controlla_firma_installer(*testo, "0.5.14")->starts_with("firma non valida")) << *testo;
    EXPECT_FALSE(leggi_firma_installer((casa.casa / "manca.exe").string()));
}

// Without the test switch the roots are the system's store (or the bundle that SSL_CERT_FILE
// names, as for every OpenSSL program): a store that holds the signer's root lets the installer
// pass, and the system's own store, which does not hold the test root, refuses it.
TEST_F(FirmaVera, LeRadiciSonoQuelleDelSistema) {
    const auto& cartella = firmato("0.5.14");
    const auto deposito = casa.casa / "deposito.pem";
    prova::scrivi_file(deposito, prova::leggi_file("/etc/ssl/certs/ca-certificates.crt").value_or("") +
                                     prova::leggi_file(cartella / "radici.pem").value_or(""));
    struct Caso {
        std::optional<std::string> file_radici;
        std::optional<std::string> rifiuto;
    };
    const Caso casi[] = {
        {deposito.string(), std::nullopt},
        {std::nullopt, "firma non valida (UnknownError)"},
    };
    VariabileTemporanea senza_prova("VRK77_FIRMA_RADICI", std::nullopt);
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.file_radici.value_or("system store"));
        VariabileTemporanea radici_sistema("SSL_CERT_FILE", caso.file_radici);
        const auto testo = leggi_firma_installer((cartella / "installatore.exe").string());
        ASSERT_TRUE(testo) << testo.error().messaggio;
        EXPECT_EQ(controlla_firma_installer(*testo, "0.5.14"), caso.rifiuto) << *testo;
    }
}

TEST(Pe, VersioneDelProdotto) {
    prova::CartellaTemporanea cartella;
    const std::string generatore = std::string(VRK_CARTELLA_FINTI_BUILD) + "/installatore_finto";
    struct Caso {
        std::string versione;
        std::optional<std::string> letta;
    };
    const Caso casi[] = {{"0.5.14", "0.5.14"}, {"1.0.0-rc.1", "1.0.0-rc.1"}, {"-", std::nullopt}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.versione);
        const auto file = (cartella / "x.exe").string();
        ASSERT_TRUE(processo::esegui({.programma = generatore, .argomenti = {file, caso.versione, "5000"}}, {}));
        Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(versione_prodotto_pe(fd.get()), caso.letta);
        EXPECT_EQ(firma_pe(fd.get()), std::nullopt);
    }
    // Not a PE at all, and a PE cut short: nothing, and nothing read out of bounds.
    prova::scrivi_file(cartella / "testo.exe", "MZ non un eseguibile");
    Fd testo(::open((cartella / "testo.exe").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(versione_prodotto_pe(testo.get()), std::nullopt);
    auto intero = *prova::leggi_file(firmato("0.5.14") / "installatore.exe");
    for (std::size_t taglio : {0x100u, 0x420u, 0x480u}) {
        prova::scrivi_file(cartella / "corto.exe", intero.substr(0, taglio));
        Fd corto(::open((cartella / "corto.exe").c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(versione_prodotto_pe(corto.get()), std::nullopt) << taglio;
        EXPECT_EQ(firma_pe(corto.get()), std::nullopt) << taglio;
    }
}

}  // namespace
}  // namespace vrk::aggiornamento
