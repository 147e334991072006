#include "app/comune/programmi.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::comune {

namespace pp = percorsi::posix;
namespace pw = percorsi::windows;
using namespace std::chrono_literals;

namespace {

bool esiste_programma(const std::string& percorso) { return processo::e_eseguibile(percorso); }

// The leading decimal digits of a piece as a number; none, or too many for 64 bits, read as 0.
std::uint64_t numero_iniziale(std::string_view pezzo) {
    std::uint64_t valore = 0;
    for (char c : pezzo) {
        if (!testo::e_cifra(c)) break;
        const auto cifra = static_cast<std::uint64_t>(c - '0');
        if (valore > (UINT64_MAX - cifra) / 10) return 0;
        valore = valore * 10 + cifra;
    }
    return valore;
}

}  // namespace

std::optional<std::string> variabile_di_prova_piena(const std::string& nome) {
    auto valore = variabile_di_prova(nome);
    if (!valore || testo::taglia(*valore).empty()) return std::nullopt;
    return valore;
}

namespace windows {

std::vector<std::string> nomi_programma(std::string_view nome) {
    const std::string n(nome);
    return {n + ".exe", n + ".cmd", n + ".bat"};
}

std::vector<std::string> candidati_python(std::optional<std::string_view> risorse, const AmbienteUtente& a) {
    std::vector<std::string> candidati;
    if (risorse) candidati.push_back(pw::unisci_percorso(*risorse, {"python", "python.exe"}));
    for (std::string_view versione : {"Python313", "Python312", "Python311", "Python310"}) {
        candidati.push_back(pw::unisci_percorso(a.localappdata, {"Programs", "Python", versione, "python.exe"}));
        candidati.push_back(pw::unisci_percorso(a.programfiles, {versione, "python.exe"}));
    }
    for (auto& candidato : cerca::windows::candidati_programma("python", a, std::nullopt))
        if (testo::minuscolo_ascii(candidato).ends_with(".exe")) candidati.push_back(std::move(candidato));
    return candidati;
}

processo::DescrizioneComando comando_ricerca_claude(std::string_view systemroot) {
    std::string script =
        "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; $env:Path = "
        "[Environment]::GetEnvironmentVariable('Path','User') + ';' + "
        "[Environment]::GetEnvironmentVariable('Path','Machine'); Get-Command -Name '";
    script += "claude";
    script += "' -CommandType Application -ErrorAction SilentlyContinue | ForEach-Object { $_.Source }";
    return {
        .programma = pw::unisci_percorso(systemroot, {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}),
        .argomenti = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", std::move(script)},
        .console = processo::Console::Nascosta,
    };
}

processo::DescrizioneComando comando_ricerca_claude() {
    return comando_ricerca_claude(pw::cerca_cartelle_programmi().systemroot);
}

std::optional<std::string> scegli_claude(std::string_view uscita, const std::function<bool(const std::string&)>& esiste) {
    std::vector<std::string> righe;
    for (auto riga : testo::righe(uscita))
        if (auto percorso = cerca::windows::primo_percorso_valido(riga)) righe.push_back(std::move(*percorso));
    for (const auto& nome : nomi_programma("claude")) {
        for (const auto& riga : righe) {
            std::string_view senza_barre = riga;
            while (!senza_barre.empty() && senza_barre.back() == '\\') senza_barre.remove_suffix(1);
            const auto taglio = senza_barre.find_last_of("\\/");
            const auto ultimo = taglio == std::string_view::npos ? senza_barre : senza_barre.substr(taglio + 1);
            if (testo::uguale_ignora_maiuscole_ascii(ultimo, nome) && esiste(riga)) return riga;
        }
    }
    return std::nullopt;
}

}  // namespace windows

