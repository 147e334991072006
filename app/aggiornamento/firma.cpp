// Who made the installer: the rules over the signature report's key=value lines, and the
// PowerShell script that prints that report on Windows.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>
#include <cstdio>

namespace vrk::aggiornamento {

namespace {

// The first value of a key; nothing when no line has it.
std::optional<std::string_view> primo(const Coppie& coppie, std::string_view chiave) {
    for (const auto& [k, v] : coppie)
        if (k == chiave) return v;
    return std::nullopt;
}

std::vector<std::string_view> tutti(const Coppie& coppie, std::string_view chiave) {
    std::vector<std::string_view> valori;
    for (const auto& [k, v] : coppie)
        if (k == chiave) valori.push_back(v);
    return valori;
}

bool uno_solo_uguale(const std::vector<std::string>& valori, std::string_view atteso) {
    return valori.size() == 1 && valori.front() == atteso;
}

bool catena_del_servizio(const std::vector<std::string_view>& catena) {
    if (catena.size() < 3 || catena.front() != nome_editore || catena.back() != radice_firma) return false;
    return std::any_of(intermedie_firma.begin(), intermedie_firma.end(),
                       [&](std::string_view inizio) { return catena[1].starts_with(inizio); });
}

}  // namespace

Coppie leggi_coppie(std::string_view uscita) {
    Coppie coppie;
    for (auto riga : testo::righe(uscita)) {
        const auto uguale = riga.find('=');
        if (uguale == std::string_view::npos) continue;
        coppie.emplace_back(testo::taglia(riga.substr(0, uguale)), testo::taglia(riga.substr(uguale + 1)));
    }
    return coppie;
}

std::vector<std::string> valori_soggetto(const Coppie& coppie, std::string_view attributo) {
    std::vector<std::string> valori;
    for (auto voce : tutti(coppie, "soggetto")) {
        const auto uguale = voce.find('=');
        if (uguale == std::string_view::npos || testo::taglia(voce.substr(0, uguale)) != attributo) continue;
        auto valore = testo::taglia(voce.substr(uguale + 1));
        while (valore.starts_with('"')) valore.remove_prefix(1);
        while (valore.ends_with('"')) valore.remove_suffix(1);
        valori.emplace_back(valore);
    }
    return valori;
}

std::optional<std::string> controlla_firma_installer(std::string_view uscita, std::string_view versione) {
    const auto coppie = leggi_coppie(uscita);
    const auto stato = primo(coppie, "stato").value_or("");
    if (stato != "Valid") return "firma non valida (" + std::string(testo::primi_caratteri(stato, 30)) + ")";
    if (!uno_solo_uguale(valori_soggetto(coppie, "CN"), nome_editore) ||
        !uno_solo_uguale(valori_soggetto(coppie, "O"), nome_editore))
        return "firmatario diverso da VRK77";
    if (!uno_solo_uguale(valori_soggetto(coppie, "C"), "IT")) return "firmatario non italiano";
    if (!catena_del_servizio(tutti(coppie, "catena"))) return "certificato non emesso dal servizio di firma di Microsoft";
    const auto usi = tutti(coppie, "eku");
    if (std::find(usi.begin(), usi.end(), uso_firma_codice) == usi.end()) return "certificato non per la firma del codice";
    if (primo(coppie, "marca") != "1") return "firma senza marca temporale";
    const auto prodotto = primo(coppie, "versione").value_or("");
    if (prodotto != versione)
        return "nell'installer c'è la " + std::string(testo::primi_caratteri(prodotto, 24)) + ", versione.json dice " +
               std::string(versione);
    return std::nullopt;
}

namespace windows {

std::string script_firma() {
    const std::vector<std::string> dentro = {
        "foreach ($r in ($c.SubjectName.Format($true) -split \"`r?`n\")) { if ($r.Trim()) { 'soggetto=' + $r.Trim() } }",
        "$ch = New-Object Security.Cryptography.X509Certificates.X509Chain",
        "$ch.ChainPolicy.RevocationMode = 'NoCheck'",
        "[void]$ch.Build($c)",
        "foreach ($el in $ch.ChainElements) { 'catena=' + $el.Certificate.GetNameInfo([Security.Cryptography.X509Certificates.X509NameType]::SimpleName, $false) }",
        "foreach ($x in $c.Extensions) { if ($x -is [Security.Cryptography.X509Certificates.X509EnhancedKeyUsageExtension]) { foreach ($u in $x.EnhancedKeyUsages) { 'eku=' + $u.Value } } }",
    };
    const std::vector<std::string> istruzioni = {
        "$p = $env:VRK_INSTALLER",
        "$s = Get-AuthenticodeSignature -LiteralPath $p",
        "'stato=' + $s.Status",
        "$c = $s.SignerCertificate",
        "if ($c) { " + testo::unisci(dentro, "; ") + " }",
        "'marca=' + [int]($null -ne $s.TimeStamperCertificate)",
        "'versione=' + (Get-Item -LiteralPath $p).VersionInfo.ProductVersion",
    };
    return testo::unisci(istruzioni, "; ");
}

processo::DescrizioneComando comando_firma(std::string_view systemroot, std::string_view installatore) {
    // The path reaches the script only through the environment, never as script text.
    return {
        .programma = percorsi::windows::unisci_percorso(systemroot, {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}),
        .argomenti = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script_firma()},
        .imposta = {{"VRK_INSTALLER", std::string(installatore)}},
        .console = processo::Console::Nascosta,
    };
}

namespace {

struct ParolaStato {
    std::uint32_t codice;
    std::string_view parola;
};
// WinVerifyTrust's answers that have a status word of their own; any other is "UnknownError".
constexpr ParolaStato parole_stato[] = {
    {0x800B0100, "NotSigned"},              // TRUST_E_NOSIGNATURE
    {0x800B0003, "NotSupportedFileFormat"}, // TRUST_E_SUBJECT_FORM_UNKNOWN
    {0x800B0001, "NotSupportedFileFormat"}, // TRUST_E_PROVIDER_UNKNOWN
    {0x80096010, "HashMismatch"},           // TRUST_E_BAD_DIGEST
    {0x800B0004, "NotTrusted"},             // TRUST_E_SUBJECT_NOT_TRUSTED
    {0x800B0109, "NotTrusted"},             // CERT_E_UNTRUSTEDROOT
    {0x800B010A, "NotTrusted"},             // CERT_E_CHAINING
    {0x800B010C, "NotTrusted"},             // CERT_E_REVOKED
    {0x800B010D, "NotTrusted"},             // CERT_E_UNTRUSTEDTESTROOT
    {0x800B0111, "NotTrusted"},             // TRUST_E_EXPLICIT_DISTRUST
};

} // namespace

std::string stato_firma(std::uint32_t codice) {
    if (codice == 0) return "Valid";
    std::string_view parola = "UnknownError";
    for (const auto& voce : parole_stato)
        if (voce.codice == codice) parola = voce.parola;
    char esadecimale[16];
    std::snprintf(esadecimale, sizeof esadecimale, "0x%08X", static_cast<unsigned>(codice));
    return std::string(parola) + " " + esadecimale;
}

}  // namespace windows

}  // namespace vrk::aggiornamento
