// The hosting cards' commands end to end through the headless runner, in dry-run mode with a
// temporary home and the fake Kit script: confirm boxes answered by VRK_AUTO, typed
// confirmations answered in the invisible terminal.
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

using namespace prova;
namespace fs = std::filesystem;

// The same token is typed wrapped in quotes and spaces, expected bare on the script's standard
// input, and searched for in the log at the end of the Vercel test.
const std::string token = "abcdefghij0123456789";
// A proposal id is a kind, a dash and 20 hexadecimal digits. It also names the proposal's file, so
// the id inside the JSON and the file name have to match.
const std::string id_promuovi = "promuovi-0123456789abcdef0123";
const std::string id_sql = "sql-0123456789abcdef0123";

// The two environment overrides are members, so they last for the whole test: Italian texts, and
// yes to native confirm boxes. `dove` is built from `cartella`, which belongs to the base class
// and therefore already exists when the members are initialised.
class ComandiHosting : public ::testing::Test, protected KitFinto {
protected:
    VariabileTemporanea lingua{"VRK_LINGUA", "it"};
    VariabileTemporanea si{"VRK_AUTO", "conferma-si"};
    json dove = {{"cartella", cartella.string()}};

    // Merges the extra arguments into a copy of `dove`, so the shared object stays as it was for
    // the next call; on an equal key the extra value wins.
    json con(json extra) const {
        json argomenti = dove;
        argomenti.update(extra);
        return argomenti;
    }
    // Writes a proposal straight to the folder that the status command lists, as no scene here has
    // the script produce one. The provider's name appears both in the path and in `formato`.
    void proposta(std::string_view nome, const std::string& id, bool distruttiva) const {
        scrivi_file(casa / "dorvanta" / "collegamenti" / nome / "proposte" / (id + ".json"),
                    testo_json(json{{"formato", "dorvanta-" + std::string(nome) + "-proposta/1"}, {"id", id},
                                    {"testo", "Azione proposta"}, {"distruttiva", distruttiva}}));
    }
    // Each word becomes one prompt and the answer expected for it, in order: `{"SI", "CANCELLA"}`
    // makes two prompts, and the second is asked after the first.
    static json chiedi(std::initializer_list<std::string_view> parole) {
        json domande = json::array();
        for (auto parola : parole)
            domande.push_back({{"domanda", "Scrivi " + std::string(parola) + " per confermare: "}, {"atteso", parola}});
        return domande;
    }
};

