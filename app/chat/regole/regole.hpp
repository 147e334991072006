// The chat's fixed rules: what Claude Code may do from the application's chat without the
// customer, what is refused, and what becomes a question card; the answers the application writes
// back to Claude Code; the stop switches, the approvals register, the error classes and the
// last-error file; the activity lines and the attachments.
//
// The rules are pure functions over plain values. The state they need (the running child, the
// pending questions, the yes-always rules, the brake state) belongs to the chat, which passes it
// in. Only the path rules, the stop switches, the register, the last-error file and the
// attachments touch the disk, and say so.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vrk::guscio {
class Dialoghi;
}

namespace vrk::chat::regole {

// ---------------------------------------------------------------------------------------------
// The verdict on one permission request.

// Answer "allow" with the tool input unchanged.
struct Consenti {
    bool operator==(const Consenti&) const = default;
};
// Answer "deny"; `testo` (already in the current language) is the message for Claude Code and
// the text of the blocked action in the chat.
struct Rifiuta {
    std::string testo;
    bool operator==(const Rifiuta&) const = default;
};
// Put a question card in front of the customer; `spiegazione` and `comando` may be empty.
struct Chiedi {
    std::string titolo;
    std::string spiegazione;
    std::string comando;
    // The customer must see this card whatever Claude Code's permission mode: files that run by
    // themselves, the customer's skills and local permissions, spending. Any other card is the
    // answer only when Claude Code asks; otherwise its own mode decides.
    bool sempre = false;
    bool operator==(const Chiedi&) const = default;
};
using DecisionePermesso = std::variant<Consenti, Rifiuta, Chiedi>;

// The brake state of the stop switches: "" (free to act), "tutto" or "azioni".
inline constexpr std::string_view stop_tutto = "tutto";
inline constexpr std::string_view stop_azioni = "azioni";

// Decides one `can_use_tool` request of the chat's Claude Code. `cartella` is the work folder and
// `home` the customer's home folder, both absolute; `stop` is the brake state read just before.
// Touches the disk only to resolve paths and to read the folder's local Claude Code settings.
DecisionePermesso decidi_permesso(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                  std::string_view home, std::string_view stop);

// The tools that only read or organise: always allowed, never entered in the approvals register
// and never followed between their announcement and their result.
bool e_strumento_sola_lettura(std::string_view strumento) noexcept;

// MCP tool names, judged by the part after the last "__".
bool e_strumento_invio(std::string_view strumento);
bool e_strumento_lettura(std::string_view strumento) noexcept;
// "mcp__posta__search_threads" -> "posta: search threads", at most 80 characters.
std::string nome_mostrato_mcp(std::string_view strumento);
// An MCP tool of the Higgsfield service: its lower-cased name contains "iggsfield".
bool e_strumento_higgsfield(std::string_view strumento);

// The first n characters of the text that are not control characters (C0, DEL, C1).
std::string testo_senza_controlli(std::string_view testo, std::size_t n);

// The class of a Higgsfield tool.
enum class ClasseHiggsfield { Vietato, Libero, Crediti };
ClasseHiggsfield classe_higgsfield(std::string_view strumento);
// "vietato", "libero", "crediti".
std::string_view parola_classe(ClasseHiggsfield classe) noexcept;

// ---------------------------------------------------------------------------------------------
// Shell commands: the guard rails and the start-up permissions.

// The refusal text (current language) when the command, read as the shell reads it, starts a
// program or uses an option that the guard rails shut (a password, the services, Claude's
// permissions, a command hidden in an option or a variable, a program not known until it runs).
// Text only: no path is looked at.
std::optional<std::string> rifiuto_comando(std::string_view comando);
// The same, and every path the command reads, writes or removes judged on the disk by the path
// rules, from the work folder `cartella` and the folders its own `cd` leads to.
std::optional<std::string> rifiuto_comando(std::string_view comando, std::string_view cartella, std::string_view home);
// Precise and low-risk enough to be remembered as a permanent permission: a reading command (or
// mkdir, touch) with no option that writes elsewhere, runs a program, follows links or shows the
// environment, whose file arguments are relative and stay below the folder it runs in. Text only.
bool comando_a_basso_rischio(std::string_view comando);
// The same, and its file arguments, resolved on the disk in the work folder `cartella`, stay in
// it and reach nothing that the read rules shut (keys, the home's reserved folders); what mkdir
// and touch make is a write that the work folder allows without a question.
bool comando_a_basso_rischio(std::string_view comando, std::string_view cartella, std::string_view home);
// The text after `--settings` for the chat child.
std::string regole_settings_chat();
// The list after `--allowedTools`: `ridotta` when a stop switch is on at the child's start;
// `salvate` are the folder's yes-always rules in their stored order.
std::vector<std::string> regole_permesse(bool ridotta, std::span<const std::string> salvate);
// The chat child's list: `regole_permesse` without the three read tools. Allowed by a rule,
// Claude Code reads any path unasked, keys included; without one, a read outside the work folder
// comes to `decidi_permesso`, which lets it through unless it reaches a key or a reserved folder.
// `cartella` and `home` are where the child runs: a saved rule must still pass on the disk.
std::vector<std::string> regole_permesse_chat(bool ridotta, std::span<const std::string> salvate, std::string_view cartella,
                                              std::string_view home);
// The chat's first line when the work folder holds links that lead out of it (to the home, a
// reserved folder or elsewhere), in the customer's words; nothing when there are none. Walks the
// folder within the path rules' bound.
std::optional<std::string> avviso_collegamenti_uscenti(std::string_view cartella, std::string_view home);
// Rules for `--disallowedTools` that keep Claude Code's read tools out of the home's reserved
// folders, for a child that keeps the read tools allowed and has nobody to put a question to.
std::vector<std::string> regole_vietate_lettura();
// Everything that every Claude Code the system starts gets after the fixed table of
// `--disallowedTools`: the read locks above and the files that a program runs by itself
// (.mcp.json, Git's hooks and config, .envrc, .npmrc, .yarnrc*), so that they hold in every
// permission mode, the automatic one included, where the chat's rules are not asked.
std::vector<std::string> regole_vietate_aggiunte();
// The Kit's status commands that never need a question.
std::vector<std::string> regole_stato_kit();
// An Italian refusal text in the current language; a text not in the table comes back unchanged.
std::string traduci_rifiuto(std::string_view italiano);

// The refusal texts by their short name ("freni", "chiavi", "registro", "moduli", "esterno",
// "riservata", "regole", "skill", "no del cliente", "kit", "locali", "claude", "lettura"), in the
// current language. An unknown name is a bug.
std::string rifiuto(std::string_view chiave);

// ---------------------------------------------------------------------------------------------
// Write targets, the customer's skills and the folder's local permissions.

// The verdict on a file-writing tool ("Edit", "Write", "MultiEdit", "NotebookEdit") by the host's
// path rules over the real file system.
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                   std::string_view home);
// "mia-" and then a-z, 0-9, "-", 5 to 64 bytes in all.
bool e_nome_mio(std::string_view testo) noexcept;
// Longer than two bytes ending in ".md", or longer than three ending in ".txt".
bool e_testo_istruzioni(std::string_view nome) noexcept;
// A file name of the operating system as text: invalid UTF-8 becomes U+FFFD.
std::string testo_di_os(std::string_view nome);

