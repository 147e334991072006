#include "app/fornitori/fornitori.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace vrk::fornitori {
namespace {

using namespace prova;
namespace fs = std::filesystem;
using Orologio = std::chrono::system_clock;

const std::string esa20 = "0123456789abcdef0123";

TEST(IdProposta, Ammessi) {
    struct Caso {
        std::string_view nome;
        std::string id;
        bool ammesso;
    };
    const Caso casi[] = {
        {"supabase", "inserisci-" + esa20, true},
        {"supabase", "sql-" + esa20, true},
        {"supabase", "inserisci-0123456789ABCDEF0123", false},
        {"supabase", "inserisci-" + esa20.substr(1), false},
        {"supabase", "inserisci-" + esa20 + "a", false},
        {"supabase", "promuovi-" + esa20, false},
        {"supabase", "inserisci" + esa20, false},
        {"supabase", "-" + esa20, false},
        {"outlook", "segna-letto-" + esa20, true},
        {"outlook", "letto-" + esa20, false},
        {"outlook", "invia-" + esa20, true},
        {"vercel", "ridistribuisci-" + esa20, true},
        {"vercel", "sql-" + esa20, false},
        {"altro", "aggiorna-" + esa20, true},
        {"altro", "invia-" + esa20, false},
        {"vercel", "promuovi-0123456789abcdef012g", false},
        {"vercel", "promuovi-" + esa20 + "/x", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.nome) + " " + caso.id);
        EXPECT_EQ(id_proposta_ammesso(caso.nome, caso.id), caso.ammesso);
    }
}

TEST(AccorciaTesto, Casi) {
    struct Caso {
        std::string testo;
        std::size_t massimo;
        std::string atteso;
    };
    const Caso casi[] = {
        {"breve", 10, "breve"},
        {"esattamente", 11, "esattamente"},
        {"un poco lungo", 5, "un po..."},
        {"a\tb\nc\x7f", 10, "ab\nc"},
        // Counted before the control characters go: the three dots say that something was cut.
        {"ab\t\t", 3, "ab..."},
        {"àèìòù", 3, "àèì..."},
        {"x\u0085y", 5, "xy"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(accorcia_testo(caso.testo, caso.massimo), caso.atteso);
    }
}

void imposta_modifica(const fs::path& percorso, Orologio::time_point quando) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count();
    const timespec tempi[2] = {{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, percorso.c_str(), tempi, AT_SYMLINK_NOFOLLOW), 0);
}

class Proposte : public ::testing::Test, protected KitConDialoghi {
protected:
    fs::path cartella_proposte(const Fornitore& f = supabase) const {
        return casa / "dorvanta" / "collegamenti" / f.nome / "proposte";
    }
    fs::path proposta(const std::string& id, json campi = json::object(), const Fornitore& f = supabase,
                      std::optional<Orologio::time_point> quando = std::nullopt) const {
        campi.emplace("formato", f.formato_proposta);
        campi.emplace("id", id);
        const auto percorso = cartella_proposte(f) / (id + ".json");
        scrivi_file(percorso, testo_json(campi));
        if (quando) imposta_modifica(percorso, *quando);
        return percorso;
    }
    std::vector<std::string> ids(const Fornitore& f = supabase) const {
        std::vector<std::string> elenco;
        for (const auto& voce : leggi_proposte(casa.testo(), f)) elenco.push_back(voce["id"]);
        return elenco;
    }
    json gestisci(std::string_view id, std::string_view scelta, const Fornitore& f = supabase) {
        auto esito = gestisci_proposta(app, f, cartella.string(), id, scelta);
        EXPECT_TRUE(esito.has_value()) << esito.error().messaggio;
        return esito.value_or(json(nullptr));
    }
    std::string id(char c, std::string tipo = "inserisci") const { return tipo + "-" + std::string(20, c); }
};

