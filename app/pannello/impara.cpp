// The lessons: the Kit's module that learns rules from the customer's corrections, run with a
// fixed set of actions; those that change what Claude does or spend the customer's subscription run
// only after a native confirmation, and most also after a consent record written by the panel script.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::pannello::interno {

namespace {

constexpr std::size_t massimo_regola = 240;
constexpr std::size_t massimo_errore = 200;

constexpr auto variabili_impara = std::to_array<std::string_view>(
    {"DORVANTA_ADESSO", "FINTO_CONF", "FINTO_LOG", "ROUTINE_LAUNCHCTL", "ROUTINE_LAUNCHAGENTS"});

bool cifre(std::string_view testo, std::size_t minimo, std::size_t massimo) {
    if (testo.size() < minimo || testo.size() > massimo) return false;
    return std::ranges::all_of(testo, [](char c) { return testo::e_cifra(c); });
}

bool tutti(std::span<const std::string> argomenti, bool (*valido)(std::string_view)) {
    return std::ranges::all_of(argomenti, [valido](const std::string& a) { return valido(a); });
}

struct AzioneImpara {
    std::string_view nome;
    bool (*argomenti_validi)(std::span<const std::string>);
};
bool nessuno(std::span<const std::string> a) { return a.empty(); }
bool preferenza_telegram(std::span<const std::string> a) {
    return a.size() == 2 && a[0] == "--telegram" && (a[1] == "auto" || a[1] == "no");
}
constexpr auto azioni_impara = std::to_array<AzioneImpara>({
    {"stato", nessuno},
    {"brief", nessuno},
    {"regole", nessuno},
    {"applica", nessuno},
    {"mattino", nessuno},
    {"proposte", nessuno},
    {"scarta", [](std::span<const std::string> a) { return !a.empty() && a.size() <= 10 && tutti(a, id_proposta_valido); }},
    {"spegni", [](std::span<const std::string> a) { return a.size() == 1 && (a[0] == "mattino" || a[0] == "sera"); }},
    // The page sets the Telegram preference with `imposta`; `importa` with the same arguments is the
    // older word for it, still accepted for callers that stored it.
    {"imposta", preferenza_telegram},
    {"importa", preferenza_telegram},
});

}  // namespace

bool id_proposta_valido(std::string_view id) {
    const auto trattino = id.find('-');
    return trattino == 8 && cifre(id.substr(0, 8), 8, 8) && cifre(id.substr(9), 1, 3);
}

bool id_regola_valido(std::string_view id) { return id.starts_with('R') && cifre(id.substr(1), 1, 5); }

bool e_ora_valida(std::string_view ora) {
    if (ora.size() != 5 || ora[2] != ':' || !cifre(ora.substr(0, 2), 2, 2) || !cifre(ora.substr(3), 2, 2)) return false;
    const int ore = (ora[0] - '0') * 10 + (ora[1] - '0');
    const int minuti = (ora[3] - '0') * 10 + (ora[4] - '0');
    return ore <= 23 && minuti <= 59;
}

bool azione_impara_permessa(std::string_view azione, std::span<const std::string> argomenti) {
    for (const auto& voce : azioni_impara)
        if (voce.nome == azione) return voce.argomenti_validi(argomenti);
    return false;
}

std::optional<std::string> trova_impara(std::string_view cartella) {
    if (auto prova = comune::variabile_di_prova_piena("VRK_IMPARA")) {
        if (e_file(*prova)) return prova;
        return std::nullopt;
    }
    auto modulo = percorsi::unisci_percorso(cartella, {"moduli", "impara", "impara.mjs"});
    if (e_file(modulo)) return modulo;
    return std::nullopt;
}

Esito<json> esegui_impara(std::string_view cartella, const std::string& modulo, std::span<const std::string> argomenti,
                          std::uint64_t secondi) {
    const auto home = percorsi::cartella_home();
    const auto node = comune::scegli_node(home);
    if (!node) return std::unexpected(node_mancante());
    const auto claude = comune::trova_claude(home);
    auto comando = comando_modulo(node->percorso, modulo, argomenti, cartella, home, claude);
    if (claude) comando.imposta.emplace_back("CLAUDE_BIN", *claude);
    variabili_solo_a_secco(comando, variabili_impara);
    // A test's module must never install real routines in the service manager.
    if (e_a_secco() && !variabile("ROUTINE_LAUNCHCTL")) comando.imposta.emplace_back("ROUTINE_LAUNCHCTL", "/usr/bin/false");

    PROVA_ASSEGNA(uscita, comune::esegui_processo(comando, std::nullopt, secondi));
    json risposta = comune::leggi_json_uscita(uscita.uscita)
                        .value_or(json{{"ok", false},
                                       {"messaggio", tr("Il modulo non ha risposto: riprova tra poco.",
                                                        "The module didn’t answer: try again in a moment.")},
                                       {"errore", prima_riga(uscita.errori, massimo_errore)}});
    risposta["uscita"] = static_cast<std::int32_t>(uscita.codice);
    return risposta;
}

