#include "app/comandi/argomenti.hpp"
#include "app/comandi/legame.hpp"
#include "app/comune/file.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vrk::comandi {
namespace {

const Comando& riga(std::string_view nome) {
    const Comando* comando = trova(nome);
    if (!comando) std::abort();
    return *comando;
}

guscio::Corpo corpo(std::string_view testo) { return *analizza_json(testo); }

struct Caso {
    std::string nome;
    guscio::Corpo corpo;
    std::optional<std::string> rifiuto;  // nothing: the arguments are accepted
};

void leggi_e_confronta(const Caso& caso) {
    SCOPED_TRACE(caso.nome + " " +
                 (std::holds_alternative<json>(caso.corpo) ? testo_json(std::get<json>(caso.corpo)) : "(byte)"));
    auto corpo = caso.corpo;
    const auto letti = leggi_argomenti(riga(caso.nome), corpo);
    if (caso.rifiuto) {
        ASSERT_FALSE(letti.has_value());
        EXPECT_EQ(letti.error().messaggio, *caso.rifiuto);
        EXPECT_EQ(letti.error().tipo, TipoErrore::Argomenti);
    } else {
        EXPECT_TRUE(letti.has_value()) << letti.error().messaggio;
    }
}

// The JSON cases live in a file that the page tests' fake bridge is held to as well, so that the
// two cannot drift apart: [command, body, rejection text or null].
TEST(LeggiArgomenti, RifiutiEAccettazioni) {
    const auto testo = comune::leggi_testo(std::string(VRK_CARTELLA_SORGENTI) + "/test/unita/comandi/rifiuti_argomenti.json");
    ASSERT_TRUE(testo);
    const auto casi = analizza_json(*testo);
    ASSERT_TRUE(casi && casi->is_array() && !casi->empty());
    for (const auto& c : *casi)
        leggi_e_confronta({c[0].get<std::string>(), c[1], c[2].is_null() ? std::nullopt : std::optional(c[2].get<std::string>())});
}

// A byte payload cannot hold keys, optional ones included; without arguments it is ignored.
TEST(LeggiArgomenti, CorpoDiByte) {
    const Caso casi[] = {
        {"chat_invia", guscio::Byte{"cartella"},
         "command chat_invia expected a value for key cartella but the IPC call used a bytes payload"},
        {"impostazioni_app", guscio::Byte{""},
         "command impostazioni_app expected a value for key auto but the IPC call used a bytes payload"},
        {"stop_stato", guscio::Byte{"x"}, std::nullopt},
    };
    for (const auto& caso : casi) leggi_e_confronta(caso);
}

// Bodies of the shape that modules write, bound to real rows.
json ricevuti;

Esito<json> impostazioni(std::optional<bool> automatico, std::optional<std::string> modello) {
    ricevuti = {{"auto", automatico ? json(*automatico) : json("nessuno")},
                {"modello", modello ? json(*modello) : json("nessuno")}};
    return json("fatto");
}
Esito<void> verifica(std::string cartella, std::optional<double> azienda) {
    ricevuti = {{"cartella", cartella}, {"azienda", azienda ? json(*azienda) : json("nessuna")}};
    return {};
}
Esito<std::string> salva(const std::string& cartella, std::string pezzo, std::vector<json> risposte) {
    ricevuti = {{"cartella", cartella}, {"pezzo", pezzo}, {"risposte", risposte}};
    return std::string("salvate");
}
Esito<json> kit(guscio::Applicazione&, std::string cartella, std::vector<std::string> argomenti) {
    ricevuti = {{"cartella", cartella}, {"argomenti", argomenti}};
    return errore(TipoErrore::Figlio, "uscito con 3");
}

struct CasoLegato {
    std::string_view nome;
    Legame legame;
    std::string_view corpo;
    std::string_view ricevuti;
    Esito<json> risposta;
};

TEST(Lega, IValoriArrivanoAlCorpoTipizzati) {
    const CasoLegato casi[] = {
        {"impostazioni_app", lega<&impostazioni>, "{}", R"({"auto":"nessuno","modello":"nessuno"})", json("fatto")},
        {"impostazioni_app", lega<&impostazioni>, R"({"auto":false})", R"({"auto":false,"modello":"nessuno"})", json("fatto")},
        {"impostazioni_app", lega<&impostazioni>, R"({"modello":"opus"})", R"({"auto":"nessuno","modello":"opus"})", json("fatto")},
        // JSON null on an optional argument reads as "none": no company chosen.
        {"fatture_verifica", lega<&verifica>, R"({"cartella":"/c","azienda":null})", R"({"cartella":"/c","azienda":"nessuna"})", json(nullptr)},
        {"fatture_verifica", lega<&verifica>, R"({"cartella":"/c","azienda":12})", R"({"cartella":"/c","azienda":12.0})", json(nullptr)},
        {"domande_salva", lega<&salva>, R"({"cartella":"/c","pezzo":"p","risposte":[{"id":"a","testo":"t"}]})",
         R"({"cartella":"/c","pezzo":"p","risposte":[{"id":"a","testo":"t"}]})", json("salvate")},
        // A record given as a list reaches the body as the object of its fields.
        {"domande_salva", lega<&salva>, R"({"cartella":"/c","pezzo":"p","risposte":[["a","t"]]})",
         R"({"cartella":"/c","pezzo":"p","risposte":[{"id":"a","testo":"t"}]})", json("salvate")},
        {"esegui_kit", lega<&kit>, R"({"cartella":"/c","argomenti":["stato","--json"]})", R"({"cartella":"/c","argomenti":["stato","--json"]})",
         errore(TipoErrore::Figlio, "uscito con 3")},
    };
    prova::GuscioFinto guscio;
    Registro registro;
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.nome) + " " + std::string(caso.corpo));
        guscio::Corpo dati = corpo(caso.corpo);
        auto valori = leggi_argomenti(riga(caso.nome), dati);
        ASSERT_TRUE(valori.has_value());
        Contesto contesto{guscio.app, registro, *valori};
        ricevuti = nullptr;
        const auto risposta = caso.legame.esegui(contesto);
        EXPECT_EQ(ricevuti, *analizza_json(caso.ricevuti));
        ASSERT_EQ(risposta.has_value(), caso.risposta.has_value());
        if (risposta)
            EXPECT_EQ(*risposta, *caso.risposta);
        else
            EXPECT_EQ(risposta.error().messaggio, caso.risposta.error().messaggio);
    }
}

