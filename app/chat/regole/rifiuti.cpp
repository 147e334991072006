// The refusal texts of the chat's rules in Italian and English, by their short names: every rule
// produces a refusal in Italian and exchanges it for its twin when the language is English.
#include "app/chat/regole/regole.hpp"

#include "piattaforma/lingua.hpp"

#include <array>
#include <cstdlib>
#include <iostream>

namespace vrk::chat::regole {

namespace {

struct VoceRifiuto {
    std::string_view chiave;
    std::string_view it;
    std::string_view en;
};

// Every refusal exists in Italian and English; it is produced in Italian and exchanged for its twin.
inline constexpr auto rifiuti = std::to_array<VoceRifiuto>({
    {"freni", "I freni e gli STOP si cambiano solo dall'app, con la conferma del Mac.", "Guardrails and the STOP switches are changed only from the app, with the Mac’s confirmation."},
    {"chiavi", "Chiavi e collegamenti si gestiscono solo dal pannello Collegamenti dell'app.", "Keys and connections are managed only from the app’s Connections panel."},
    {"registro", "Il registro delle approvazioni lo scrive solo l'app: dalla chat non si cambia.", "Only the app writes the approvals log: it can’t be changed from the chat."},
    {"moduli", "Moduli e servizi del Mac si installano solo dall'app (Casa), con la conferma del Mac.", "Modules and Mac services are installed only from the app (Home), with the Mac’s confirmation."},
    {"esterno", "Dalla chat non si manda niente verso l'esterno: prepara una bozza, la invia il cliente.", "Nothing is sent outside from the chat: prepare a draft, the customer sends it."},
    {"riservata", "Questa cartella è riservata (impostazioni del Mac, chiavi o freni): dalla chat non si scrive.", "This folder is reserved (Mac settings, keys or guardrails): the chat doesn’t write there."},
    {"regole", "Le regole si attivano e si cambiano solo con un tocco del cliente, nell'app (Casa, Regole proposte) o su Telegram.", "Rules are turned on and changed only with a tap from the customer, in the app (Home, Proposed rules) or on Telegram."},
    {"skill", "Una skill tua non può darsi permessi o comandi automatici (allowed-tools, hooks, permissionMode): toglili e riprova.", "Your own skill can’t give itself permissions or automatic commands (allowed-tools, hooks, permissionMode): remove them and try again."},
    {"no del cliente", "Il cliente ha detto no dalla scheda dell'app. Non farlo e non provarci per un'altra strada: chiedigli come preferisce procedere.", "The customer said no on the app’s card. Don’t do it and don’t try another way: ask them how they’d like to proceed."},
    {"kit", "Questo file fa parte del Kit o delle impostazioni di Claude: dalla chat non si cambia. Se serve, si fa dall'app (Casa) o con un aggiornamento del Kit.", "This file is part of the Kit or of Claude’s settings: it can’t be changed from the chat. If needed, it’s done from the app (Home) or with a Kit update."},
    {"locali", "In .claude/settings.local.json dalla chat si possono solo aggiungere permessi precisi e blocchi: hook, variabili, chiavi, modalità e blocchi esistenti non si toccano.", "From the chat, .claude/settings.local.json only accepts new precise permissions and locks: hooks, variables, keys, modes and existing locks stay as they are."},
    {"claude", "Questo file di .claude è del Kit (impostazioni, hook, skill e comandi del Kit): dalla chat non si cambia. Le skill tue vanno in .claude/skills/mia-<nome>/SKILL.md, i tuoi permessi e i blocchi in .claude/settings.local.json.", "This .claude file belongs to the Kit (settings, hooks, Kit skills and commands): it can’t be changed from the chat. Your own skills go in .claude/skills/mia-<name>/SKILL.md, your permissions and locks in .claude/settings.local.json."},
    // Reads outside the work folder of keys, the stop switches and Claude Code's own files. The
    // parenthesis is the one that the chat's PC wording knows.
    {"lettura", "Questo file o cartella è riservato (impostazioni del Mac, chiavi o freni): dalla chat non si legge.", "This file or folder is reserved (Mac settings, keys or guardrails): the chat doesn’t read it."},
    // The shell rules' own: what a command runs cannot be known, hides a command, hides its
    // characters, is past the caps, cannot be read, or follows links out of the folder.
    {"ignoto", "Non si sa quale programma farebbe partire questo comando finché non gira (un nome fatto di variabili o di $(…), un eval, un testo decodificato o scaricato passato a una shell): dalla chat non si fa. Scrivi il comando per esteso.", "Which program this command would start isn’t known until it runs (a name built from variables or $(…), an eval, decoded or downloaded text handed to a shell): it isn’t done from the chat. Write the command out in full."},
    {"esegue", "Questo comando fa eseguire a un programma un altro comando nascosto in un'opzione o in una variabile (come core.pager, GIT_SSH_COMMAND o LD_PRELOAD): dalla chat non si fa.", "This command makes a program run another command hidden in an option or a variable (such as core.pager, GIT_SSH_COMMAND or LD_PRELOAD): it isn’t done from the chat."},
    {"invisibili", "Nel comando ci sono caratteri invisibili o che cambiano il verso del testo: non si vede che cosa fa davvero, quindi dalla chat non si fa.", "The command holds invisible or direction-changing characters: what it really does can’t be seen, so it isn’t done from the chat."},
    {"troppo", "Questo comando è troppo lungo o complicato per controllarlo (troppe parole da espandere, file da guardare o livelli annidati): dividilo in comandi più semplici.", "This command is too long or complex to check (too many words to expand, files to look at or nested levels): split it into simpler commands."},
    {"illeggibile", "Non riesco a leggere questo comando come lo leggerebbe la shell (virgolette o parentesi non chiuse, o una forma che non conosco): scrivilo in modo più semplice.", "I can’t read this command the way the shell would (unclosed quotes or brackets, or a form I don’t know): write it more simply."},
    {"collegamenti ignoti", "La cartella è troppo grande per controllare dove portano i suoi collegamenti: dalla chat non si legge seguendoli. Togli l'opzione che li segue (come -R, -L, -h o --follow).", "The folder is too big to check where its links lead: the chat doesn’t read by following them. Drop the option that follows them (such as -R, -L, -h or --follow)."},
});

}  // namespace

std::string rifiuto(std::string_view chiave) {
    for (const auto& voce : rifiuti)
        if (voce.chiave == chiave) return std::string(tr(voce.it, voce.en));
    std::cerr << "refusal text without a row: " << chiave << '\n';
    std::abort();
}

std::string traduci_rifiuto(std::string_view italiano) {
    if (!inglese()) return std::string(italiano);
    for (const auto& voce : rifiuti)
        if (voce.it == italiano) return std::string(voce.en);
    return std::string(italiano);
}

}  // namespace vrk::chat::regole