// `relativo` is the file's path inside the work folder, its parts joined by "/"; `attuale` is the
// file's current text when it exists, so that an edit is judged by the file it makes.
DecisionePermesso chiedi_salva_skill(std::string_view relativo, const json& ingresso,
                                     std::optional<std::string_view> attuale = std::nullopt);
// `percorso` is the resolved path of the work folder `cartella`'s `.claude/settings.local.json`,
// read from disk; an added command is judged by the low-risk test in that folder.
DecisionePermesso chiedi_permessi_locali(std::string_view percorso, std::string_view strumento, const json& ingresso,
                                         std::string_view cartella, std::string_view home);
// The same over the file's current text (empty when it is missing or unreadable).
DecisionePermesso valuta_permessi_locali(std::string_view attuale, std::string_view strumento, const json& ingresso,
                                         std::string_view cartella, std::string_view home);
// One Edit input applied to the text; nothing when it cannot be applied.
std::optional<std::string> applica_modifica(std::string_view testo, const json& modifica);
// Equal apart from the listed keys; a value that is not an object counts as an object without keys.
bool uguali_tranne(const json& a, const json& b, std::span<const std::string_view> chiavi);

// ---------------------------------------------------------------------------------------------
// Control responses to Claude Code.

json risposta_consenti(std::string_view id_richiesta, const json& ingresso,
                       const std::optional<json>& aggiornamenti = std::nullopt);
json risposta_nega(std::string_view id_richiesta, std::string_view messaggio);
// The answer to a control request that the application does not handle.
json risposta_errore(std::string_view id_richiesta);
// The `updatedPermissions` array for a yes-always answer to the offered rule text.
json aggiornamento_permessi(std::string_view regola);
// The compact JSON text and one line feed.
std::string riga_json(const json& valore);
// The "Bash(...)" rule that may be offered as yes-always, from `permission_suggestions`.
// The rule's command must pass `comando_a_basso_rischio` in the work folder `cartella`.
std::optional<std::string> regola_suggerita(const json& suggerimenti, std::string_view cartella, std::string_view home);
// "Bash(Bash(ls))" -> "ls".
std::string contenuto_regola(std::string_view regola);
// The text without one final "\n" or "\r\n".
std::string_view togli_fine_riga(std::string_view testo) noexcept;

