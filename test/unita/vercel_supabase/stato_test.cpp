/*
 * Derives a provider's card state from files alone: script, brakes, key, account, and the record
 * of the last verification. The fixture's helpers write those files one kind at a time, and
 * `valuta` turns them into the JSON reply that the tests inspect. The first test walks through the
 * order in which the conditions are decided, and later ones cover the account fields, version
 * comparison and unusual files. The last goes through the public commands, where the folder is
 * checked and the application's own script copy is found.
 */
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk::vercel_supabase {
namespace {

using namespace prova;
namespace fs = std::filesystem;
using fornitori::supabase;
using fornitori::vercel;

const std::string esa20 = "0123456789abcdef0123";

class Stato : public ::testing::Test, protected KitConDialoghi {
protected:
    fs::path segreti = casa / ".config" / "dorvanta" / "segreti";
    fs::path collegamenti = casa / "dorvanta" / "collegamenti";

    // Sets the modes after writing, so the folder is 0700 and the file 0600 whatever the process
    // umask. The name is free text, which also allows `supabase-gestione`.
    void metti_chiave(std::string_view nome) const {
        scrivi_file(segreti / (std::string(nome) + ".key"), "k");
        fs::permissions(segreti, fs::perms(0700));
        fs::permissions(segreti / (std::string(nome) + ".key"), fs::perms(0600));
    }
    // `emplace` adds the provider's `formato` only when the fields lack one, so a caller's own
    // value would be kept. The parameter is a copy and the caller's object is not altered.
    void metti_account(const Fornitore& f, json campi) const {
        campi.emplace("formato", f.formato_account);
        scrivi_file(collegamenti / f.nome / "account.json", testo_json(campi));
    }
    void metti_record(const Fornitore& f, const json& contenuto) const {
        scrivi_file(cartella / ".vrk" / "pannello" / (std::string(f.nome) + ".json"), testo_json(contenuto));
    }
    // `app_v` is the version of the script that ships with the application; left empty, there is
    // nothing to compare the installed one with.
    json valuta(const Fornitore& f, std::optional<comune::VersioneModulo> app_v = std::nullopt) const {
        return valuta_stato_fornitore(cartella.string(), casa.testo(), f, app_v);
    }
};

TEST_F(Stato, TabellaDegliStati) {
    const json account_supabase = {{"ref", "abcdefghij0123456789"}};
    // An empty `account` or `record` means that the file is not written at all, which differs from
    // a file with bad content.
    struct Caso {
        const char* nome;
        bool script, freni, chiave;
        std::optional<json> account, record;
        std::string_view stato;
        json motivo;
    };
    const json record_base = {{"formato", "velandrino-collegamento/1"}, {"quando", "2026-03-07T09:05"}};
    const auto con = [&](json extra) {
        json r = record_base;
        r.update(extra);
        return r;
    };
    // The rows follow the order of decision: script, brakes, key, then record and account. A
    // record asking for a team or a retry beats a good account, while a good account without a
    // record is enough for `collegato`. A bad `ref`, such as 19 characters or capitals, counts as
    // no account and gives `verifica`. A reason that is not text falls back to `verifica`, and a
    // record with another `formato` is ignored.
    const Caso casi[] = {
        {"niente", false, false, false, std::nullopt, std::nullopt, "da-installare", nullptr},
        {"senza freni e chiave", true, false, false, std::nullopt, std::nullopt, "servono-freni", nullptr},
        {"senza chiave", true, true, false, account_supabase, std::nullopt, "da-collegare", nullptr},
        {"collegato senza record", true, true, true, account_supabase, std::nullopt, "collegato", nullptr},
        {"collegato col record", true, true, true, account_supabase, con({{"stato", "collegato"}}), "collegato", nullptr},
        {"rete nel record", true, true, true, account_supabase, con({{"stato", "da-riprovare"}, {"motivo", "rete"}}), "da-riprovare", "rete"},
        {"niente account", true, true, true, std::nullopt, std::nullopt, "da-riprovare", "verifica"},
        {"scegli-team vince", true, true, true, account_supabase, con({{"stato", "scegli-team"}}), "scegli-team", nullptr},
        {"motivo non testo", true, true, true, std::nullopt, con({{"stato", "da-riprovare"}, {"motivo", 3}}), "da-riprovare", "verifica"},
        {"ref di 19", true, true, true, json{{"ref", "abcdefghij012345678"}}, std::nullopt, "da-riprovare", "verifica"},
        {"ref maiuscolo", true, true, true, json{{"ref", "ABCDEFGHIJ0123456789"}}, std::nullopt, "da-riprovare", "verifica"},
        {"record di un'altra versione", true, true, true, account_supabase,
         json{{"formato", "velandrino-collegamento/2"}, {"stato", "scegli-team"}}, "collegato", nullptr},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Wipes all that an earlier row may have left, since a leftover key or record would change
        // the next state. The project folder itself is removed too, so it has to be created again.
        fs::remove_all(cartella);
        fs::remove_all(casa / "dorvanta");
        fs::remove_all(casa / ".config");
        fs::create_directories(cartella);
        if (caso.script) metti_script("collega-supabase", "collega_supabase.py");
        if (caso.freni) metti_freni();
        if (caso.chiave) metti_chiave("supabase");
        if (caso.account) metti_account(supabase, *caso.account);
        if (caso.record) metti_record(supabase, *caso.record);
        const auto risultato = valuta(supabase);
        EXPECT_EQ(risultato["stato"], caso.stato);
        EXPECT_EQ(risultato["motivo"], caso.motivo);
        EXPECT_EQ(risultato["modulo"], caso.script);
        EXPECT_EQ(risultato["chiave"], caso.chiave);
        // The reply has the same 16 fields in every state, so the card can read any of them
        // without checking that it exists.
        EXPECT_EQ(risultato.size(), 16u);
    }
}

TEST_F(Stato, LaSchedaCollegataMostraTutto) {
    metti_script("collega-vercel", "collega_vercel.py", "1.2.3");
    metti_freni();
    metti_chiave("vercel");
    // Present on purpose: the management key must not make the Vercel card report `gestione`.
    metti_chiave("supabase-gestione");
    // The name carries extra spaces to be collapsed, and `piano` is a number where text is
    // expected, so it becomes null without spoiling the rest of the account.
    metti_account(vercel, {{"utente", "  Anna   Rossi "}, {"team", {{"nome", "Studio"}}}, {"piano", 3}});
    // This file gives only the maximum level, so the 5 actions a day expected below are not read
    // from it.
    scrivi_file(casa / "dorvanta" / "controllo" / "tetti.json", R"({"vercel":{"livello_massimo":"L2"}})");
    scrivi_file(collegamenti / "vercel" / "proposte" / ("promuovi-" + esa20 + ".json"),
                testo_json(json{{"formato", "dorvanta-vercel-proposta/1"}, {"id", "promuovi-" + esa20}, {"testo", "Promuovo"}}));
    // `STOP` shows up as `pausa` and leaves `fermo` false; the two flags are separate.
    metti_stop("STOP");
    // One patch level above the installed 1.2.3 is enough to offer an update.
    const auto risultato = valuta(vercel, comune::VersioneModulo{1, 2, 4});
    EXPECT_EQ(risultato["stato"], "collegato");
    EXPECT_EQ(risultato["versione"], "1.2.3");
    EXPECT_EQ(risultato["da_aggiornare"], true);
    EXPECT_EQ(risultato["account"], json({{"utente", "Anna Rossi"}, {"team", "Studio"}, {"piano", nullptr}}));
    EXPECT_EQ(risultato["gestione"], false);  // a management token belongs to the database link only
    EXPECT_EQ(risultato["azioni"], json({{"accese", true}, {"al_giorno", 5}}));
    ASSERT_EQ(risultato["proposte"].size(), 1u);
    EXPECT_EQ(risultato["proposte"][0]["testo"], "Promuovo");
    // Without a record the teams are an empty list and the time is null; neither is left out.
    EXPECT_EQ(risultato["squadre"], json::array());
    EXPECT_EQ(risultato["quando"], nullptr);
    EXPECT_EQ(risultato["pausa"], true);
    EXPECT_EQ(risultato["fermo"], false);
    EXPECT_EQ(risultato["file_ok"], true);

    // The proposals are shown only while linked, and the record's teams and time come through.
    metti_record(vercel, {{"formato", "velandrino-collegamento/1"}, {"stato", "da-riprovare"}, {"motivo", "rete"},
                          {"squadre", nullptr}, {"quando", "2026-03-07T09:05"}});
    // 1.10.0 is newer than 1.2.3 only if the parts are compared as numbers; as text, `1.1` would
    // sort before `1.2` and the update would be missed.
    const auto dopo = valuta(vercel, comune::VersioneModulo{1, 10, 0});
    // The proposal file is still on disk; it is the `da-riprovare` state that hides it.
    EXPECT_EQ(dopo["proposte"], json::array());
    EXPECT_EQ(dopo["squadre"], nullptr);
    EXPECT_EQ(dopo["quando"], "2026-03-07T09:05");
    EXPECT_EQ(dopo["da_aggiornare"], true);
    // An equal version is not an update.
    EXPECT_EQ(valuta(vercel, comune::VersioneModulo{1, 2, 3})["da_aggiornare"], false);
}

TEST_F(Stato, AccountDellaBaseDati) {
    metti_script("collega-supabase", "collega_supabase.py");
    metti_freni();
    metti_chiave("supabase");
    metti_chiave("supabase-gestione");
    struct Caso {
        json campi;
        json account;
    };
    // Counts must be whole and not negative, so -1 and 2.5 both become null. `schema` has three
    // outcomes: true for the text `schema`, false for other text, null when it is not text. A
    // missing `tipo_chiave` reads as not a service key.
    const Caso casi[] = {
        {{{"ref", "abcdefghij0123456789"}, {"tipo_chiave", "servizio"}, {"tabelle", 12}, {"schema", "schema"}},
         {{"progetto", "abcdefghij0123456789"}, {"servizio", true}, {"tabelle", 12}, {"schema", true}}},
        {{{"ref", "abcdefghij0123456789"}, {"tipo_chiave", "anon"}, {"tabelle", -1}, {"schema", "altro"}},
         {{"progetto", "abcdefghij0123456789"}, {"servizio", false}, {"tabelle", nullptr}, {"schema", false}}},
        {{{"ref", "abcdefghij0123456789"}, {"tabelle", 2.5}, {"schema", true}},
         {{"progetto", "abcdefghij0123456789"}, {"servizio", false}, {"tabelle", nullptr}, {"schema", nullptr}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(testo_json(caso.campi));
        metti_account(supabase, caso.campi);
        const auto risultato = valuta(supabase);
        EXPECT_EQ(risultato["account"], caso.account);
        EXPECT_EQ(risultato["gestione"], true);
    }
    // The `ref` is good but `formato` is the other provider's, so the whole account is refused and
    // no field is taken from it.
    scrivi_file(collegamenti / "supabase" / "account.json",
                testo_json(json{{"formato", "dorvanta-vercel-account/1"}, {"ref", "abcdefghij0123456789"}}));
    EXPECT_EQ(valuta(supabase)["account"], nullptr);
    // The filler alone is 65536 characters, so the file passes that size. An oversized account is
    // treated as absent, even though its fields are valid.
    scrivi_file(collegamenti / "supabase" / "account.json",
                testo_json(json{{"formato", "dorvanta-supabase-account/1"}, {"ref", "abcdefghij0123456789"},
                                {"pieno", std::string(65536, 'x')}}));
    EXPECT_EQ(valuta(supabase)["account"], nullptr);
}

TEST_F(Stato, NomiDellAccountVercel) {
    metti_script("collega-vercel", "collega_vercel.py");
    struct Caso {
        json utente, atteso;
    };
    // Blank or empty text gets a placeholder, while a value that is not text gives null: the card
    // can tell an unnamed user from an unusable field. Tabs collapse like spaces.
    const Caso casi[] = {{"   ", "(senza nome)"}, {"", "(senza nome)"}, {42, nullptr}, {" a \t b ", "a b"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(testo_json(caso.utente));
        // Neither brakes nor key are set up here: the account is reported whatever the state. A
        // `team` that is not an object gives null and does not disturb `utente`.
        metti_account(vercel, {{"utente", caso.utente}, {"team", "non un oggetto"}});
        const auto account = valuta(vercel)["account"];
        EXPECT_EQ(account["utente"], caso.atteso);
        EXPECT_EQ(account["team"], nullptr);
    }
}

TEST_F(Stato, UnaChiaveNonAlSicuro) {
    metti_script("collega-vercel", "collega_vercel.py");
    metti_freni();
    // A directory at the key's path counts as a key being there, so the card does not ask to link
    // again; `file_ok` is what reports that it is not a proper file.
    fs::create_directories(segreti / "vercel.key");
    const auto risultato = valuta(vercel);
    EXPECT_EQ(risultato["chiave"], true);
    EXPECT_EQ(risultato["file_ok"], false);
    EXPECT_EQ(risultato["stato"], "da-riprovare");
}

TEST_F(Stato, IlComandoLeggeLaCopiaDellApplicazione) {
    metti_script("collega-supabase", "collega_supabase.py", "1.4.0");
    // Only the version line is needed in the application's copy, as it is read as text and not
    // run.
    scrivi_file(casa / "copia.py", "VERSIONE = \"9.9.9\"\n");
    VariabileTemporanea copia("VRK_SUPABASE_MODULO_APP", (casa / "copia.py").string());
    const auto risultato = supabase_stato(cartella.string()).value();
    EXPECT_EQ(risultato["versione"], "1.4.0");
    EXPECT_EQ(risultato["da_aggiornare"], true);
    EXPECT_EQ(risultato["stato"], "servono-freni");
    EXPECT_TRUE(registro().empty());
    // The file system root is an absolute path, but it is still refused as a project folder, with
    // an argument error.
    EXPECT_EQ(vercel_stato("/").error().tipo, TipoErrore::Argomenti);
}

}  // namespace
}  // namespace vrk::vercel_supabase