TEST_F(Proposte, CosaContaComeProposta) {
    const auto valido = id('a');
    proposta(valido, {{"testo", "Aggiungo una riga"}, {"tipo", "inserisci"}, {"creata", "2026-03-07T09:05"}});
    proposta("inserisci-" + std::string(20, 'A'));
    proposta("inserisci-" + std::string(19, 'b'));
    proposta("inserisci-" + std::string(21, 'c'));
    proposta(id('d', "promuovi"));
    scrivi_file(cartella_proposte() / (id('e') + ".JSON"), testo_json(json{{"formato", "dorvanta-supabase-proposta/1"}, {"id", id('e')}}));
    scrivi_file(cartella_proposte() / (id('f') + ".json"), testo_json(json{{"formato", "dorvanta-supabase-proposta/1"}, {"id", id('0')}}));
    scrivi_file(cartella_proposte() / (id('1') + ".json"), testo_json(json{{"formato", "dorvanta-vercel-proposta/1"}, {"id", id('1')}}));
    scrivi_file(cartella_proposte() / (id('2') + ".json"), "[1,2]");
    scrivi_file(cartella_proposte() / (id('3') + ".json"), "{rotto");
    scrivi_file(casa / "fuori.json", testo_json(json{{"formato", "dorvanta-supabase-proposta/1"}, {"id", id('4')}}));
    fs::create_symlink(casa / "fuori.json", cartella_proposte() / (id('4') + ".json"));
    fs::create_directories(cartella_proposte() / (id('5') + ".json"));
    scrivi_file(cartella_proposte() / (id('6') + ".json"),
                testo_json(json{{"formato", "dorvanta-supabase-proposta/1"}, {"id", id('6')}, {"pieno", std::string(524288, 'x')}}));

    const auto elenco = leggi_proposte(casa.testo(), supabase);
    ASSERT_EQ(elenco.size(), 1u);
    EXPECT_EQ(elenco[0], json({{"id", valido}, {"tipo", "inserisci"}, {"testo", "Aggiungo una riga"},
                               {"creata", "2026-03-07T09:05"}, {"scaduta", false}, {"distruttiva", false}}));
    EXPECT_TRUE(leggi_proposte(casa.testo(), vercel).empty());
}

TEST_F(Proposte, LeDieciPiuRecenti) {
    const auto adesso = Orologio::now();
    for (int i = 0; i < 12; ++i)
        proposta(id(esa20[static_cast<std::size_t>(i)]), {}, supabase, adesso - std::chrono::minutes(i));
    const auto elenco = ids();
    ASSERT_EQ(elenco.size(), 10u);
    for (std::size_t i = 0; i < elenco.size(); ++i) EXPECT_EQ(elenco[i], id(esa20[i]));
    EXPECT_TRUE(trova_proposta(casa.testo(), supabase, id('9')).has_value());
    // The two oldest are still on disk, but out of the list, so approving them finds nothing.
    EXPECT_FALSE(trova_proposta(casa.testo(), supabase, id('a')).has_value());
    metti_script("collega-supabase", "collega_supabase.py");
    dialoghi.rispondi({true});
    EXPECT_EQ(gestisci(id('b'), "approva"),
              json({{"ok", false}, {"messaggio", "Questa proposta non c'è più: forse è già stata fatta o scartata."}}));
    EXPECT_TRUE(dialoghi.conferme().empty());
}