TEST_F(ComandiHosting, Vercel) {
    metti_script("collega-vercel", "collega_vercel.py", "1.0.0");
    // With the script in place but no brakes the status stops at `servono-freni`, although there
    // is no key either: brakes are looked at before the key.
    EXPECT_EQ(comando("vercel_stato", dove)["stato"], "servono-freni");
    metti_freni();
    const auto account = (casa / "dorvanta" / "collegamenti" / "vercel" / "account.json").string();
    // Keys are the leading words of the script's command line. Plain `verifica` answers that a
    // team is needed, while the longer `verifica --json --team` answers ok, so the longer key has
    // to win for the call that names a team. `{ingresso}` stands for the line the script read,
    // which is how the key file gets its content.
    scena({
        {"collega", {{"leggi_riga", true},
                     {"crea", {{{"percorso", "~/.config/dorvanta/segreti/vercel.key"}, {"contenuto", "{ingresso}"}},
                               {{"percorso", account}, {"contenuto", R"({"formato":"dorvanta-vercel-account/1","utente":"Anna"})"}}}}}},
        {"verifica", {{"uscita", {{"ok", false}, {"passo_successivo", "team"}, {"squadre", {{{"id", "t_1"}, {"nome", "Studio"}}}}}}}},
        {"verifica --json --team", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}}}}},
        {"azioni accendi", {{"chiedi", chiedi({"SI"})}}},
        {"esegui", {{"chiedi", chiedi({"SI"})}, {"uscita", "Fatto: deploy promosso."}}},
    });
    // The token arrives as people paste it, with spaces outside and quotes inside. Both layers
    // must be gone by the time the script reads it, which the first logged run confirms.
    const auto collegato = comando("vercel_collega", con({{"token", " \"" + token + "\" "}}));
    EXPECT_EQ(collegato["salvato"], true);
    EXPECT_EQ(collegato["stato"], "scegli-team");
    // The status runs no script, so this answer can only come from what the linking call left on
    // disk.
    EXPECT_EQ(comando("vercel_stato", dove)["stato"], "scegli-team");
    EXPECT_EQ(comando("vercel_verifica", con({{"team", "t_1"}}))["stato"], "collegato");

    // The proposal is added once the account is linked, because the status lists proposals only in
    // the `collegato` state.
    proposta("vercel", id_promuovi, false);
    const auto stato = comando("vercel_stato", dove);
    EXPECT_EQ(stato["stato"], "collegato");
    EXPECT_EQ(stato["account"]["utente"], "Anna");
    EXPECT_EQ(stato["proposte"].size(), 1u);
    EXPECT_EQ(stato["versione"], "1.0.0");

    const auto acceso = comando("vercel_azioni", con({{"accendi", true}}));
    EXPECT_EQ(acceso["ok"], true);
    // The run succeeds, yet the actions are reported as off: this scene only asks its question and
    // changes no file. The reply therefore reflects what is on disk and does not echo the request.
    EXPECT_EQ(acceso["azioni"], json({{"accese", false}, {"al_giorno", 0}}));
    EXPECT_EQ(comando("vercel_proposta", con({{"id", id_promuovi}, {"scelta", "approva"}})),
              json({{"ok", true}, {"incerto", false}, {"messaggio", "Fatto: deploy promosso."}}));
    // The scene has no entry for discarding, so the script prints nothing and `messaggio` is
    // empty. The reply carries `scartata` in place of `incerto`.
    EXPECT_EQ(comando("vercel_proposta", con({{"id", id_promuovi}, {"scelta", "scarta"}})),
              json({{"ok", true}, {"scartata", true}, {"messaggio", ""}}));
    const auto corse = registro();
    // The runs, in order, are link, verify, verify with team, switch on, execute and discard.
    // Status calls add none, and the indexes below rely on this order.
    ASSERT_EQ(corse.size(), 6u);
    EXPECT_EQ(corse[0]["ingresso"], token);
    EXPECT_EQ(corse[3]["risposte"], json({"SI"}));
    EXPECT_EQ(corse[4]["risposte"], json({"SI"}));

    EXPECT_EQ(comando("vercel_scollega", dove), json({{"ok", true}, {"stato", "da-collegare"}}));
    // Script and brakes are still there, so with the key removed the state falls back to
    // `da-collegare` and not to an earlier step.
    EXPECT_EQ(comando("vercel_stato", dove)["stato"], "da-collegare");
    // Every confirm box of the run was answered by the dry-run switch, and the key never showed.
    const auto log = leggi_file(casa / "installer-stub.log").value_or("");
    EXPECT_NE(log.find("conferma nativa «Accendo le azioni su Vercel?»: risposta automatica SI"), std::string::npos);
    EXPECT_NE(log.find("conferma nativa «Scollego Vercel?»: risposta automatica SI"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(ComandiHosting, Supabase) {
    metti_script("collega-supabase", "collega_supabase.py");
    metti_freni();
    // Three parts separated by dots, the shape of a signed web token; the management token below
    // has its own `sbp_` prefix.
    const std::string chiave = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoic2VydmljZSJ9.ZmlybWE";
    const std::string gestione = "sbp_" + std::string(30, 'f');
    const auto account = (casa / "dorvanta" / "collegamenti" / "supabase" / "account.json").string();
    // Two entries begin with `collega`. The longer one is for the management token and writes a
    // different key file, so the command must pass `--gestione` right after the two shared options
    // for it to match.
    scena({
        {"collega", {{"leggi_riga", true},
                     {"crea", {{{"percorso", "~/.config/dorvanta/segreti/supabase.key"}, {"contenuto", "{ingresso}"}},
                               {{"percorso", account}, {"contenuto", R"({"formato":"dorvanta-supabase-account/1","ref":"abcdefghij0123456789","tipo_chiave":"servizio"})"}}}}}},
        {"collega --sostituisci --senza-verifica --gestione",
         {{"leggi_riga", true}, {"crea", {{{"percorso", "~/.config/dorvanta/segreti/supabase-gestione.key"}, {"contenuto", "{ingresso}"}}}}}},
        {"verifica", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}, {"tabelle", 3}, {"stato_progetto", "ACTIVE_HEALTHY"}}}}},
        {"azioni spegni", json::object()},
        {"esegui", {{"chiedi", chiedi({"SI", "CANCELLA"})}, {"uscita", "Fatto: tabella tolta."}}},
    });
    // The address ends with a slash that the script's arguments must not have. `servizio` set to
    // true both raises a confirm box and adds `--chiave-di-servizio`.
    const auto collegato = comando("supabase_collega", con({{"url", "https://abcdefghij0123456789.supabase.co/"},
                                                            {"chiave", chiave}, {"servizio", true}}));
    EXPECT_EQ(collegato["salvato"], true);
    EXPECT_EQ(collegato["tabelle"], 3);
    const auto gestito = comando("supabase_gestione", con({{"token", gestione}}));
    EXPECT_EQ(gestito["salvato"], true);
    EXPECT_EQ(gestito["stato_progetto"], "ACTIVE_HEALTHY");
    EXPECT_EQ(comando("supabase_verifica", dove)["stato"], "collegato");
    proposta("supabase", id_sql, true);
    const auto stato = comando("supabase_stato", dove);
    // `tabelle` is null here although linking answered 3: the status reads the account file, and
    // the one created by the scene has no table count.
    EXPECT_EQ(stato["account"], json({{"progetto", "abcdefghij0123456789"}, {"servizio", true}, {"tabelle", nullptr}, {"schema", nullptr}}));
    EXPECT_EQ(stato["gestione"], true);
    EXPECT_EQ(stato["proposte"][0]["distruttiva"], true);

    EXPECT_EQ(comando("supabase_azioni", con({{"accendi", false}}))["ok"], true);
    // A destructive proposal needs more than an ordinary one: a second native box, checked in the
    // log below, and a second typed word after `SI`.
    EXPECT_EQ(comando("supabase_proposta", con({{"id", id_sql}, {"scelta", "approva"}})),
              json({{"ok", true}, {"incerto", false}, {"messaggio", "Fatto: tabella tolta."}}));
    EXPECT_EQ(registro().back()["risposte"], json({"SI", "CANCELLA"}));
    const auto azioni = this->azioni();
    // The list is compared whole, so it also proves that the key is not on the command line, where
    // other processes could read it.
    EXPECT_EQ(azioni[0], (std::vector<std::string>{"collega", "--sostituisci", "--senza-verifica", "--url",
                                                   "https://abcdefghij0123456789.supabase.co", "--chiave-di-servizio"}));
    // Index 2 because linking already used two runs, the link itself and the verification after
    // it. The management token too travels on standard input.
    EXPECT_EQ(registro()[2]["ingresso"], gestione);

    EXPECT_EQ(comando("supabase_scollega", dove), json({{"ok", true}, {"stato", "da-collegare"}}));
    // Disconnecting removes the management key along with the main one.
    EXPECT_FALSE(fs::exists(casa / ".config" / "dorvanta" / "segreti" / "supabase-gestione.key"));
    const auto log = leggi_file(casa / "installer-stub.log").value_or("");
    EXPECT_NE(log.find("«Usi la chiave di servizio?»: risposta automatica SI"), std::string::npos);
    EXPECT_NE(log.find("«Seconda conferma: si cancellano dati»: risposta automatica SI"), std::string::npos);
}