// The compiler's check of a body against its row, seen from here.
consteval const Comando& riga_costante(std::string_view nome) {
    for (const Comando& c : comandi)
        if (c.nome == nome) return c;
    throw "not a command";
}

Esito<json> solo_testi(std::string, std::string) { return json(nullptr); }
Esito<json> con_chat(chat::Chat&, std::string, std::string) { return json(nullptr); }
Esito<json> chat_condivisa(guscio::Applicazione&, std::shared_ptr<chat::Chat>, std::string, std::string) {
    return json(nullptr);
}
Esito<json> record_invertiti(aggiornamento::Aggiornamento&, chat::Chat&) { return json(nullptr); }
Esito<json> record_in_ordine(chat::Chat&, aggiornamento::Aggiornamento&) { return json(nullptr); }
Esito<json> flag_obbligatorio(bool, std::optional<std::string>) { return json(nullptr); }

static_assert(corrisponde(lega<&con_chat>.firma, riga_costante("chat_invia")));
static_assert(corrisponde(lega<&chat_condivisa>.firma, riga_costante("chat_invia")));
static_assert(!corrisponde(lega<&solo_testi>.firma, riga_costante("chat_invia")));  // the record is missing
static_assert(corrisponde(lega<&record_in_ordine>.firma, riga_costante("aggiornamento_installa")));
static_assert(!corrisponde(lega<&record_invertiti>.firma, riga_costante("aggiornamento_installa")));
static_assert(!corrisponde(lega<&flag_obbligatorio>.firma, riga_costante("impostazioni_app")));  // auto is optional
static_assert(corrisponde(lega<&impostazioni>.firma, riga_costante("impostazioni_app")));
static_assert(corrisponde(non_disponibile.firma, riga_costante("chat_invia")));

}  // namespace
}  // namespace vrk::comandi