namespace posix {

namespace {
constexpr std::string_view segno_path = "vrk-path=";
}

std::vector<std::string> nomi_programma(std::string_view nome) { return {std::string(nome)}; }

std::vector<std::string> candidati_python(std::optional<std::string_view> risorse, const AmbienteUtente& a) {
    std::vector<std::string> candidati;
    if (risorse) candidati.push_back(pp::unisci_percorso(*risorse, {"python", "bin", "python3"}));
    for (auto& candidato : cerca::posix::candidati_programma("python3", a, std::nullopt))
        candidati.push_back(std::move(candidato));
    return candidati;
}

processo::DescrizioneComando comando_ricerca_claude() {
    // The profile may print its own lines; the marked one is ours.
    return {
        .programma = "/bin/sh",
        .argomenti = {"-lc", "printf '\\n" + std::string(segno_path) + "%s\\n' \"$PATH\""},
        .console = processo::Console::Nascosta,
    };
}

std::optional<std::string> scegli_claude(std::string_view uscita, const std::function<bool(const std::string&)>& esiste) {
    std::optional<std::string_view> path;
    for (auto riga : testo::righe(uscita))
        if (riga.starts_with(segno_path)) path = riga.substr(segno_path.size());
    if (!path) return std::nullopt;
    for (auto& candidato : processo::posix::candidati_nome("claude", *path))
        if (esiste(candidato)) return std::move(candidato);
    return std::nullopt;
}

}  // namespace posix

std::vector<std::string> cartelle_ricerca_node(std::string_view home) {
    const auto ambiente = percorsi::cartelle_con_home(std::string(home));
    const auto npmrc = leggi_testo(percorsi::unisci_percorso(home, {".npmrc"}));
    return cerca::cartelle_node(ambiente, npmrc ? std::optional<std::string_view>(*npmrc) : std::nullopt);
}

std::optional<std::string> trova_in_cartelle_node(std::string_view nome, std::string_view home) {
    bool nascosto = false;
    if (const auto elenco = variabile_di_prova("VRK_NASCONDI"))
        for (auto voce : testo::dividi(*elenco, ','))
            if (voce == nome) nascosto = true;
    const auto nomi = nomi_programma(nome);
    for (const auto& cartella : cartelle_ricerca_node(home)) {
        if (nascosto && !percorsi::dentro_cartella(cartella, home)) continue;
        for (const auto& n : nomi) {
            auto candidato = percorsi::unisci_percorso(cartella, {n});
            if (esiste_programma(candidato)) return candidato;
        }
    }
    return std::nullopt;
}

Esito<std::string> versione_node(const std::string& percorso) {
    const processo::DescrizioneComando comando{
        .programma = percorso, .argomenti = {"--version"}, .console = processo::Console::Nascosta};
    PROVA_ASSEGNA(uscita, esegui_processo(comando, std::nullopt, 10));
    if (uscita.codice != 0)
        return errore(TipoErrore::Figlio, std::string(tr("node non risponde", "node does not answer")),
                      static_cast<int>(uscita.codice));
    return std::string(testo::taglia(uscita.uscita));
}

bool node_abbastanza_recente(std::string_view versione) {
    while (versione.starts_with('v')) versione.remove_prefix(1);
    std::array<std::uint64_t, 3> parti{};
    const auto pezzi = testo::dividi(versione, '.');
    for (std::size_t i = 0; i < parti.size() && i < pezzi.size(); ++i) parti[i] = numero_iniziale(pezzi[i]);
    return parti >= std::array<std::uint64_t, 3>{20, 19, 3};
}

std::optional<std::string> percorso_node_incorporato() {
    if (auto prova = variabile_di_prova_piena("VRK_NODE_INCORPORATO")) {
        if (esiste_programma(*prova)) return prova;
        return std::nullopt;
    }
    const auto cartella = cartella_eseguibile();
    if (!cartella) return std::nullopt;
    auto percorso = percorsi::unisci_percorso(*cartella, {node_incorporato});
    if (!esiste_programma(percorso)) return std::nullopt;
    return percorso;
}