std::optional<std::string> testo_regola(const json& risposta, std::string_view lista, std::string_view id) {
    const json* elementi = membro(risposta, lista);
    if (!elementi || !elementi->is_array()) return std::nullopt;
    for (const json& elemento : *elementi) {
        const json* suo = membro(elemento, "id");
        if (!suo || !suo->is_string() || suo->get_ref<const std::string&>() != id) continue;
        const json* regola = membro(elemento, "regola");
        if (!regola || !regola->is_string()) return std::nullopt;
        return std::string(testo::primi_caratteri(regola->get_ref<const std::string&>(), massimo_regola));
    }
    return std::nullopt;
}

std::string testo_approva(std::span<const std::string> testi) {
    const bool una = testi.size() == 1;
    std::vector<std::string> righe;
    for (const auto& testo : testi) righe.push_back("«" + testo + "»");
    const auto elenco = testo::unisci(righe, "\n");
    if (inglese())
        return std::string(una ? "Turn on this rule?" : "Turn on these rules?") + "\n\n" + elenco +
               "\n\nFrom now on Claude always follows " + (una ? "it" : "them") + ". You can withdraw it whenever you like.";
    return std::string(una ? "Attivo questa regola?" : "Attivo queste regole?") + "\n\n" + elenco + "\n\nDa adesso Claude " +
           (una ? "la" : "le") + " segue sempre. Puoi ritirarla quando vuoi.";
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

namespace {

constexpr std::uint64_t secondi_importa = 30;
constexpr std::uint64_t secondi_azione = 120;
constexpr std::uint64_t secondi_conferma = 60;
constexpr std::uint64_t secondi_sera = 420;

constexpr Testo azione_non_permessa{"Azione non permessa.", "Action not allowed."};

json modulo_assente() { return {{"modulo", "assente"}}; }
json annullato() { return {{"ok", false}, {"annullato", true}}; }

std::vector<std::string> con_argomenti(std::string_view azione, std::span<const std::string> argomenti) {
    std::vector<std::string> lista = {std::string(azione)};
    lista.insert(lista.end(), argomenti.begin(), argomenti.end());
    return lista;
}

// The confirmation, then the consent record, then the module's action with the consent file.
struct Passo {
    std::string titolo;
    std::string testo;
    std::string conferma;
    std::string azione_consenso;
    std::string routine;
    std::optional<std::string> ora;
};

Esito<json> conferma_e_esegui(guscio::Applicazione& app, std::string_view cartella, const std::string& modulo,
                              const Passo& passo, std::vector<std::string> azione) {
    const auto testo = parole::del_computer(passo.testo);
    if (!comune::chiedi_conferma(app, passo.titolo, testo, passo.conferma, tr("Non adesso", "Not now"))) return annullato();
    json record = {{"azione", passo.azione_consenso}, {"cartella", cartella}, {"testo", testo},
                   {"livello", "L1"}, {"routine", passo.routine}};
    if (passo.ora) record["ora"] = *passo.ora;
    PROVA_ASSEGNA(file, crea_consenso(record, cartella));
    azione.insert(azione.end(), {"--consenso", file});
    return esegui_impara(cartella, modulo, azione, secondi_conferma);
}

Esito<json> ritira(guscio::Applicazione& app, std::string_view cartella, const std::string& modulo,
                   std::span<const std::string> argomenti) {
    if (argomenti.size() != 1 || !id_regola_valido(argomenti[0]))
        return errore(TipoErrore::Argomenti, std::string(tr("Quale regola?", "Which rule?")));
    const std::string regole[] = {"regole"};
    PROVA_ASSEGNA(elenco, esegui_impara(cartella, modulo, regole, secondi_conferma));
    const auto testo = testo_regola(elenco, "attive", argomenti[0]);
    if (!testo)
        return json{{"ok", false}, {"messaggio", tr("Questa regola non è più attiva.", "This rule is no longer active.")}};
    const std::string conferma =
        inglese() ? "Withdraw this rule?\n\n“" + *testo + "”\n\nFrom now on Claude no longer follows it. It stays in the history of your rules."
                  : "Ritiro questa regola?\n\n«" + *testo + "»\n\nDa adesso Claude non la segue più. Resta nella storia delle tue regole.";
    const Passo passo{std::string(tr("Ritiro la regola?", "Withdraw the rule?")), conferma,
                      std::string(tr("Ritira", "Withdraw")), "impara-ritira", argomenti[0], std::nullopt};
    return conferma_e_esegui(app, cartella, modulo, passo, {"ritira", argomenti[0]});
}

Esito<json> approva(guscio::Applicazione& app, std::string_view cartella, const std::string& modulo,
                    std::span<const std::string> argomenti) {
    if (argomenti.empty() || argomenti.size() > 5 || !std::ranges::all_of(argomenti, [](const std::string& id) {
            return id_proposta_valido(id);
        }))
        return errore(TipoErrore::Argomenti, std::string(tr("Quali regole?", "Which rules?")));
    const std::string proposte[] = {"proposte"};
    PROVA_ASSEGNA(elenco, esegui_impara(cartella, modulo, proposte, secondi_conferma));
    std::vector<std::string> testi;
    for (const auto& id : argomenti) {
        auto testo = testo_regola(elenco, "proposte", id);
        if (!testo)
            return json{{"ok", false},
                        {"messaggio", tr("Questa regola non è più in attesa: aggiorno la pagina.",
                                         "This rule is no longer waiting: I’m refreshing the page.")}};
        testi.push_back(std::move(*testo));
    }
    const Passo passo{std::string(tr("Attivo la regola?", "Turn on the rule?")), testo_approva(testi),
                      std::string(tr("Attiva", "Turn on")), "impara-approva",
                      testo::unisci({argomenti.begin(), argomenti.end()}, ","), std::nullopt};
    return conferma_e_esegui(app, cartella, modulo, passo, con_argomenti("approva", argomenti));
}

Esito<json> accendi(guscio::Applicazione& app, std::string_view cartella, const std::string& modulo,
                    std::span<const std::string> argomenti, const std::optional<std::string>& ora) {
    const bool mattino = argomenti.size() == 1 && argomenti[0] == "mattino";
    const bool sera = argomenti.size() == 1 && argomenti[0] == "sera";
    if ((!mattino && !sera) || !ora || !e_ora_valida(*ora))
        return errore(TipoErrore::Argomenti,
                      std::string(tr("Cosa accendo, e a che ora?", "What should I turn on, and at what time?")));
    const std::string testo =
        mattino
            ? (inglese() ? "Every morning at " + *ora + " I prepare the brief for the day: deadlines, things waiting for you, rules to look at. It doesn’t use Claude and doesn’t use up your subscription. You can turn it off whenever you like."
                         : "Ogni mattina alle " + *ora + " preparo il brief della giornata: scadenze, cose che aspettano te, regole da guardare. Non usa Claude e non consuma il tuo abbonamento. Lo spegni quando vuoi.")
            : (inglese() ? "Every evening at " + *ora + " Claude reads the corrections you wrote to it during the day and proposes at most 5 rules: they become active only if you approve them. It uses a little of your Claude subscription, about as much as one long message, and only on evenings when you wrote to it. You can turn it off whenever you like."
                         : "Ogni sera alle " + *ora + " Claude legge le correzioni che gli hai scritto in giornata e ti propone al massimo 5 regole: diventano attive solo se le approvi. Usa un po' del tuo abbonamento Claude, circa come un messaggio lungo, e solo nelle sere in cui gli hai scritto. Lo spegni quando vuoi.");
    const Passo passo{std::string(mattino ? tr("Accendo il brief del mattino?", "Turn on the morning brief?")
                                          : tr("Accendo le regole dalla sera?", "Turn on evening rules?")),
                      testo, std::string(tr("Accendi", "Turn on")), "installa-routine", "impara-" + argomenti[0], ora};
    return conferma_e_esegui(app, cartella, modulo, passo, {"accendi", argomenti[0]});
}

Esito<json> sera_adesso(guscio::Applicazione& app, std::string_view cartella, const std::string& modulo,
                        std::span<const std::string> argomenti) {
    if (!argomenti.empty()) return errore(TipoErrore::Argomenti, std::string(azione_non_permessa()));
    if (!comune::chiedi_conferma(app, tr("Guardo adesso?", "Look now?"),
                                 tr("Guardo adesso le correzioni di oggi e ti propongo le regole nuove? Uso un po' del tuo abbonamento Claude, circa come un messaggio lungo.",
                                    "Shall I look at today’s corrections now and propose new rules? I’ll use a little of your Claude subscription, about as much as one long message."),
                                 tr("Guarda adesso", "Look now"), tr("Non adesso", "Not now")))
        return annullato();
    const std::string sera[] = {"sera"};
    return esegui_impara(cartella, modulo, sera, secondi_sera);
}

}  // namespace

Esito<json> impara(std::string cartella, std::string azione, std::vector<std::string> argomenti) {
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    if (!azione_impara_permessa(azione, argomenti)) return errore(TipoErrore::Argomenti, std::string(azione_non_permessa()));
    const auto modulo = trova_impara(accettata);
    if (!modulo) return modulo_assente();
    if (azione == "proposte") {
        // The proposals arriving from Telegram are taken in first; a failure there shows nothing.
        const std::string importa[] = {"importa"};
        (void)esegui_impara(accettata, *modulo, importa, secondi_importa);
    }
    return esegui_impara(accettata, *modulo, con_argomenti(azione, argomenti), secondi_azione);
}

Esito<json> impara_conferma(guscio::Applicazione& app, std::string cartella, std::string azione,
                            std::vector<std::string> argomenti, std::optional<std::string> ora) {
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    const auto modulo = trova_impara(accettata);
    if (!modulo) return modulo_assente();
    if (azione == "ritira") return ritira(app, accettata, *modulo, argomenti);
    if (azione == "approva") return approva(app, accettata, *modulo, argomenti);
    if (azione == "accendi") return accendi(app, accettata, *modulo, argomenti, ora);
    if (azione == "sera-adesso") return sera_adesso(app, accettata, *modulo, argomenti);
    return errore(TipoErrore::Argomenti, std::string(azione_non_permessa()));
}

}  // namespace vrk::pannello
