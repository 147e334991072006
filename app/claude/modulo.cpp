#include "app/claude/claude.hpp"

#include "app/claude/interno.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/programmi.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"

#include <array>

namespace vrk::claude {

namespace {

// The Kit's optional modules, each with whether it needs Python and the paragraph the customer
// consents to.
struct Modulo {
    std::string_view nome;
    bool python;
    Testo testo;
};

constexpr auto moduli = std::to_array<Modulo>({
    {"impara", false, {"Collego le tue regole alla mappa: aggiungo una riga in fondo, con una copia di prima, così Claude rilegge le tue regole prima dei lavori che fai spesso. Niente altro cambia.", "I link your rules to the map: I add one line at the end, with a copy of the old one, so Claude rereads your rules before the jobs you do often. Nothing else changes."}},
    {"monitor", false, {"Installo l'ascolto dei messaggi: quelli che mandi dal telefono arrivano subito a Claude quando lavora con te.", "I install message listening: what you send from your phone reaches Claude right away while it works with you."}},
    {"telegram", true, {"Attivo il ponte di Telegram sul tuo Mac: copio i suoi file nella cartella dorvanta e lo avvio come servizio del Mac, così il tuo sistema ti scrive sul telefono anche ad app chiusa. La chiave del bot non si tocca. Puoi toglierlo quando vuoi.", "I turn on the Telegram bridge on your Mac: I copy its files into the central folder and start it as a Mac service, so your system can write to your phone even when the app is closed. The bot key isn’t touched. You can remove it whenever you like."}},
    {"autonomia", true, {"Installo i freni: tutto resta in sola lettura e i tetti a zero finché non decidi tu. Aggiungo una riga in fondo alla tua mappa, con una copia di prima.", "I install guardrails: everything stays read-only and the caps stay at zero until you decide. I add one line at the end of your map, with a copy of the old one."}},
    {"decisioni", true, {"Installo i pulsanti ok e no: aggiungo i pulsanti al ponte di Telegram, con una copia di prima, e lo riavvio.", "I install the ok and no buttons: I add the buttons to the Telegram bridge, with a copy of the old one, and restart it."}},
    {"collega-outlook", false, {"Installo il collegamento con Outlook nella cartella del tuo sistema: i file del modulo, il comando /posta e una riga in fondo alla tua mappa, con una copia di prima. La posta non si tocca: accedi dopo, nella casa, con il tuo account Microsoft.", "I install the Outlook connection in your system’s folder: the module files, the /posta command and one line at the end of your map, with a copy of the old one. Your email isn’t touched: you sign in afterwards, in Home, with your Microsoft account."}},
    {"collega-vercel", false, {"Installo il collegamento con Vercel nella cartella del tuo sistema: i file del modulo, il comando /siti e una riga in fondo alla tua mappa, con una copia di prima. Vercel non si tocca: il token lo incolli dopo, nella casa.", "I install the Vercel connection in your system’s folder: the module files, the /siti command and one line at the end of your map, with a copy of the old one. Vercel isn’t touched: you paste the token afterwards, in Home."}},
    {"collega-supabase", false, {"Installo il collegamento con Supabase nella cartella del tuo sistema: i file del modulo, il comando /database e una riga in fondo alla tua mappa, con una copia di prima. Il database non si tocca: indirizzo e chiave li incolli dopo, nella casa.", "I install the Supabase connection in your system’s folder: the module files, the /database command and one line at the end of your map, with a copy of the old one. The database isn’t touched: you paste the address and key afterwards, in Home."}},
    {"collega-whatsapp", false, {"Installo il collegamento con WhatsApp nella cartella del tuo sistema: i file del modulo, i comandi /whatsapp, /configura-whatsapp e /invia-whatsapp e una riga in fondo alla tua mappa, con una copia di prima. Non scarico ancora niente e WhatsApp non si tocca: prima leggi e accetti l'avvertenza, nella casa.", "I install the WhatsApp connection in your system’s folder: the module files, the /whatsapp, /configura-whatsapp and /invia-whatsapp commands and one line at the end of your map, with a copy of the old one. I don’t download anything yet and WhatsApp isn’t touched: first you read and accept the warning, in Home."}},
    {"contenuti-social", false, {"Installo i contenuti per i social nella cartella del tuo sistema: il piano della settimana con le tue foto, il comando /social e una riga in fondo alla tua mappa, con una copia di prima. Non pubblica niente e non spende crediti da solo.", "I install social media content in your system’s folder: the weekly plan with your photos, the /social command and one line at the end of your map, with a copy of the old one. It doesn’t publish anything and doesn’t spend credits on its own."}},
    {"collega-higgsfield", false, {"Installo il collegamento con Higgsfield nella cartella del tuo sistema: i file del modulo, i comandi /higgsfield e /prova-higgsfield e una riga in fondo alla tua mappa, con una copia di prima. Higgsfield non si tocca e non si spende niente: il login e il tetto dei crediti li fai dopo, nella casa.", "I install the Higgsfield connection in your system’s folder: the module files, the /higgsfield and /prova-higgsfield commands and one line at the end of your map, with a copy of the old one. Higgsfield isn’t touched and nothing is spent: you do the sign-in and the credit cap afterwards, in Home."}},
    {"collega-fatture-in-cloud", false, {"Installo il collegamento con Fatture in Cloud nella cartella del tuo sistema: i file del modulo, i comandi /fatture e /fattura e una riga in fondo alla tua mappa, con una copia di prima. Fatture in Cloud non si tocca: il token lo incolli dopo, nella casa.", "I install the Fatture in Cloud connection in your system’s folder: the module files, the /fatture and /fattura commands and one line at the end of your map, with a copy of the old one. Fatture in Cloud isn’t touched: you paste the token afterwards, in Home."}},
});

const Modulo* cerca_modulo(std::string_view nome) {
    for (const auto& modulo : moduli)
        if (modulo.nome == nome) return &modulo;
    return nullptr;
}

}  // namespace

Esito<json> installa_modulo(guscio::Applicazione& app, std::string cartella, std::string modulo) {
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    const Modulo* voce = cerca_modulo(modulo);
    if (!voce)
        return json{{"ok", false}, {"motivo", "in-arrivo"},
                    {"messaggio", tr("Questa installazione arriva nell'app con un prossimo aggiornamento.",
                                     "This installation comes to the app with a future update.")}};
    if (voce->python && !comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    // Asking for consent to an installation that cannot run would only disappoint.
    if (auto impossibile = connessioni::installazione_impossibile()) return std::move(*impossibile);
    // The consent is to the paragraph as the box shows it, in its PC wording.
    const auto testo = parole::del_computer(voce->testo());
    if (!comune::chiedi_conferma(app, tr("Installo sul tuo Mac?", "Install on your Mac?"), testo,
                                 tr("Installa", "Install"), tr("Non adesso", "Not now")))
        return json{{"ok", false}, {"annullato", true}};
    return connessioni::crea_consenso(accettata, modulo, testo, {});
}

}  // namespace vrk::claude