TEST_F(Proposte, Scadenza) {
    const auto base = Orologio::now();
    proposta(id('a'), {}, supabase, base);
    struct Caso {
        const char* nome;
        Orologio::duration dopo;
        bool scaduta;
    };
    const Caso casi[] = {
        {"appena fatta", std::chrono::seconds(0), false},
        {"esattamente 24 ore", std::chrono::seconds(86400), false},
        {"un soffio dopo", std::chrono::seconds(86400) + std::chrono::microseconds(1), true},
        {"un secondo dopo", std::chrono::seconds(86401), true},
        {"nel futuro", -std::chrono::seconds(1), true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto elenco = leggi_proposte(casa.testo(), supabase, base + caso.dopo);
        ASSERT_EQ(elenco.size(), 1u);
        EXPECT_EQ(elenco[0]["scaduta"], caso.scaduta);
    }
}

TEST_F(Proposte, DescrizioneELingua) {
    struct Caso {
        const char* nome;
        json campi;
        bool in_inglese;
        std::string testo;
    };
    const Caso casi[] = {
        {"italiano", {{"testo", "Ciao"}, {"testo_en", "Hello"}}, false, "Ciao"},
        {"inglese", {{"testo", "Ciao"}, {"testo_en", "Hello"}}, true, "Hello"},
        {"inglese senza testo_en", {{"testo", "Ciao"}}, true, "Ciao"},
        {"italiano senza testo", {{"testo_en", "Hello"}}, false, ""},
        {"testo non testuale", {{"testo", 3}, {"testo_en", 4}}, true, ""},
        {"lungo", {{"testo", std::string(1501, 'x')}}, false, std::string(1500, 'x') + "..."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        LinguaTemporanea lingua(caso.in_inglese);
        proposta(id('a'), caso.campi);
        EXPECT_EQ(leggi_proposte(casa.testo(), supabase).at(0)["testo"], caso.testo);
    }
}

TEST_F(Proposte, RifiutiPrimaDiTutto) {
    metti_script("collega-supabase", "collega_supabase.py");
    struct Caso {
        std::string id, scelta;
    };
    const Caso casi[] = {
        {id('a'), "Approva"}, {id('a'), "elimina"}, {id('a', "promuovi"), "scarta"}, {"../../x", "scarta"}, {"", "approva"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.id + " " + caso.scelta);
        const auto esito = gestisci_proposta(app, supabase, cartella.string(), caso.id, caso.scelta);
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, "Proposta non valida: aggiorna la scheda.");
    }
    const auto fuori = gestisci_proposta(app, supabase, "relativa", id('a'), "scarta");
    ASSERT_FALSE(fuori.has_value());
    EXPECT_EQ(fuori.error().tipo, TipoErrore::Argomenti);
    EXPECT_TRUE(registro().empty());
}

TEST_F(Proposte, SenzaScriptVaInstallato) {
    proposta(id('a'));
    EXPECT_EQ(gestisci(id('a'), "scarta"), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_EQ(gestisci(id('a'), "approva"), json({{"ok", false}, {"stato", "da-installare"}}));
}

TEST_F(Proposte, Scartare) {
    const auto script = metti_script("collega-supabase", "collega_supabase.py");
    VariabileTemporanea api("DORVANTA_SUPABASE_API", "http://127.0.0.1:9/");
    scena({{"scarta", {{"codice", 0}, {"errori", "avviso qualsiasi"}}}});
    // Discarding needs no listed proposal: an expired or pushed-out one goes as well.
    EXPECT_EQ(gestisci(id('a'), "scarta"), json({{"ok", true}, {"scartata", true}, {"messaggio", ""}}));
    ASSERT_EQ(registro().size(), 1u);
    EXPECT_EQ(registro()[0]["argv"], json({kit_finto(), script.string(), "scarta", id('a')}));
    EXPECT_EQ(registro()[0]["ambiente"]["DORVANTA_SUPABASE_API"], "http://127.0.0.1:9/");
    EXPECT_EQ(registro()[0]["cartella"], cartella.string());

    scena({{"scarta", {{"codice", 1}, {"errori", "{\"ok\":false}\nRIFIUTATO: proposta in uso da /home/x\n"}}}});
    EXPECT_EQ(gestisci(id('a'), "scarta"),
              json({{"ok", false}, {"scartata", false}, {"messaggio", "proposta in uso da /home/x"}}));
    EXPECT_TRUE(dialoghi.conferme().empty());
}

TEST_F(Proposte, ScartareSenzaPythonDiceCheNonParte) {
    metti_script("collega-supabase", "collega_supabase.py");
    VariabileTemporanea manca("VRK_PYTHON", (casa / "nessun-python").string());
    VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
    const auto esito = gestisci_proposta(app, supabase, cartella.string(), id('a'), "scarta");
    ASSERT_FALSE(esito.has_value());
    EXPECT_TRUE(esito.error().messaggio.starts_with("Il programma non parte: ")) << esito.error().messaggio;
}

TEST_F(Proposte, ApprovareSenzaPythonNonChiedeNiente) {
    metti_script("collega-supabase", "collega_supabase.py");
    proposta(id('a'));
    VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
    dialoghi.rispondi({true});
    EXPECT_EQ(gestisci(id('a'), "approva"), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    EXPECT_TRUE(dialoghi.conferme().empty());
    EXPECT_TRUE(registro().empty());
}

TEST_F(Proposte, ApprovareUnaScaduta) {
    metti_script("collega-supabase", "collega_supabase.py");
    proposta(id('a'), {}, supabase, Orologio::now() - std::chrono::hours(25));
    dialoghi.rispondi({true});
    EXPECT_EQ(gestisci(id('a'), "approva"),
              json({{"ok", false},
                    {"messaggio", "La proposta ha più di 24 ore: chiedi a Claude di rifarla, così vedi lo stato di adesso."}}));
    EXPECT_TRUE(registro().empty());
}

TEST_F(Proposte, ApprovareConLaConfermaScritta) {
    const auto script = metti_script("collega-vercel", "collega_vercel.py");
    proposta(id('a', "promuovi"), {{"testo", "Porto in produzione il deploy\tdi ieri"}, {"distruttiva", "true"}}, vercel);
    scena({{"esegui", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}, {"atteso", "SI"}}}},
                       {"uscita", "Fatto: deploy promosso."}}}});
    dialoghi.rispondi({true});
    EXPECT_EQ(gestisci(id('a', "promuovi"), "approva", vercel),
              json({{"ok", true}, {"incerto", false}, {"messaggio", "Fatto: deploy promosso."}}));
    const auto conferme = dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);  // "true" as a text is no boolean: one box, one typed answer
    EXPECT_EQ(conferme[0].titolo, "Fai questa azione su Vercel?");
    EXPECT_EQ(conferme[0].testo, "Porto in produzione il deploydi ieri");
    EXPECT_EQ(conferme[0].etichetta_ok, "Fai");
    EXPECT_EQ(conferme[0].etichetta_annulla, "Non adesso");
    const auto corse = registro();
    ASSERT_EQ(corse.size(), 1u);
    EXPECT_EQ(corse[0]["argv"], json({kit_finto(), script.string(), "esegui", id('a', "promuovi"), "--confermato"}));
    EXPECT_EQ(corse[0]["risposte"], json({"SI"}));
}

