// The writes switch of a hosting link and the decision on its proposals: both go through the
// provider's Kit script, which keeps the caps and the proposals; the application confirms first.
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

namespace vrk::vercel_supabase {

namespace {

struct TestiAccensione {
    Testo titolo, messaggio;
};

constexpr TestiAccensione accensione_vercel{
    {"Accendo le azioni su Vercel?", "Turn on actions on Vercel?"},
    {"Claude potrà proporti di portare in produzione un deploy, tornare al deploy di prima o ridistribuire: al "
     "massimo 5 al giorno, ognuna solo con il tuo ok, ogni volta, qui nella casa. Mai cancellazioni di progetti, "
     "domini o variabili. Le spegni quando vuoi.",
     "Claude can propose taking a deployment to production, going back to the previous one or redeploying: at most "
     "5 a day, each one only with your OK, every time, here on the home page. Never deleting projects, domains or "
     "variables. You can turn them off whenever you like."}};
constexpr TestiAccensione accensione_supabase{
    {"Accendo le scritture su Supabase?", "Turn on writes on Supabase?"},
    {"Claude potrà proporti di aggiungere righe, aggiornarne alcune (sempre con un filtro) o eseguire un file SQL "
     "che gli passi tu: al massimo 5 al giorno, ognuna solo con il tuo ok, ogni volta. Un SQL che cancella chiede "
     "una seconda conferma. Le spegni quando vuoi.",
     "Claude can propose adding rows, updating some (always with a filter) or running an SQL file you give it: at "
     "most 5 a day, each one only with your OK, every time. An SQL that deletes asks for a second confirmation. You "
     "can turn them off whenever you like."}};
constexpr Testo bottone_accendi{"Accendi", "Turn on"};
constexpr Testo bottone_non_adesso{"Non adesso", "Not now"};

struct Esecuzione {
    bool annullato = false;
    bool riuscita = false;
    std::string messaggio;
};

Esito<Esecuzione> accendi_azioni(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella,
                                 std::string_view home, const std::string& script, const comune::Variabili& variabili) {
    const auto& testi = fornitori::e_vercel(f) ? accensione_vercel : accensione_supabase;
    if (!comune::chiedi_conferma(app, testi.titolo(), testi.messaggio(), bottone_accendi(), bottone_non_adesso()))
        return Esecuzione{.annullato = true, .riuscita = false, .messaggio = {}};
    const std::vector<std::string> argomenti = {"azioni", "accendi"};
    const comune::AttesaRisposta risposte[] = {{"per confermare", "SI"}};
    PROVA_ASSEGNA(esito, fornitori::esegui_in_terminale(f, cartella, home, script, argomenti, risposte, secondi_breve, variabili));
    const bool riuscita = esito.codice == 0;
    return Esecuzione{.annullato = false, .riuscita = riuscita, .messaggio = riuscita ? std::string() : fornitori::ultima_riga_utile(esito.testo, home)};
}

Esito<Esecuzione> spegni_azioni(const Fornitore& f, std::string_view cartella, std::string_view home,
                                const std::string& script, const comune::Variabili& variabili) {
    const std::vector<std::string> argomenti = {"azioni", "spegni"};
    PROVA_ASSEGNA(uscita, fornitori::ambiente_python(f, cartella, home, script, argomenti, std::nullopt, secondi_breve, variabili));
    const bool riuscita = uscita.codice == 0;
    return Esecuzione{.annullato = false, .riuscita = riuscita, .messaggio = riuscita ? std::string() : comune::maschera_uscita(uscita.errori, home)};
}

}  // namespace

Esito<json> interruttore_azioni(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella_testo, bool accendi) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    const auto script = fornitori::script_fornitore(cartella, f);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    const auto variabili = fornitori::variabili_prova_fornitore(f);
    PROVA_ASSEGNA(esecuzione, accendi ? accendi_azioni(app, f, cartella, home, *script, variabili)
                                      : spegni_azioni(f, cartella, home, *script, variabili));
    if (esecuzione.annullato) return json{{"ok", false}, {"annullato", true}};
    // Read after the script has finished, so the card shows what the script left in place.
    return json{{"ok", esecuzione.riuscita}, {"messaggio", esecuzione.messaggio}, {"azioni", comune::leggi_tetti(home, f.nome)}};
}

Esito<json> vercel_azioni(guscio::Applicazione& app, std::string cartella, bool accendi) {
    return interruttore_azioni(app, fornitori::vercel, cartella, accendi);
}

Esito<json> supabase_azioni(guscio::Applicazione& app, std::string cartella, bool accendi) {
    return interruttore_azioni(app, fornitori::supabase, cartella, accendi);
}

Esito<json> vercel_proposta(guscio::Applicazione& app, std::string cartella, std::string id, std::string scelta) {
    return fornitori::gestisci_proposta(app, fornitori::vercel, cartella, id, scelta);
}

Esito<json> supabase_proposta(guscio::Applicazione& app, std::string cartella, std::string id, std::string scelta) {
    return fornitori::gestisci_proposta(app, fornitori::supabase, cartella, id, scelta);
}

}  // namespace vrk::vercel_supabase
