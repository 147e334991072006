// Inside the self-update: the state file, the update log, the curl command, the manifest check,
// the installer download and its proofs, and the installation routine.
#pragma once

#include "app/aggiornamento/aggiornamento.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <utility>

namespace vrk::aggiornamento {

using percorsi::percorso_fs;
using percorsi::testo_fs;

// ---------------------------------------------------------------------------------------------
// aggiornamento.json in the support folder: what must survive a restart.

std::string percorso_stato_file();
// The file's object; an empty object for a missing or unreadable file, text that is not JSON or
// JSON that is not an object.
json leggi_stato_file();
// Reads the file, lets `cambia` edit the object and writes it whole (indented, private) when
// `cambia` answers true. One writer at a time in the process; write failures are silent.
void cambia_stato_file(const std::function<bool(json&)>& cambia);

// Seconds since 1970 now; 0 for a clock before 1970.
std::uint64_t secondi_adesso();

// ---------------------------------------------------------------------------------------------
// aggiornamenti.log: in Italian, for the maker's support.

inline constexpr std::size_t righe_registro = 300;
std::string percorso_registro();
// One entry "<time with offset> <message>": the message cleaned and made one line; the file keeps
// its last 300 lines and is the user's alone. Never fails.
void scrivi_registro_aggiornamenti(std::string_view messaggio);

// " · ", the separator of the log's entries.
inline constexpr std::string_view punto = " \u00B7 ";

// ---------------------------------------------------------------------------------------------
// The common curl command of every download of the self-update.

VRK_OSPITE_WINDOWS namespace windows {
// curl.exe in System32 of the Windows folder.
processo::DescrizioneComando comando_curl_aggiornamento(std::string_view systemroot, std::string_view url);
// The same, in the Windows folder of this computer's record.
processo::DescrizioneComando comando_curl_aggiornamento(std::string_view url);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
processo::DescrizioneComando comando_curl_aggiornamento(std::string_view url);
}  // namespace posix

// ---------------------------------------------------------------------------------------------
// The manifest and the check.

struct Indirizzi {
    std::string manifesto;
    std::string base;  // the manifest address cut just after its last "/"
    bool di_prova = false;
};
// The default address, or in dry-run mode VRK77_AGGIORNA_URL when it names a loopback test server.
Indirizzi indirizzi_aggiornamento();
// Whether a test address may replace the default one: "http://127.0.0.1:" or "http://localhost:",
// a port of digits, a "/" after it, no white space and no "..".
bool indirizzo_di_prova_ammesso(std::string_view valore);

// The release the manifest announces, or the refusal's text ("niente windows" for a manifest
// without a Windows release).
std::variant<Rilascio, std::string> valida_manifesto(std::string_view testo, std::string_view base);

VRK_OSPITE_WINDOWS namespace windows {
// The Windows version "major.minor.build" from the registry's texts: nothing when the build number
// is missing, longer than 31 units, empty or not all digits once NULs and blanks are trimmed.
std::optional<std::string> versione_windows(std::optional<std::string_view> build, std::optional<std::uint32_t> maggiore,
                                            std::optional<std::uint32_t> minore);
}  // namespace windows
// This computer's Windows version; nothing where there is no Windows, which skips the test.
std::optional<std::string> versione_di_questo_windows();

// Whether the application installs a newer release itself: on Windows it downloads, proves and
// starts the installer; the releases carry no installer for any other system, where a new version
// is installed outside the application, like the customer's other programs (in dry-run mode
// VRK_AGGIORNA_DA_QUI=1 takes the Windows road).
bool si_installa_da_qui();
// What the update commands answer where it is installed outside the application, with the new
// version when one is known.
std::string testo_installa_fuori(std::optional<std::string_view> versione);
// The installation as Windows has it: the customer's confirm, then the routine on a thread of
// its own; {"avviato"|"in_corso"|"niente"|"occupato"|"annullato": true}.
Esito<json> installa_da_qui(guscio::Applicazione& app, chat::Chat& chat, Aggiornamento& aggiornamento);

// The outcome word of a published version against the running one and this Windows.
struct Decisione {
    std::string esito;
    std::string motivo;  // for "errore": why
};
Decisione decidi(const Rilascio& rilascio, std::string_view attuale, const std::optional<std::string>& windows);

// How curl's exit code reads: "offline" for the network codes, else "errore".
std::string_view esito_curl(int codice);

struct EsitoControllo {
    std::string esito;
    std::optional<Rilascio> rilascio;
};
// The check: fetch, validate, decide, and its line in the log.
EsitoControllo controlla_aggiornamento();

// ---------------------------------------------------------------------------------------------
// The installer download and its proofs.

struct Fallimento {
    std::string motivo;     // the reason word the page sees
    std::string messaggio;  // for the log only, in Italian
};

// The announced place: `url` up to its first "?", cut after its last "/".
std::string luogo_annunciato(std::string_view url);

struct Scaricamento {
    std::string url;
    std::uint64_t byte = 0;
    std::string installatore;
    std::string parziale;
};
// Downloads into the partial file and renames it to the installer; `fase` follows the progress.
std::optional<Fallimento> scarica_installatore(Custodito<StatoAggiornamento>& stato, const std::atomic<bool>& annulla,
                                               const Scaricamento& scaricamento);

// SHA-256 of what the descriptor reads from its start, as 64 lower-case hexadecimal digits.
Esito<std::string> sha256_del_descrittore(int fd);
Esito<std::string> sha256_del_file(const std::string& percorso);

// ---------------------------------------------------------------------------------------------
// The installer's signature.

using Coppie = std::vector<std::pair<std::string, std::string>>;
// The "key=value" lines of the signature report, both sides trimmed; lines without "=" ignored.
Coppie leggi_coppie(std::string_view uscita);
// The values of one attribute ("CN", "O", "C") in the "soggetto" lines, quotes at the ends removed.
std::vector<std::string> valori_soggetto(const Coppie& coppie, std::string_view attributo);
// Nothing when every rule holds; else the refusal of the first rule that fails.
std::optional<std::string> controlla_firma_installer(std::string_view uscita, std::string_view versione);

VRK_OSPITE_WINDOWS namespace windows {
// The one-line PowerShell script that prints the signature report of the file in VRK_INSTALLER.
std::string script_firma();
processo::DescrizioneComando comando_firma(std::string_view systemroot, std::string_view installatore);
// The status word of the report for WinVerifyTrust's answer, in the words of the signature
// statuses Windows shows ("Valid", "NotSigned", "HashMismatch", "NotTrusted", ...); any word but
// "Valid" carries the code in hexadecimal for the log.
std::string stato_firma(std::uint32_t codice);
}  // namespace windows

// The signature report of the installer, in the lines above. On POSIX systems osslsigncode
// verifies the signature against the trusted roots and OpenSSL reads the certificates.
Esito<std::string> leggi_firma_installer(const std::string& installatore);

// The product version in the version resource of a PE file; nothing when it has none.
std::optional<std::string> versione_prodotto_pe(int fd);
// The PKCS#7 signature in the certificate table of a PE file; nothing when it is not signed.
std::optional<std::string> firma_pe(int fd);

// ---------------------------------------------------------------------------------------------
// The installation.

std::string nome_installatore(std::string_view versione);
// The answer of the confirm text's size: bytes in millions, halves away from zero.
std::uint64_t megabyte(std::uint64_t byte);

// The application's own programs that must not run when the installer starts, in the folder of
// the running executable.
VRK_OSPITE_WINDOWS namespace windows {
std::vector<std::string> programmi_dell_app(std::string_view cartella_eseguibile);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
std::vector<std::string> programmi_dell_app(std::string_view cartella_eseguibile);
}  // namespace posix
// A program file counts as running when it exists, is a plain file and refuses to be opened for
// writing (Windows shares nothing with a running image, Linux answers ETXTBSY).
bool programma_in_uso(const std::string& percorso);

struct Attese {
    int tentativi = 8;
    std::chrono::milliseconds pausa{700};
};
// Looks at the programs in order, up to `tentativi` times with a pause after each look that
// found one running; the name of the last one found running, or nothing once none runs.
std::optional<std::string> programma_ancora_in_uso(std::span<const std::string> programmi, const Attese& attese);

// What the routine needs of the world, so that tests can change it.
struct Ambiente {
    guscio::Applicazione& app;
    std::shared_ptr<Custodito<StatoAggiornamento>> stato;
    std::shared_ptr<std::atomic<bool>> annulla;
    Attese attese{};
    std::chrono::milliseconds prima_di_uscire{1500};
};
// The whole installation: download, proofs, services, state file, installer, exit request.
void installa_aggiornamento(Ambiente ambiente, Rilascio rilascio);

// Opens the downloaded installer for its proofs, a link in its place refused; the descriptor is
// held until the installer has started. On Windows others may only read the file meanwhile.
Esito<Fd> apri_installatore(const std::string& percorso);

// How the system tells one file from another: device and inode (Windows: volume and file
// index), with the size and the last change, so that a file rewritten in place differs too.
struct IdentitaFile {
    std::uint64_t volume = 0;
    std::uint64_t numero = 0;
    std::uint64_t dimensione = 0;
    std::int64_t modifica_ns = 0;
    bool operator==(const IdentitaFile&) const = default;
};
Esito<IdentitaFile> identita_aperta(int fd);

// Starts the verified installer detached with "/P", "/UPDATE", "/R". The file is started only
// when the path still names the file the descriptor verified.
Esito<> avvia_installatore(const std::string& percorso, const IdentitaFile& verificato);
// The start itself: without a console, nothing connected, no link kept to the child.
Esito<> lancia_installatore(const std::string& percorso);

}  // namespace vrk::aggiornamento
