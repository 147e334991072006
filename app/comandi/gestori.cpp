#include "app/comandi/gestori.hpp"

#include "app/aggiornamento/aggiornamento.hpp"
#include "app/applicazione/applicazione.hpp"
#include "app/chat/chat.hpp"
#include "app/claude/claude.hpp"
#include "app/collegamenti/collegamenti.hpp"
#include "app/connessioni/connessioni.hpp"
#include "app/diagnosi/diagnosi.hpp"
#include "app/fatture/fatture.hpp"
#include "app/higgsfield/higgsfield.hpp"
#include "app/outlook/outlook.hpp"
#include "app/pannello/pannello.hpp"
#include "app/rapporto/rapporto.hpp"
#include "app/ricomincia/ricomincia.hpp"
#include "app/social/social.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"
#include "app/whatsapp/whatsapp.hpp"
#include "piattaforma/lingua.hpp"

#include <cstddef>
#include <iterator>

namespace vrk::comandi {

namespace {

// One row per command, in the order of comandi.json. A module that is built replaces its rows'
// `non_disponibile` with `lega<&modulo::corpo>`.
constexpr Gestore tabella_gestori[] = {
    // Application shell
    {"ambiente", lega<&applicazione::ambiente>},
    {"scegli_cartella", lega<&applicazione::scegli_cartella>},
    {"apri_cartella", lega<&applicazione::apri_cartella>},
    {"cartella_controlla", lega<&applicazione::cartella_controlla>},
    {"apri_link", lega<&applicazione::apri_link>},
    {"app_leggi", lega<&applicazione::app_leggi>},
    {"app_salva", lega<&applicazione::app_salva>},
    {"lingua_salva", lega<&applicazione::lingua_salva>},
    {"impostazioni_app", lega<&applicazione::impostazioni_app>},
    // Chat with Claude Code
    {"chat_invia", lega<&chat::chat_invia>},
    {"chat_rispondi", lega<&chat::chat_rispondi>},
    {"chat_ferma", lega<&chat::chat_ferma>},
    {"chat_nuova", lega<&chat::chat_nuova>},
    {"chat_stato", lega<&chat::chat_stato>},
    {"chat_dimentica", lega<&chat::chat_dimentica>},
    {"chat_revoca", lega<&chat::chat_revoca>},
    {"chat_apri_registro", lega<&chat::chat_apri_registro>},
    {"chat_conferma_mac", lega<&chat::chat_conferma_mac>},
    {"chat_allega", lega<&chat::chat_allega>},
    {"stop_acceso", lega<&chat::stop_acceso>},
    // Claude Code and Kit setup
    {"prepara_cartella", lega<&claude::prepara_cartella>},
    {"esegui_kit", lega<&claude::esegui_kit>},
    {"installa_modulo", lega<&claude::installa_modulo>},
    {"motore_kit", lega<&claude::motore_kit>},
    {"questo_mac", lega<&claude::questo_mac>},
    {"collegamento_scrivania", lega<&claude::collegamento_scrivania>},
    {"accesso_avvia", lega<&claude::accesso_avvia>},
    {"accesso_codice", lega<&claude::accesso_codice>},
    {"accesso_riapri", lega<&claude::accesso_riapri>},
    {"accesso_annulla", lega<&claude::accesso_annulla>},
    {"accesso_terminale", lega<&claude::accesso_terminale>},
    {"claude_termini_apri", lega<&claude::claude_termini_apri>},
    {"claude_prova", lega<&claude::claude_prova>},
    {"claude_terminale_collega", lega<&claude::claude_terminale_collega>},
    {"node_terminale", lega<&claude::node_terminale>},
    {"node_terminale_collega", lega<&claude::node_terminale_collega>},
    {"node_terminale_togli", lega<&claude::node_terminale_togli>},
    {"strumenti_apple", lega<&claude::strumenti_apple>},
    {"installa_strumenti_apple", lega<&claude::installa_strumenti_apple>},
    // Background services and control panel
    {"benvenuto", lega<&pannello::benvenuto>},
    {"costruzione", lega<&pannello::costruzione>},
    {"costruzione_avvia", lega<&pannello::costruzione_avvia>},
    {"stop_accendi", lega<&pannello::stop_accendi>},
    {"stop_spegni", lega<&pannello::stop_spegni>},
    {"stop_stato", lega<&pannello::stop_stato>},
    {"autonomia_alza", lega<&pannello::autonomia_alza>},
    {"impara", lega<&pannello::impara>},
    {"impara_conferma", lega<&pannello::impara_conferma>},
    {"domande_leggi", lega<&pannello::domande_leggi>},
    {"domande_salva", lega<&pannello::domande_salva>},
    {"velandrino_stato", lega<&pannello::velandrino_stato>},
    {"velandrino_accendi", lega<&pannello::velandrino_accendi>},
    {"velandrino_riavvia", lega<&pannello::velandrino_riavvia>},
    {"velandrino_spegni", lega<&pannello::velandrino_spegni>},
    {"velandrino_registro", lega<&pannello::velandrino_registro>},
    // Remote listener and connection checks
    {"connessioni_stato", lega<&connessioni::connessioni_stato>},
    {"connessione_avvia", lega<&connessioni::connessione_avvia>},
    {"connessione_controlla", lega<&connessioni::connessione_controlla>},
    {"telegram_attiva", lega<&connessioni::telegram_attiva>},
    {"accesso_stato", lega<&connessioni::accesso_stato>},
    {"accesso_cambia", lega<&connessioni::accesso_cambia>},
    // Google and Outlook links
    {"collegamento", lega<&collegamenti::collegamento>},
    {"collegamento_file", lega<&collegamenti::collegamento_file>},
    {"collegamento_autorizza", lega<&collegamenti::collegamento_autorizza>},
    {"collegamento_annulla", lega<&collegamenti::collegamento_annulla>},
    {"collegamento_conferma", lega<&collegamenti::collegamento_conferma>},
    {"collegamento_segreto", lega<&collegamenti::collegamento_segreto>},
    {"collega", lega<&connessioni::collega>},
    {"outlook_stato", lega<&outlook::outlook_stato>},
    {"outlook_accedi", lega<&outlook::outlook_accedi>},
    {"outlook_annulla", lega<&outlook::outlook_annulla>},
    {"outlook_verifica", lega<&outlook::outlook_verifica>},
    {"outlook_scollega", lega<&outlook::outlook_scollega>},
    {"outlook_azioni", lega<&outlook::outlook_azioni>},
    {"outlook_proposta", lega<&outlook::outlook_proposta>},
    {"risposte_facili_stato", lega<&outlook::risposte_facili_stato>},
    {"risposte_facili_imposta", lega<&outlook::risposte_facili_imposta>},
    {"risposte_facili_spegni", lega<&outlook::risposte_facili_spegni>},
    {"risposte_facili_impara", lega<&outlook::risposte_facili_impara>},
    {"risposte_facili_documenti", lega<&outlook::risposte_facili_documenti>},
    // Invoicing and hosting links
    {"fatture_stato", lega<&fatture::fatture_stato>},
    {"fatture_collega", lega<&fatture::fatture_collega>},
    {"fatture_verifica", lega<&fatture::fatture_verifica>},
    {"fatture_scollega", lega<&fatture::fatture_scollega>},
    {"vercel_stato", lega<&vercel_supabase::vercel_stato>},
    {"vercel_collega", lega<&vercel_supabase::vercel_collega>},
    {"vercel_verifica", lega<&vercel_supabase::vercel_verifica>},
    {"vercel_scollega", lega<&vercel_supabase::vercel_scollega>},
    {"vercel_azioni", lega<&vercel_supabase::vercel_azioni>},
    {"vercel_proposta", lega<&vercel_supabase::vercel_proposta>},
    {"supabase_stato", lega<&vercel_supabase::supabase_stato>},
    {"supabase_collega", lega<&vercel_supabase::supabase_collega>},
    {"supabase_gestione", lega<&vercel_supabase::supabase_gestione>},
    {"supabase_verifica", lega<&vercel_supabase::supabase_verifica>},
    {"supabase_scollega", lega<&vercel_supabase::supabase_scollega>},
    {"supabase_azioni", lega<&vercel_supabase::supabase_azioni>},
    {"supabase_proposta", lega<&vercel_supabase::supabase_proposta>},
    // Media, social and WhatsApp links
    {"whatsapp_stato", lega<&whatsapp::whatsapp_stato>},
    {"whatsapp_avvertenza", lega<&whatsapp::whatsapp_avvertenza>},
    {"whatsapp_accetta", lega<&whatsapp::whatsapp_accetta>},
    {"whatsapp_installa", lega<&whatsapp::whatsapp_installa>},
    {"whatsapp_collega", lega<&whatsapp::whatsapp_collega>},
    {"whatsapp_avvia", lega<&whatsapp::whatsapp_avvia>},
    {"whatsapp_ferma", lega<&whatsapp::whatsapp_ferma>},
    {"higgsfield_stato", lega<&higgsfield::higgsfield_stato>},
    {"higgsfield_passi", lega<&higgsfield::higgsfield_passi>},
    {"higgsfield_collega", lega<&higgsfield::higgsfield_collega>},
    {"higgsfield_login", lega<&higgsfield::higgsfield_login>},
    {"higgsfield_controlla", lega<&higgsfield::higgsfield_controlla>},
    {"higgsfield_scollega", lega<&higgsfield::higgsfield_scollega>},
    {"higgsfield_riapri", lega<&higgsfield::higgsfield_riapri>},
    {"higgsfield_tetto", lega<&higgsfield::higgsfield_tetto>},
    {"social_stato", lega<&higgsfield::social_stato>},
    {"social_apri", lega<&higgsfield::social_apri>},
    {"social_collegati_stato", lega<&social::social_collegati_stato>},
    // Maintenance: update, report, diagnostics, start again
    {"installa_claude", lega<&claude::installa_claude>},
    {"aggiornamento_stato", lega<&aggiornamento::aggiornamento_stato>},
    {"aggiornamento_scarica", lega<&aggiornamento::aggiornamento_scarica>},
    {"aggiornamento_installa", lega<&aggiornamento::aggiornamento_installa>},
    {"aggiornamento_annulla", lega<&aggiornamento::aggiornamento_annulla>},
    {"aggiornamento_rimanda", lega<&aggiornamento::aggiornamento_rimanda>},
    {"aggiornamento_visto", lega<&aggiornamento::aggiornamento_visto>},
    {"rapporto_anteprima", lega<&rapporto::rapporto_anteprima>},
    {"rapporto_prepara", lega<&rapporto::rapporto_prepara>},
    {"errori_recenti", lega<&diagnosi::errori_recenti>},
    {"ricomincia_da_capo", lega<&ricomincia::ricomincia_da_capo>},
    {"cartelle_stato", lega<&ricomincia::cartelle_stato>},};

// With unique names in the table, the same names in the same order mean exactly one body each.
consteval bool un_corpo_per_comando() {
    if (std::size(tabella_gestori) != comandi.size()) return false;
    for (std::size_t i = 0; i < comandi.size(); ++i)
        if (tabella_gestori[i].nome != comandi[i].nome) return false;
    return true;
}
static_assert(un_corpo_per_comando(), "the handler table must list every command of comandi.json once, in its order");

}  // namespace

std::span<const Gestore> gestori() noexcept { return tabella_gestori; }

Esito<json> rifiuta_non_disponibile(Contesto&) {
    return errore(TipoErrore::Sistema,
                  std::string(tr("Questa funzione non è ancora disponibile.", "This function isn’t available yet.")));
}

}  // namespace vrk::comandi