namespace {

std::optional<SceltaNode> scegli_tra(std::optional<std::string> sistema,
                                     std::optional<std::string> incorporato) {
    if (sistema)
        if (auto versione = versione_node(*sistema); versione && node_abbastanza_recente(*versione))
            return SceltaNode{std::move(*sistema), std::move(*versione), "sistema"};
    // The application's own Node is what it ships; it is not held to the minimum.
    if (incorporato)
        if (auto versione = versione_node(*incorporato))
            return SceltaNode{std::move(*incorporato), std::move(*versione), "incorporato"};
    return std::nullopt;
}

}  // namespace

std::optional<SceltaNode> scegli_node(std::string_view home) {
    return scegli_tra(trova_in_cartelle_node("node", home), percorso_node_incorporato());
}

std::optional<RicordoNode::Candidato> RicordoNode::candidato(std::optional<std::string> percorso) {
    if (!percorso) return std::nullopt;
    const auto info = disco::stato(*percorso);
    if (!info) return Candidato{.percorso = std::move(*percorso)};
    const auto identita = identita_file(*percorso);
    return Candidato{.percorso = std::move(*percorso),
                     .dimensione = static_cast<std::int64_t>(info->dimensione),
                     .modifica_ns = info->modifica_ns,
                     .inode = identita};
}

namespace {

// Where a run leaves its choice for the next one: every headless command is a process of its
// own, and a Node takes milliseconds to answer --version.
std::string file_scelta_node(std::string_view home) {
    return percorsi::unisci_percorso(cartella_supporto(home), {"node-scelto.json"});
}

}  // namespace

json RicordoNode::in_json(const Base& base) {
    const auto candidato_json = [](const std::optional<Candidato>& c) -> json {
        if (!c) return nullptr;
        return {{"percorso", c->percorso}, {"dimensione", c->dimensione}, {"modifica_ns", c->modifica_ns}, {"inode", c->inode}};
    };
    return {{"home", base.home}, {"sistema", candidato_json(base.sistema)}, {"incorporato", candidato_json(base.incorporato)}};
}

std::optional<std::optional<SceltaNode>> RicordoNode::scelta_salvata(const Base& base) {
    const json salvato = leggi_json(file_scelta_node(base.home));
    const json* di = membro(salvato, "base");
    const json* scelta = membro(salvato, "scelta");
    if (!di || *di != in_json(base) || !scelta) return std::nullopt;
    if (scelta->is_null()) return std::optional<SceltaNode>();
    const json* percorso = membro(*scelta, "percorso");
    const json* versione = membro(*scelta, "versione");
    const json* origine = membro(*scelta, "origine");
    if (!percorso || !versione || !origine || !percorso->is_string() || !versione->is_string() || !origine->is_string())
        return std::nullopt;
    return std::optional(SceltaNode{percorso->get<std::string>(), versione->get<std::string>(), origine->get<std::string>()});
}

void RicordoNode::salva_scelta(const Base& base, const std::optional<SceltaNode>& scelta) {
    const json valore = {{"base", in_json(base)},
                         {"scelta", scelta ? json{{"percorso", scelta->percorso}, {"versione", scelta->versione}, {"origine", scelta->origine}}
                                           : json(nullptr)}};
    // A copy that cannot be written only costs the next run one more question.
    if (!privato::crea_cartella_privata(cartella_supporto(base.home))) return;
    (void)privato::scrivi_file_privato(file_scelta_node(base.home), testo_json(valore));
}

