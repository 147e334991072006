// The easy replies: the Kit script keeps their settings and sends them; the application checks
// and forwards the customer's choices, confirms them, and reports the state.
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/domande_risposte.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <array>

namespace vrk::outlook {

namespace {

using fornitori::outlook;

constexpr std::size_t massimo_impostazioni = 61440;
constexpr std::size_t massimo_proposti = 262144;
constexpr std::size_t casi_proposti = 10;
constexpr std::uint64_t secondi_imposta = 60;
constexpr std::uint64_t secondi_impara = 120;
constexpr std::uint64_t secondi_brevi = 30;

struct Canale {
    std::string_view chiave;
    Testo etichetta;
};
constexpr auto canali = std::to_array<Canale>({
    {"outlook", {"mail", "email"}},
    {"whatsapp", {"WhatsApp", "WhatsApp"}},
});

json disponibili(std::string_view cartella) {
    return {{"outlook", fornitori::script_fornitore(cartella, outlook).has_value()},
            {"whatsapp", disco::e_file_vero(script_whatsapp(cartella))}};
}

json caso_proposto(const json& caso, std::string_view home) {
    json risultato = {{"n", nullptr}, {"volte", nullptr}, {"risposta", nullptr}, {"domande", nullptr}, {"attenzione", false}};
    if (!caso.is_object()) return risultato;
    if (const json* n = membro(caso, "n")) risultato["n"] = *n;
    if (const json* volte = membro(caso, "volte")) risultato["volte"] = *volte;
    if (const json* risposta = membro(caso, "risposta"); risposta && risposta->is_string())
        risultato["risposta"] = comune::pulisci_testo(risposta->get_ref<const std::string&>(), home);
    if (const json* domande = membro(caso, "domande"); domande && domande->is_array()) {
        json pulite = json::array();
        for (const auto& d : *domande)
            if (d.is_string()) pulite.push_back(comune::pulisci_testo(d.get_ref<const std::string&>(), home));
        risultato["domande"] = std::move(pulite);
    }
    const json* attenzione = membro(caso, "attenzione");
    risultato["attenzione"] = attenzione && attenzione->is_string();
    return risultato;
}

std::unexpected<Errore> rifiuto(std::string_view it, std::string_view en) {
    return errore(TipoErrore::Argomenti, std::string(tr(it, en)));
}

// The names of the active cases, in the byte order of their keys (the order of a JSON object here).
std::vector<std::string> casi_attivi(const json& impostazioni) {
    std::vector<std::string> nomi;
    const json* casi = membro(impostazioni, "casi");
    if (!casi || !casi->is_object()) return nomi;
    for (const auto& [chiave, caso] : casi->items()) {
        const json* attivo = membro(caso, "attivo");
        if (!attivo || *attivo != true) continue;
        const json* titolo = membro(caso, "titolo");
        const bool con_titolo = titolo && titolo->is_string() && !titolo->get_ref<const std::string&>().empty();
        nomi.push_back(con_titolo ? titolo->get<std::string>() : chiave);
    }
    return nomi;
}

std::vector<std::string> canali_scelti(const json& impostazioni) {
    std::vector<std::string> etichette;
    const json* scelti = membro(impostazioni, "canali");
    for (const auto& canale : canali) {
        const json* acceso = scelti ? membro(*scelti, canale.chiave) : nullptr;
        if (acceso && *acceso == true) etichette.emplace_back(canale.etichetta());
    }
    return etichette;
}

// Writes the settings where the script reads them, private to the customer, through a rename.
Esito<std::string> scrivi_da_confermare(std::string_view home, const json& impostazioni) {
    const auto cartella = cartella_risposte_facili(home);
    PROVA(privato::crea_cartella_privata(cartella));
    (void)privato::rendi_privata_cartella(cartella);
    const auto file = percorsi::unisci_percorso(cartella, {"da-confermare.json"});
    PROVA(privato::scrivi_file_privato(file, testo_json(impostazioni) + "\n",
                                       percorsi::unisci_percorso(cartella, {".da-confermare.json.tmp"})));
    return file;
}

}  // namespace

std::string script_whatsapp(std::string_view cartella) {
    return percorsi::unisci_percorso(cartella, {"moduli", "collega-whatsapp", "collega_whatsapp.py"});
}

std::optional<std::string> trova_script_risposte(std::string_view cartella) {
    if (auto script = fornitori::script_fornitore(cartella, outlook)) return script;
    if (auto whatsapp = script_whatsapp(cartella); disco::e_file_vero(whatsapp)) return whatsapp;
    return std::nullopt;
}

std::string cartella_risposte_facili(std::string_view home) { return comune::cartella_collegamento(home, "risposte-facili"); }

json leggi_proposti(std::string_view home) {
    json casi = json::array();
    const auto proposti = comune::leggi_json_piccolo(percorsi::unisci_percorso(cartella_risposte_facili(home), {"proposti.json"}),
                                                     massimo_proposti);
    const json* elenco = proposti ? membro(*proposti, "casi") : nullptr;
    if (!elenco || !elenco->is_array()) return casi;
    for (std::size_t i = 0; i < std::min(elenco->size(), casi_proposti); ++i) casi.push_back(caso_proposto((*elenco)[i], home));
    return casi;
}

json stato_risposte_facili(std::string_view cartella, std::string_view home, const comune::Variabili& variabili) {
    auto moduli = disponibili(cartella);
    const auto script = trova_script_risposte(cartella);
    if (!script) return {{"stato", "da-installare"}, {"disponibili", std::move(moduli)}};
    if (!comune::freni_presenti(home, cartella)) return {{"stato", "servono-freni"}, {"disponibili", std::move(moduli)}};
    const std::vector<std::string> argomenti = {"risposte-facili", "stato", "--json"};
    auto esito = fornitori::ambiente_python(outlook, cartella, home, *script, argomenti, std::nullopt, secondi_brevi, variabili);
    if (!esito) esito = comune::UscitaProcesso{.codice = 1, .uscita = {}, .errori = esito.error().messaggio};
    auto rapporto = comune::leggi_json_uscita(esito->uscita);
    if (rapporto && rapporto->contains("versione")) {
        (*rapporto)["stato"] = "pronto";
        (*rapporto)["disponibili"] = std::move(moduli);
        (*rapporto)["proposti_casi"] = leggi_proposti(home);
        rapporto->erase("righe");
        return *std::move(rapporto);
    }
    return {{"stato", "da-aggiornare"},
            {"disponibili", std::move(moduli)},
            {"dettaglio", comune::maschera_uscita(esito->errori, home)},
            {"codice", static_cast<std::int32_t>(esito->codice)}};
}

Esito<Riassunto> riassunto_impostazioni(const json& impostazioni) {
    if (!impostazioni.is_object() || testo_json(impostazioni).size() > massimo_impostazioni)
        return rifiuto("Impostazioni non valide: riprova.", "Invalid settings: try again.");
    const auto casi = casi_attivi(impostazioni);
    const auto scelti = canali_scelti(impostazioni);
    const json* al_giorno = membro(impostazioni, "al_giorno");
    if (!al_giorno || !(al_giorno->is_number_unsigned() || (al_giorno->is_number_integer() && al_giorno->get<std::int64_t>() >= 0)))
        return rifiuto("Numero al giorno non valido.", "Invalid number per day.");
    const json* notte = membro(impostazioni, "notte");
    if (!notte || !notte->is_array() || notte->size() != 2) return rifiuto("Ore della notte non valide.", "Invalid night hours.");
    const json* firma = membro(impostazioni, "firma");
    const std::string testo_firma = firma && firma->is_string() ? firma->get<std::string>() : std::string();

    const json* generale = membro(impostazioni, "generale");
    if (!generale || *generale != true)
        return Riassunto{false, std::string(tr("Salvo le risposte facili?", "Save easy replies?")),
                         std::string(tr("Salvo le risposte facili SPENTE: casi e testi restano pronti per quando le accendi.",
                                        "I save easy replies OFF: cases and texts stay ready for when you turn them on."))};
    const auto nessuno = std::string(tr("nessuno", "none"));
    const std::string parti[] = {scelti.empty() ? nessuno : testo::unisci(scelti, ", "), testo::unisci(casi, ", "),
                                 testo_json(*al_giorno), testo_json((*notte)[0]), testo_json((*notte)[1]), testo_firma};
    std::string testo_box(tr("Accendo le risposte facili. Canali: {}. Casi: {}. Al massimo {} al giorno, una per conversazione ogni 2 ore, mai dalle {} alle {}. Solo con i tuoi testi, con la firma «{}». Mai da sole: soldi, contratti, reclami, altre persone, questioni legali o mediche, messaggi ambigui, allegati.",
                             "I turn on easy replies. Channels: {}. Cases: {}. At most {} a day, one per conversation every 2 hours, never from {} to {}. Only with your texts, signed “{}”. Never on their own: money, contracts, complaints, other people, legal or medical matters, ambiguous messages, attachments."));
    // Each placeholder is filled in turn, after the text already filled, so a "{}" that a value
    // carries stays as it is.
    std::size_t da = 0;
    for (const auto& parte : parti) {
        const auto pos = testo_box.find("{}", da);
        testo_box.replace(pos, 2, parte);
        da = pos + parte.size();
    }
    return Riassunto{true, std::string(tr("Accendo le risposte facili?", "Turn on easy replies?")), std::move(testo_box)};
}

Esito<json> risposte_facili_stato(std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    return stato_risposte_facili(valida, home, fornitori::variabili_prova_fornitore(outlook));
}

Esito<json> risposte_facili_imposta(guscio::Applicazione& app, std::string cartella, json impostazioni) {
    return risposte_facili_con_limite(app, std::move(cartella), std::move(impostazioni), secondi_imposta);
}

Esito<json> risposte_facili_con_limite(guscio::Applicazione& app, std::string cartella, json impostazioni, std::uint64_t secondi) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    const auto script = trova_script_risposte(valida);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    PROVA_ASSEGNA(riassunto, riassunto_impostazioni(impostazioni));
    if (!comune::chiedi_conferma(app, riassunto.titolo, riassunto.testo, tr("Conferma", "Confirm"), tr("Non adesso", "Not now")))
        return json{{"ok", false}, {"annullato", true}};

