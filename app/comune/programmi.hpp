// Which executable the system runs for Claude Code, Node and Python, in a fixed order, with the
// dry-run overrides of the tests. The candidate lists are pure text in both flavours; the lookups
// that look at the disk or start a program are the host's.
#pragma once

#include "piattaforma/cerca.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::comune {

using percorsi::AmbienteUtente;

// A test switch that names a program or a file: honoured only in dry-run mode, and only when it
// is not blank after trimming (the value itself is returned untrimmed).
std::optional<std::string> variabile_di_prova_piena(const std::string& nome);

// The Node that the system uses and where it came from.
struct SceltaNode {
    std::string percorso;
    std::string versione;  // its answer to --version, trimmed
    std::string origine;   // "sistema" (the customer's) or "incorporato" (the application's)
};

VRK_OSPITE_WINDOWS namespace windows {

// The file names a Node tool may have in a folder: nome.exe, nome.cmd, nome.bat.
std::vector<std::string> nomi_programma(std::string_view nome);
inline constexpr std::string_view node_incorporato = "node.exe";
inline constexpr std::string_view gancio_incorporato = "velandrino-giudice.exe";
inline constexpr std::string_view python_predefinito = "python.exe";
// The application's Python, the per-version folders (3.13 down to 3.10, the user's programs
// before Program Files), then the .exe candidates on the Node folders and PATH.
std::vector<std::string> candidati_python(std::optional<std::string_view> risorse, const AmbienteUtente& ambiente);
// PowerShell re-reading the user's and the machine's PATH from the registry and listing every
// claude it finds there; without `systemroot`, the Windows folder of this process's environment.
processo::DescrizioneComando comando_ricerca_claude(std::string_view systemroot);
processo::DescrizioneComando comando_ricerca_claude();
// From that listing: a claude.exe anywhere wins over claude.cmd, which wins over claude.bat; within
// one name, the first line that exists.
std::optional<std::string> scegli_claude(std::string_view uscita, const std::function<bool(const std::string&)>& esiste);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

std::vector<std::string> nomi_programma(std::string_view nome);
inline constexpr std::string_view node_incorporato = "node";
inline constexpr std::string_view gancio_incorporato = "velandrino-giudice";
inline constexpr std::string_view python_predefinito = "python3";
std::vector<std::string> candidati_python(std::optional<std::string_view> risorse, const AmbienteUtente& ambiente);
// A login shell that prints the PATH the customer's profile gives (the profile is where a new
// installation adds its folder), so that a Claude Code installed after the start is found.
processo::DescrizioneComando comando_ricerca_claude();
// The first executable claude on the PATH that the login shell printed.
std::optional<std::string> scegli_claude(std::string_view uscita, const std::function<bool(const std::string&)>& esiste);

}  // namespace posix

// The folders that `trova_in_cartelle_node` walks: the Node folders of the home and its .npmrc.
std::vector<std::string> cartelle_ricerca_node(std::string_view home);
// The first existing `nome` in those folders. In dry-run mode a name listed in VRK_NASCONDI is
// looked for only in folders inside the home, so tests see only the fakes of their home.
std::optional<std::string> trova_in_cartelle_node(std::string_view nome, std::string_view home);

// The answer to "--version" of a Node, trimmed. Bounded to 10 seconds (TempoScaduto, "tempo
// scaduto"); Avvio when it does not start; Figlio when it does not exit with 0.
Esito<std::string> versione_node(const std::string& percorso);
// At least 20.19.3, the leading "v" dropped and missing parts read as 0.
bool node_abbastanza_recente(std::string_view versione);
// VRK_NODE_INCORPORATO in dry-run mode (when it names an existing file), else the Node beside the
// running executable.
std::optional<std::string> percorso_node_incorporato();
// The customer's Node when recent enough, else the application's, else nothing.
std::optional<SceltaNode> scegli_node(std::string_view home);

// The choice of `scegli_node`, remembered: reused while the same candidates are found and neither
// file changed (size, modification time, inode), so a Node upgraded in place is asked again. The
// lock is never held while a Node answers. The last choice is also kept in the support folder
// (node-scelto.json), where a later process finds it for the same files.
class RicordoNode {
public:
    std::optional<SceltaNode> scegli(std::string_view home);

private:
    struct Candidato {
        std::string percorso;
        std::int64_t dimensione = 0;
        std::int64_t modifica_ns = 0;
        std::uint64_t inode = 0;
        bool operator==(const Candidato&) const = default;
    };
    struct Base {
        std::string home;
        std::optional<Candidato> sistema;
        std::optional<Candidato> incorporato;
        bool operator==(const Base&) const = default;
    };
    static std::optional<Candidato> candidato(std::optional<std::string> percorso);
    static json in_json(const Base& base);
    static std::optional<std::optional<SceltaNode>> scelta_salvata(const Base& base);
    static void salva_scelta(const Base& base, const std::optional<SceltaNode>& scelta);

    std::mutex m_mutex;
    std::optional<Base> m_base;
    std::optional<SceltaNode> m_scelta;
};

// `scegli_node` through one process-wide RicordoNode: for callers that start children often.
std::optional<SceltaNode> scegli_node_ricordato(std::string_view home);

// The remembered answer of the slow Claude Code lookup: a found path is reused while it exists,
// no answer for 60 seconds. The lock is never held during the lookup itself.
class RicordoRicerca {
public:
    using Ricerca = std::function<std::optional<std::string>()>;
    using Esiste = std::function<bool(const std::string&)>;
    std::optional<std::string> cerca(const Ricerca& ricerca, const Esiste& esiste,
                                     std::chrono::steady_clock::time_point adesso);

private:
    std::mutex m_mutex;
    std::optional<std::chrono::steady_clock::time_point> m_quando;
    std::optional<std::string> m_percorso;
};

// VRK_CLAUDE_BIN in dry-run mode; else the Node folders; else (never in dry-run mode) the lookup
// of the customer's own PATH, bounded to 20 seconds and remembered.
std::optional<std::string> trova_claude(std::string_view home);

// The folder of the running executable, and the "resources" folder beside it.
std::optional<std::string> cartella_eseguibile();
std::optional<std::string> cartella_risorse();

// The first Python candidate that exists.
std::optional<std::string> trova_python();
// The Python that the Kit's scripts run with: VRK_PYTHON in dry-run mode, else trova_python,
// else the bare name, which the runner looks up on the child's PATH.
std::string scegli_python();
// Whether the developer tools are present: VRK_STRUMENTI_APPLE in dry-run mode ("0" means
// missing), else whether a Python is found.
bool strumenti_presenti();

}  // namespace vrk::comune
