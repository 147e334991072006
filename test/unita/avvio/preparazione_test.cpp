#include "app/avvio/avvio.hpp"
#include "piattaforma/json.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk::avvio {
namespace {

using guscio::Dimensione;
using guscio::Monitor;

// A window that answers as told and notes every request.
class FinestraFinta : public guscio::Finestra {
public:
    std::optional<Monitor> corrente, principale;
    std::optional<Dimensione> esterna, interna;
    std::vector<std::string> richieste;

    std::optional<Monitor> monitor_corrente() override { return corrente; }
    std::optional<Monitor> monitor_principale() override { return principale; }
    std::optional<Dimensione> dimensione_esterna() override { return esterna; }
    std::optional<Dimensione> dimensione_interna() override { return interna; }
    bool imposta_dimensione_minima(Dimensione d) override { return nota("minima", d.larghezza, d.altezza); }
    bool imposta_dimensione(Dimensione d) override { return nota("dimensione", d.larghezza, d.altezza); }
    bool imposta_posizione(std::int64_t x, std::int64_t y) override { return nota("posizione", x, y); }
    void centra() override { richieste.emplace_back("centra"); }
    void mostra() override {}
    void metti_a_fuoco() override {}

private:
    bool nota(std::string_view cosa, std::int64_t a, std::int64_t b) {
        richieste.push_back(std::string(cosa) + " " + std::to_string(a) + "x" + std::to_string(b));
        return false;  // a refused request changes nothing of what follows
    }
};

TEST(AdattaFinestra, Casi) {
    struct Caso {
        std::string_view nome;
        std::optional<Monitor> corrente, principale;
        std::optional<Dimensione> esterna, interna;
        std::vector<std::string> attese;
    };
    const Monitor piccolo{{0, 0, 1280, 720}, 1.0};
    const Caso casi[] = {
        {"1280 per 720", piccolo, std::nullopt, Dimensione{1136, 799}, Dimensione{1120, 760},
         {"minima 980x665", "dimensione 1120x665", "posizione 72x8"}},
        {"c'è spazio", Monitor{{100, 50, 1920, 1080}, 1.0}, std::nullopt, Dimensione{1136, 799}, Dimensione{1120, 760},
         {"posizione 492x190"}},
        {"solo il principale", std::nullopt, piccolo, Dimensione{1136, 799}, Dimensione{1120, 760},
         {"minima 980x665", "dimensione 1120x665", "posizione 72x8"}},
        {"scala 2", Monitor{{0, 0, 2000, 1400}, 2.0}, std::nullopt, Dimensione{2272, 1598}, Dimensione{2240, 1520},
         {"minima 1936x1290", "dimensione 1936x1290", "posizione 16x16"}},
        {"troppo stretta", Monitor{{0, 0, 500, 300}, 1.0}, std::nullopt, Dimensione{1136, 799}, Dimensione{1120, 760},
         {"minima 468x245", "dimensione 468x245", "posizione 8x8"}},
        {"area più piccola del margine", Monitor{{0, 0, 10, 10}, 1.0}, std::nullopt, Dimensione{1136, 799},
         Dimensione{1120, 760}, {"minima 0x0", "dimensione 0x0", "posizione 5x5"}},
        {"nessun monitor", std::nullopt, std::nullopt, Dimensione{1136, 799}, Dimensione{1120, 760}, {}},
        {"dimensioni sconosciute", piccolo, std::nullopt, Dimensione{1136, 799}, std::nullopt, {}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        FinestraFinta finestra;
        finestra.corrente = caso.corrente;
        finestra.principale = caso.principale;
        finestra.esterna = caso.esterna;
        finestra.interna = caso.interna;
        adatta_finestra(finestra);
        EXPECT_EQ(finestra.richieste, caso.attese);
    }
}

}  // namespace
}  // namespace vrk::avvio

namespace vrk::avvio {
namespace {

using prova::CartellaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(LinguaDiAvvio, Casi) {
    CartellaTemporanea casa;
    const auto file = (casa / "app.json").string();
    struct Caso {
        bool secco;
        std::optional<std::string> vrk_lingua, salvata;
        std::string_view attesa;
    };
    const Caso casi[] = {
        {false, "en", "it", "it"},  // outside dry-run mode the switch is not read
        {true, " en ", "it", "en"},
        {true, "EN", "en", "en"},
        {true, "EN", std::nullopt, "it"},
        {true, std::nullopt, " en ", "en"},
        {false, std::nullopt, "fr", "it"},
        {false, std::nullopt, std::nullopt, "it"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.vrk_lingua.value_or("-") + " " + caso.salvata.value_or("-"));
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", caso.secco ? std::optional<std::string>("1") : std::nullopt);
        VariabileTemporanea lingua("VRK_LINGUA", caso.vrk_lingua);
        scrivi_file(file, caso.salvata ? json{{"lingua", *caso.salvata}}.dump() : "{}");
        EXPECT_EQ(lingua_di_avvio(file), caso.attesa);
    }
    VariabileTemporanea lingua("VRK_LINGUA", std::nullopt);
    EXPECT_EQ(lingua_di_avvio(std::nullopt), "it");
}

}  // namespace
}  // namespace vrk::avvio