    PROVA_ASSEGNA(file, scrivi_da_confermare(home, impostazioni));
    const auto variabili = fornitori::variabili_prova_fornitore(outlook);
    const std::vector<std::string> argomenti = {"risposte-facili", "imposta", "--file", file};
    const comune::AttesaRisposta risposte[] = {{"per confermare", "SI"}};
    auto esito = comune::esegui_programma_kit(comune::argomenti_python(*script, argomenti), risposte, home, valida,
                                              secondi, variabili);
    // The settings live in the script's own files; this copy only carried them across.
    (void)::unlink(file.c_str());
    // The script may have saved them before it stopped answering: the customer looks first.
    if (!esito && esito.error().tipo == TipoErrore::TempoScaduto)
        esito.error().messaggio = tr(
            "Le risposte facili ci stanno mettendo troppo: potrebbero essere già accese con queste scelte. Guarda la scheda "
            "«Risposte facili» tra poco e, se non lo sono, riprova.",
            "Easy replies are taking too long: they may already be on with these choices. Look at the “Easy replies” card "
            "in a moment and, if they aren’t, try again.");
    if (!esito) return std::unexpected(std::move(esito).error());
    return json{{"ok", esito->codice == 0},
                {"messaggio", fornitori::ultima_riga_utile(esito->testo, home)},
                {"stato", stato_risposte_facili(valida, home, variabili)}};
}