std::optional<SceltaNode> RicordoNode::scegli(std::string_view home) {
    Base base{.home = std::string(home),
              .sistema = candidato(trova_in_cartelle_node("node", home)),
              .incorporato = candidato(percorso_node_incorporato())};
    {
        std::lock_guard blocco(m_mutex);
        if (m_base == base) return m_scelta;
    }
    auto salvata = scelta_salvata(base);
    const bool nuova = !salvata;
    auto scelta = salvata ? std::move(*salvata)
                          : scegli_tra(base.sistema ? std::optional(base.sistema->percorso) : std::nullopt,
                                       base.incorporato ? std::optional(base.incorporato->percorso) : std::nullopt);
    if (nuova) salva_scelta(base, scelta);
    std::lock_guard blocco(m_mutex);
    m_base = std::move(base);
    m_scelta = scelta;
    return scelta;
}

std::optional<SceltaNode> scegli_node_ricordato(std::string_view home) {
    static RicordoNode ricordo;
    return ricordo.scegli(home);
}

std::optional<std::string> RicordoRicerca::cerca(const Ricerca& ricerca, const Esiste& esiste,
                                                 std::chrono::steady_clock::time_point adesso) {
    {
        std::lock_guard blocco(m_mutex);
        if (m_percorso && esiste(*m_percorso)) return m_percorso;
        if (m_quando && !m_percorso && adesso - *m_quando < 60s) return std::nullopt;
    }
    auto trovato = ricerca();
    std::lock_guard blocco(m_mutex);
    m_quando = adesso;
    m_percorso = trovato;
    return trovato;
}

namespace {

// The system's own search, the host's flavour: PowerShell over the fresh user and machine PATH on
// Windows, the login shell's PATH here.
std::optional<std::string> ricerca_claude_di_sistema() {
    auto uscita = esegui_processo(comando_ricerca_claude(), std::nullopt, 20);
    if (!uscita) return std::nullopt;
    return scegli_claude(uscita->uscita, esiste_programma);
}

}  // namespace

std::optional<std::string> trova_claude(std::string_view home) {
    if (auto prova = variabile_di_prova_piena("VRK_CLAUDE_BIN")) {
        if (esiste_programma(*prova)) return prova;
        return std::nullopt;
    }
    if (auto trovato = trova_in_cartelle_node("claude", home)) return trovato;
    if (e_a_secco()) return std::nullopt;
    static RicordoRicerca ricordo;
    return ricordo.cerca(ricerca_claude_di_sistema, esiste_programma, std::chrono::steady_clock::now());
}

std::optional<std::string> cartella_eseguibile() {
    const auto programma = disco::programma_attuale();
    if (!programma) return std::nullopt;
    const std::string_view eseguibile(*programma);
    constexpr std::string_view separatori = percorsi::separatore == '/' ? "/" : "\\/";
    const auto taglio = eseguibile.find_last_of(separatori);
    if (taglio == std::string_view::npos) return std::nullopt;
    // A root keeps its separator: "/", or "C:\" on Windows, where "C:" names the drive's current folder.
    const bool radice = taglio == 0 || (percorsi::separatore == '\\' && taglio == 2 && eseguibile[1] == ':');
    return std::string(eseguibile.substr(0, radice ? taglio + 1 : taglio));
}

std::optional<std::string> cartella_risorse() {
    const auto cartella = cartella_eseguibile();
    if (!cartella) return std::nullopt;
    return percorsi::unisci_percorso(*cartella, {"resources"});
}

std::optional<std::string> trova_python() {
    const auto risorse = cartella_risorse();
    const auto candidati = candidati_python(risorse ? std::optional<std::string_view>(*risorse) : std::nullopt,
                                            percorsi::cerca_cartelle_programmi());
    for (const auto& candidato : candidati)
        if (esiste_programma(candidato)) return candidato;
    return std::nullopt;
}

std::string scegli_python() {
    if (auto prova = variabile_di_prova_piena("VRK_PYTHON")) return std::move(*prova);
    if (auto trovato = trova_python()) return std::move(*trovato);
    return std::string(python_predefinito);
}

bool strumenti_presenti() {
    if (const auto valore = variabile_di_prova("VRK_STRUMENTI_APPLE")) return *valore != "0";
    return trova_python().has_value();
}

}  // namespace vrk::comune