// ---------------------------------------------------------------------------------------------
// The hook: Claude Code runs the application's hook program (velandrino-giudice) before every
// tool call, in every permission mode, and the program answers with the decision above. So the
// rules hold also where Claude Code decides by itself and sends no `can_use_tool`.

// What the hook tells Claude Code: nothing (its own permission mode decides), a question that
// must come to the application (a `can_use_tool` even in the automatic mode), or a refusal.
enum class ParereGancio { Nessuno, Chiedi, Nega };
struct VerdettoGancio {
    ParereGancio parere = ParereGancio::Nessuno;
    std::string motivo;  // what Claude Code reads: the refusal's text, or the card's title
    bool operator==(const VerdettoGancio&) const = default;
};
// A refusal of `decidi_permesso` is a refusal and a card the customer must always see is a
// question; every other verdict is left to Claude Code's mode. The Kit's status commands keep
// running under a stop switch, as the chat's start-up list lets them.
VerdettoGancio decidi_gancio(std::string_view strumento, const json& ingresso, std::string_view cartella,
                             std::string_view home, std::string_view stop);

// Why the hook could not judge a call; every one of them refuses it.
enum class GuastoGancio { Argomenti, TroppoGrande, Illeggibile, Forma, Tempo, Interno };
// The reason for Claude Code, in the current language.
std::string testo_guasto_gancio(GuastoGancio guasto);

// The hook program's whole answer to the text of its standard input.
struct RispostaGancio {
    std::string uscita;  // standard output: the decision as JSON, or nothing for no opinion
    std::string errori;  // standard error: the reason of a refusal by exit status
    int codice = 0;      // 0, or 2: a call that could not be judged is refused
};
// A request longer than this is refused unread: a tool input is a model's output, far smaller.
inline constexpr std::size_t massimo_richiesta_gancio = std::size_t{8} << 20;
// Judges one request; the stop switches are read afresh. `cartella` and `home` are the hook's own
// arguments: the request's `cwd` is Claude Code's word and decides nothing.
RispostaGancio rispondi_gancio(std::string_view richiesta, std::string_view cartella, std::string_view home);
RispostaGancio rifiuto_gancio(GuastoGancio guasto);

// The hook program's command line after the program.
struct ArgomentiGancio {
    std::string cartella;
    std::string home;
    bool inglese = false;
    bool operator==(const ArgomentiGancio&) const = default;
};
// "--cartella DIR --home DIR --lingua it|en", each once, the folders absolute; nothing otherwise.
std::optional<ArgomentiGancio> leggi_argomenti_gancio(std::span<const std::string_view> argomenti);
std::vector<std::string> argomenti_gancio(const ArgomentiGancio& argomenti);
// The hook's command as Claude Code's shell reads it (sh -c here, Git Bash's bash -c on Windows):
// `exec`, then the program and each argument as one single-quoted word.
std::string comando_gancio(std::string_view programma, const ArgomentiGancio& argomenti);
// A settings JSON text with the hook added for every tool, before any hook it already has.
std::string impostazioni_con_gancio(std::string_view impostazioni, std::string_view comando);
// The request that the application's probe sends: a web fetch, which the hook must refuse.
std::string richiesta_prova_gancio();
// The hook's standard output says "deny".
bool e_rifiuto_gancio(std::string_view uscita);

// ---------------------------------------------------------------------------------------------
// Stop switches.

// "tutto" when home/dorvanta/controllo/FERMA-TUTTO is a regular file, else "azioni" when STOP
// there is one, else "". Reads afresh, creates nothing, never fails.
std::string interruttori_stop(std::string_view home);
// "«Ferma tutto» è acceso: dalla chat non scrivo..." for the state (current language).
std::string frase_stop(std::string_view stato);

// ---------------------------------------------------------------------------------------------
// Approvals register: registro/approvazioni.md in the work folder.