Esito<json> risposte_facili_spegni(std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    const auto script = trova_script_risposte(valida);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    const std::vector<std::string> argomenti = {"risposte-facili", "spegni"};
    PROVA_ASSEGNA(esito, fornitori::ambiente_python(outlook, valida, home, *script, argomenti, std::nullopt, secondi_brevi,
                                                    fornitori::variabili_prova_fornitore(outlook)));
    return json{{"ok", esito.codice == 0}, {"messaggio", esito.codice == 0 ? std::string() : comune::maschera_uscita(esito.errori, home)}};
}

Esito<json> risposte_facili_impara(std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    // Learning reads the customer's mail: the WhatsApp script does not stand in.
    const auto script = fornitori::script_fornitore(valida, outlook);
    if (!script) return json{{"ok", false}, {"motivo", "senza-outlook"}};
    const std::vector<std::string> argomenti = {"risposte-facili", "impara", "--json"};
    PROVA_ASSEGNA(esito, fornitori::ambiente_python(outlook, valida, home, *script, argomenti, std::nullopt, secondi_impara,
                                                    fornitori::variabili_prova_fornitore(outlook)));
    const auto rapporto = comune::leggi_json_uscita(esito.uscita);
    const json* lette = rapporto ? membro(*rapporto, "lette") : nullptr;
    return json{{"ok", esito.codice == 0},
                {"lette", lette ? *lette : json(nullptr)},
                {"casi", leggi_proposti(home)},
                {"messaggio", esito.codice == 0 ? std::string() : comune::maschera_uscita(esito.errori, home)}};
}

Esito<json> risposte_facili_documenti() {
    const auto cartella = percorsi::unisci_percorso(percorsi::cartella_home(), {"dorvanta", "risposte-facili", "documenti"});
    PROVA(privato::crea_cartella_privata(cartella));
    (void)privato::rendi_privata_cartella(cartella);
    if (e_a_secco())
        comune::scrivi_log_installer("apro la cartella dei documenti: " + cartella);
    else
        (void)apri::apri_con_sistema(cartella);
    return json{{"ok", true}};
}

}  // namespace vrk::outlook