TEST_F(ComandiHosting, RifiutiEAnnullamenti) {
    metti_script("collega-vercel", "collega_vercel.py");
    // Replaces the fixture's automatic yes with a no for the rest of this test.
    VariabileTemporanea no("VRK_AUTO", "conferma-no");
    EXPECT_EQ(comando("vercel_scollega", dove), json({{"ok", false}, {"annullato", true}}));
    // The key is empty and only the Vercel script is installed, yet the answer is a plain
    // cancellation: the refused service key box settles the call before either matters.
    EXPECT_EQ(comando("supabase_collega", con({{"url", "https://abcdefghij0123456789.supabase.co"}, {"chiave", ""}, {"servizio", true}})),
              json({{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(comando("vercel_azioni", con({{"accendi", true}})), json({{"ok", false}, {"annullato", true}}));
    // The string `si` is not converted to a boolean. The error names the argument and the command,
    // and it is raised before any box could answer `annullato`.
    EXPECT_EQ(comando("supabase_collega", con({{"url", "x"}, {"chiave", "k"}, {"servizio", "si"}}))["errore"],
              "invalid args `servizio` for command `supabase_collega`: invalid type: string, expected a boolean");
    EXPECT_EQ(comando("vercel_proposta", con({{"id", "x"}, {"scelta", "approva"}}))["errore"], "Proposta non valida: aggiorna la scheda.");
    EXPECT_EQ(comando("supabase_stato", json{{"cartella", "lavoro"}})["errore"], "La cartella deve essere un percorso completo.");
    // Cancelled or invalid, none of the calls above started the script.
    EXPECT_TRUE(registro().empty());
}

}  // namespace
}  // namespace vrk