// The decision and who-decided texts, fixed Italian whatever the language.
struct VoceRegistro {
    std::string_view decisione;
    std::string_view chi;
};
namespace registro {
inline constexpr VoceRegistro consentito_app{"consentito", "regola dell'app (dentro la cartella del sistema o in una cartella permessa)"};
inline constexpr std::string_view negato = "negato";
inline constexpr VoceRegistro no_cliente{"no", "il cliente"};
inline constexpr VoceRegistro negato_stop{"negato (STOP acceso)", "regola dell'app"};
inline constexpr VoceRegistro si_questa_volta{"sì, questa volta", "il cliente"};
inline constexpr VoceRegistro si_sempre{"sì, sempre per questo", "il cliente"};
inline constexpr VoceRegistro non_fatto{"non fatto (nessuna risposta: Claude ha finito o è stato fermato)", "nessuno"};
inline constexpr VoceRegistro fermato_auto{"fermato, da confermare sul Mac", "auto mode di Claude Code (azione rischiosa)"};
inline constexpr VoceRegistro negato_fisso{"negato", "regola fissa della chat (vietato sempre)"};
inline constexpr VoceRegistro consentito_sempre{"consentito", "un tuo «sì, sempre per questo»"};
inline constexpr VoceRegistro consentito_kit{"consentito", "regola automatica della chat (comandi del Kit permessi)"};
inline constexpr VoceRegistro consentito_interno{"consentito", "regola interna di Claude Code o della chat"};
// No rule of the application let it through: Claude Code decided by itself.
inline constexpr VoceRegistro consentito_auto{"consentito", "auto mode di Claude Code (ha deciso da solo)"};
inline constexpr VoceRegistro consentito_claude{"consentito", "Claude Code da solo (per lui è un comando di sola lettura)"};
inline constexpr VoceRegistro revocato{"«sì, sempre» revocato", "il cliente"};
inline constexpr VoceRegistro sempre_tolto{"«sì, sempre» tolto", "regola dell'app (non è più un comando preciso a basso rischio: si chiede ogni volta)"};
inline constexpr VoceRegistro revocati{"revocati", "il cliente"};
// Who refused a request by the application's rules.
std::string chi_negato_app(std::string_view testo_rifiuto);
// Who let through a tool call that came back without a question to the application: one of the
// folder's yes-always rules `sempre`, a rule that the chat gives Claude Code at its start (with
// `ridotta` when it started under a stop switch), or Claude Code itself, in its automatic mode
// (`modo_auto`) or by its own reading rules. `descrizione` is the call's description.
std::string_view chi_consentito(std::string_view strumento, std::string_view descrizione, std::span<const std::string> sempre,
                                bool ridotta, bool modo_auto);
}  // namespace registro

// Appends one entry; never fails towards the caller (an entry that cannot be written is left out).
void scrivi_registro_approvazioni(std::string_view cartella, std::string_view home, std::string_view strumento,
                                  std::string_view descrizione, std::string_view decisione, std::string_view chi);
// What a request is about: its command, its file (relative to the work folder when inside), its skill.
std::string descrivi_richiesta(std::string_view strumento, const json& ingresso, std::string_view cartella);
// One cleaned field of an entry, cut to `limite` characters and "...".
std::string campo_registro(std::string_view home, std::string_view testo, std::size_t limite);
// Every occurrence of either character replaced by `con`.
std::string sostituisci_caratteri(std::string_view testo, char a, char b, std::string_view con);

// ---------------------------------------------------------------------------------------------
// Error classes, the customer's sentences and the last-error file.

// "limiti", "piano", "accesso", "termini", "rete", "servizio" or "errore". `stato` is the HTTP
// status when Claude Code reported one.
std::string_view classifica_errore_claude(std::string_view testo, std::optional<long long> stato = std::nullopt);
// The customer's sentence for a class (also "tempo" and "assente"), in the current language.
std::string_view testo_errore_claude(std::string_view classe);
// `minuscolo` is already lower-cased.
bool e_rifiuto_auto_mode(std::string_view minuscolo) noexcept;
// Replaces ultimo-errore.json in the support folder; never fails towards the caller.
void salva_ultimo_errore(std::string_view home, std::string_view dove, std::string_view motivo,
                         std::string_view messaggio);
// Emits the events in order, each `testo` in this computer's words first.
void emetti_eventi_chat(const std::function<void(const json&)>& emettitore, std::vector<json> eventi);

// ---------------------------------------------------------------------------------------------
// Activity lines.

// The line shown in the chat for a tool request, in the current language.
std::string descrivi_strumento(std::string_view strumento, const json& ingresso, std::string_view cartella);
// At most n characters, else the first n and "...".
std::string accorcia_testo(std::string_view testo, std::size_t n);
// The file of a tool input as the activity line shows it.
std::string percorso_mostrato(const json& ingresso, std::string_view cartella);

// ---------------------------------------------------------------------------------------------
// Attachments.

// Copies the chosen files into cartella/allegati/<giorno>; never fails as a whole.
json importa_allegati(std::string_view cartella, std::string_view home, std::span<const std::string> scelti,
                      std::string_view giorno);
// The body of `chat_allega`: folder check, the picker (or VRK_ALLEGATI in dry-run mode), the
// import. The error's message is the text to reject the call with.
Esito<json> chat_allega(guscio::Dialoghi& dialoghi, std::string_view cartella);
// "immagine", "audio", "video", "pdf" or "documento".
std::string_view tipo_allegato(std::string_view nome);
// A file name that looks like a key or a private file.
bool nome_segreto(std::string_view nome);

}  // namespace vrk::chat::regole