TEST_F(Proposte, DistruttivaChiedeDueVolte) {
    metti_script("collega-supabase", "collega_supabase.py");
    proposta(id('a', "sql"), {{"testo", std::string(901, 'y')}, {"distruttiva", true}});
    scena({{"esegui", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}, {"atteso", "SI"}},
                                   {{"domanda", "Scrivi CANCELLA per confermare: "}, {"atteso", "CANCELLA"}}}},
                       {"uscita", "Esito incerto: controlla su Supabase."},
                       {"codice", 5}}}});
    {
        LinguaTemporanea lingua(true);
        dialoghi.rispondi({true, false});
        EXPECT_EQ(gestisci(id('a', "sql"), "approva"), json({{"ok", false}, {"annullato", true}}));
        const auto conferme = dialoghi.conferme();
        ASSERT_EQ(conferme.size(), 2u);
        EXPECT_EQ(conferme[0].titolo, "Do this action on Supabase?");
        EXPECT_EQ(conferme[0].testo, std::string(900, 'y') + "...");
        EXPECT_EQ(conferme[1].titolo, "Second confirmation: data gets deleted");
        EXPECT_EQ(conferme[1].etichetta_ok, "Yes, delete");
        EXPECT_EQ(conferme[1].etichetta_annulla, "No");
        EXPECT_TRUE(registro().empty());
    }
    dialoghi.rispondi({true, true});
    EXPECT_EQ(gestisci(id('a', "sql"), "approva"),
              json({{"ok", false}, {"incerto", true}, {"messaggio", "Esito incerto: controlla su Supabase."}}));
    ASSERT_EQ(registro().size(), 1u);
    EXPECT_EQ(registro()[0]["risposte"], json({"SI", "CANCELLA"}));
}

TEST_F(Proposte, UnNoNonFaNiente) {
    metti_script("collega-supabase", "collega_supabase.py");
    const auto file = proposta(id('a'));
    dialoghi.rispondi({false});
    EXPECT_EQ(gestisci(id('a'), "approva"), json({{"ok", false}, {"annullato", true}}));
    EXPECT_TRUE(registro().empty());
    EXPECT_TRUE(fs::exists(file));
}

// An approval that outlives its wait may have been carried out: the answer says so and lists the
// proposals as the script's files stand, and the next approval's box warns before it runs again.
TEST_F(Proposte, UnApprovazioneSenzaRispostaNonSiRipeteAlBuio) {
    metti_script("collega-vercel", "collega_vercel.py");
    proposta(id('c', "rollback"), {{"testo", "Torno al deploy di ieri"}}, vercel);
    VariabileTemporanea limite("VRK_LIMITE_PROPOSTA", "1");
    scena({{"esegui", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}}}}, {"dormi", 4}}}});
    dialoghi.rispondi({true});
    const auto prima = gestisci(id('c', "rollback"), "approva", vercel);
    EXPECT_EQ(prima["ok"], false);
    EXPECT_EQ(prima["incerto"], true);
    EXPECT_EQ(prima["messaggio"],
              "Vercel ci sta mettendo troppo: l'azione forse è già stata fatta. Controlla su Vercel prima di riprovare.");
    ASSERT_EQ(prima["proposte"].size(), 1u);
    EXPECT_EQ(prima["proposte"][0]["id"], id('c', "rollback"));

    scena({{"esegui", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}}}}, {"uscita", "Fatto."}}}});
    for (const bool avvisa : {true, false}) {
        SCOPED_TRACE(avvisa);
        dialoghi.rispondi({true});
        EXPECT_EQ(gestisci(id('c', "rollback"), "approva", vercel)["ok"], true);
        const auto conferme = dialoghi.conferme();
        ASSERT_FALSE(conferme.empty());
        EXPECT_EQ(conferme.back().testo.starts_with("Attenzione: l'ultima volta questa azione non ha dato risposta"), avvisa);
        EXPECT_TRUE(conferme.back().testo.ends_with("Torno al deploy di ieri"));
    }
}

TEST_F(Proposte, UnoScriptCheFallisce) {
    metti_script("collega-supabase", "collega_supabase.py");
    proposta(id('a'));
    scena({{"esegui", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}}}},
                       {"errori", "RIFIUTATO: limite giornaliero raggiunto"},
                       {"codice", 3}}}});
    dialoghi.rispondi({true});
    EXPECT_EQ(gestisci(id('a'), "approva"),
              json({{"ok", false}, {"incerto", false}, {"messaggio", "limite giornaliero raggiunto"}}));
}

}  // namespace
}  // namespace vrk::fornitori
