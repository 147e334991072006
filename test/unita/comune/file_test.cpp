#include "app/comune/file.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

namespace vrk::comune {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;

TEST(FileDati, Percorsi) {
    EXPECT_EQ(cartella_collegamento("/home/mario", "google"), "/home/mario/dorvanta/collegamenti/google");
    EXPECT_EQ(cartella_segreti("/home/mario/"), "/home/mario/.config/dorvanta/segreti");
    EXPECT_EQ(file_pannello_modulo("/home/mario/Progetto", "outlook"), "/home/mario/Progetto/.vrk/pannello/outlook.json");
}

TEST(LeggiJsonPiccolo, Casi) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "numero.json", "42");
    prova::scrivi_file(c / "al-limite.json", "42" + std::string(262144 - 2, ' '));
    prova::scrivi_file(c / "oltre.json", "42" + std::string(262145 - 2, ' '));
    prova::scrivi_file(c / "rotto.json", "{\"a\":");
    fs::create_symlink(c / "numero.json", c / "link.json");
    fs::create_directory(c / "cartella.json");
    ASSERT_EQ(::mkfifo((c / "fifo.json").c_str(), 0600), 0);

    struct Caso {
        const char* nome;
        std::optional<json> atteso;
    };
    const Caso casi[] = {
        {"numero.json", json(42)},
        {"al-limite.json", json(42)},
        {"oltre.json", std::nullopt},
        {"rotto.json", std::nullopt},
        {"link.json", std::nullopt},
        {"cartella.json", std::nullopt},
        {"fifo.json", std::nullopt},  // neither read nor waited on
        {"manca.json", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(leggi_json_piccolo((c / caso.nome).string(), massimo_tetti), caso.atteso);
    }
}

// A FIFO or a device in a file's place reads as nothing, at once; a link to a file is followed.
TEST(LeggiTesto, SoloFileRegolari) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "file.json", R"({"a":1})");
    fs::create_symlink(c / "file.json", c / "link.json");
    ASSERT_EQ(::mkfifo((c / "fifo.json").c_str(), 0600), 0);
    fs::create_directories(c / "cartella");
    const std::pair<std::string, std::optional<std::string>> casi[] = {
        {(c / "file.json").string(), R"({"a":1})"},
        {(c / "link.json").string(), R"({"a":1})"},
        {(c / "fifo.json").string(), std::nullopt},
        {"/dev/zero", std::nullopt},
        {(c / "cartella").string(), std::nullopt},
        {(c / "manca.json").string(), std::nullopt},
    };
    for (const auto& [percorso, atteso] : casi) {
        SCOPED_TRACE(percorso);
        EXPECT_EQ(leggi_testo(percorso), atteso);
        // A script or a marker counts as there only as a file that can be read as one.
        EXPECT_EQ(e_file_esistente(percorso), atteso.has_value());
    }
    EXPECT_EQ(leggi_json((c / "fifo.json").string()), json::object());
}

TEST(LeggiCoda, LUltimaParteARigheIntere) {
    CartellaTemporanea c;
    struct Caso {
        std::string_view nome, contenuto;
        std::size_t massimo;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {"entra tutto", "uno\ndue\ntre\n", 12, "uno\ndue\ntre\n"},
        {"la finestra comincia a capo", "uno\ndue\ntre\n", 8, "due\ntre\n"},
        {"la riga tagliata resta fuori", "uno\ndue\ntre\n", 7, "tre\n"},
        {"senza a capo finale", "uno\ndue\ntre", 6, "tre"},
        {"una sola riga troppo lunga", "abcdefghij", 4, ""},
        {"vuoto", "", 4, ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        prova::scrivi_file(c / "log", caso.contenuto);
        EXPECT_EQ(leggi_coda((c / "log").string(), caso.massimo), caso.atteso);
    }
    ASSERT_EQ(::mkfifo((c / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(leggi_coda((c / "fifo").string()), std::nullopt);
    EXPECT_EQ(leggi_coda((c / "manca").string()), std::nullopt);
    // Past the real bound the end is still there.
    prova::scrivi_log_oltre(c / "grande.log", massimo_testo + 1024, "penultima\nultima\n");
    const auto coda = leggi_coda((c / "grande.log").string());
    ASSERT_TRUE(coda);
    EXPECT_EQ(*coda, "penultima\nultima\n");
}

TEST(LeggiJson, SoloOggetti) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "oggetto.json", R"({"a":[1]})");
    prova::scrivi_file(c / "lista.json", "[1]");
    prova::scrivi_file(c / "rotto.json", "{");
    fs::create_symlink(c / "oggetto.json", c / "link.json");
    EXPECT_EQ(leggi_json((c / "oggetto.json").string()), json::parse(R"({"a":[1]})"));
    EXPECT_EQ(leggi_json((c / "link.json").string()), json::parse(R"({"a":[1]})"));
    EXPECT_EQ(leggi_json((c / "lista.json").string()), json::object());
    EXPECT_EQ(leggi_json((c / "rotto.json").string()), json::object());
    EXPECT_EQ(leggi_json((c / "manca.json").string()), json::object());
}

TEST(LeggiPannelloModulo, SoloIlFormatoGiusto) {
    CartellaTemporanea c;
    const auto file = fs::path(file_pannello_modulo(c.testo(), "outlook"));
    struct Caso {
        std::string contenuto;
        bool trovato;
    };
    const Caso casi[] = {
        {R"({"formato":"velandrino-collegamento/1","account":"a"})", true},
        {R"({"formato":"velandrino-collegamento/2"})", false},
        {R"({"account":"a"})", false},
        {R"(["velandrino-collegamento/1"])", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        prova::scrivi_file(file, caso.contenuto);
        const auto record = leggi_pannello_modulo(c.testo(), "outlook");
        ASSERT_EQ(record.has_value(), caso.trovato);
        if (record) {
            EXPECT_EQ(*record, json::parse(caso.contenuto));
        }
    }
}

TEST(LeggiTetti, Casi) {
    constexpr auto massimo = std::numeric_limits<std::uint64_t>::max();
    struct Caso {
        const char* nome;
        std::optional<std::string> file;  // nothing: no caps file
        bool marcatore_file, marcatore_cartella;
        bool accese;
        std::uint64_t al_giorno;
    };
    const Caso casi[] = {
        {"L2 con 12", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":12}})", false, false, true, 12},
        {"spente da file", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":12}})", true, false, false, 0},
        {"spente da cartella", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":12}})", false, true, false, 0},
        {"altro livello", R"({"outlook":{"livello_massimo":"L1","max_azioni_l2_giorno":12}})", false, false, false, 0},
        {"livello in minuscolo", R"({"outlook":{"livello_massimo":"l2"}})", false, false, false, 0},
        {"senza numero", R"({"outlook":{"livello_massimo":"L2"}})", false, false, true, 5},
        {"numero come testo", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":"12"}})", false, false, true, 5},
        {"frazione", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":3.9}})", false, false, true, 3},
        {"negativo", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":-2}})", false, false, true, 0},
        {"negativo con frazione", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":-0.5}})", false, false, true, 0},
        {"enorme", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":1e30}})", false, false, true, massimo},
        {"massimo intero", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":18446744073709551615}})", false, false, true, massimo},
        {"altro servizio", R"({"google":{"livello_massimo":"L2"}})", false, false, false, 0},
        {"voce non oggetto", R"({"outlook":"L2"})", false, false, false, 0},
        {"file lista", R"([{"outlook":{"livello_massimo":"L2"}}])", false, false, false, 0},
        {"file troppo grande", R"({"outlook":{"livello_massimo":"L2"}})" + std::string(262144, ' '), false, false, false, 0},
        {"nessun file", std::nullopt, false, false, false, 0},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CartellaTemporanea home;
        if (caso.file) prova::scrivi_file(home / "dorvanta" / "controllo" / "tetti.json", *caso.file);
        const auto marcatore = home / "dorvanta" / "collegamenti" / "outlook" / "azioni-spente";
        if (caso.marcatore_file) prova::scrivi_file(marcatore, "");
        if (caso.marcatore_cartella) fs::create_directories(marcatore);
        const auto tetti = leggi_tetti(home.testo(), "outlook");
        EXPECT_EQ(tetti.accese, caso.accese);
        EXPECT_EQ(tetti.al_giorno, caso.al_giorno);
    }
    EXPECT_EQ(json(Tetti{.accese = true, .al_giorno = 12}), json::parse(R"({"accese":true,"al_giorno":12})"));
}

TEST(LeggiTetti, MarcatoreComeLinkInterrotto) {
    CartellaTemporanea home;
    prova::scrivi_file(home / "dorvanta" / "controllo" / "tetti.json", R"({"outlook":{"livello_massimo":"L2"}})");
    fs::create_directories(home / "dorvanta" / "collegamenti" / "outlook");
    fs::create_symlink(home / "non-esiste", home / "dorvanta" / "collegamenti" / "outlook" / "azioni-spente");
    EXPECT_FALSE(leggi_tetti(home.testo(), "outlook").accese);
}

TEST(FreniPresenti, Casi) {
    struct Caso {
        const char* nome;
        bool nella_home, home_cartella, home_link_cartella, nel_kit;
        bool atteso;
    };
    const Caso casi[] = {
        {"solo nel Kit", false, false, false, true, true},
        {"nella home", true, false, false, false, true},
        {"nessuno", false, false, false, false, false},
        {"nella home una cartella", false, true, false, false, false},
        {"nella home un link a una cartella", false, false, true, false, false},
        {"cartella nella home, file nel Kit", false, true, false, true, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CartellaTemporanea home, kit;
        const auto freni = home / "dorvanta" / "controllo" / "freni.py";
        if (caso.nella_home) prova::scrivi_file(freni, "");
        if (caso.home_cartella) fs::create_directories(freni);
        if (caso.home_link_cartella) {
            fs::create_directories(freni.parent_path());
            fs::create_directory_symlink(home.percorso(), freni);
        }
        if (caso.nel_kit) prova::scrivi_file(kit / "moduli" / "autonomia" / "freni.py", "");
        EXPECT_EQ(freni_presenti(home.testo(), kit.testo()), caso.atteso);
    }
}

TEST(NomeOSenzaNome, Casi) {
    std::string accentate;
    for (int i = 0; i < 80; ++i) accentate += "è";
    std::string sessanta_accentate;
    for (int i = 0; i < 60; ++i) sessanta_accentate += "è";
    struct Caso {
        std::string ingresso, atteso;
    };
    const Caso casi[] = {
        {"Mario\t\nRossi", "Mario Rossi"},
        {"  Mario \u00a0 Rossi  ", "Mario Rossi"},
        {std::string(80, 'a'), std::string(60, 'a')},
        {accentate, sessanta_accentate},
        {"Ma\x01rio\x7f\u0085", "Mario"},
        {"   ", "(senza nome)"},
        {"", "(senza nome)"},
        {"\x01\x02", "(senza nome)"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(nome_o_senza_nome(caso.ingresso), caso.atteso);
    }
    imposta_inglese(true);
    EXPECT_EQ(nome_o_senza_nome(" \t"), "(no name)");
    imposta_inglese(false);
}

TEST(TestiInArrayJson, InOrdine) {
    EXPECT_EQ(testi_in_array_json({"b", "a", "b"}), json::parse(R"(["b","a","b"])"));
    EXPECT_EQ(testi_in_array_json({}), json::array());
}

unsigned modo(const fs::path& p) {
    struct stat info{};
    return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
}

TEST(ScriviJsonAtomico, CreaLaCartellaEScriveCompatto) {
    CartellaTemporanea c;
    const auto file = c / "nuova" / "sotto" / "app.json";
    ASSERT_TRUE(scrivi_json_atomico(file.string(), json::parse(R"({"b":[1, 2],"a":"x"})")));
    EXPECT_EQ(prova::leggi_file(file), R"({"a":"x","b":[1,2]})");
    EXPECT_FALSE(fs::exists(c / "nuova" / "sotto" / "app.json.tmp"));
    EXPECT_EQ(modo(file), 0600u);

    ASSERT_TRUE(scrivi_json_atomico(file.string(), json("sostituito")));
    EXPECT_EQ(prova::leggi_file(file), "\"sostituito\"");
}

TEST(ScriviJsonAtomico, RinominaFallita) {
    // A target that is a folder with something in it cannot be replaced by a rename.
    struct Caso {
        const char* nome;
        const char* temporaneo;
    };
    const Caso casi[] = {
        {"app.json", "app.json.tmp"},
        {".velandrino-app.json", ".velandrino-app.json.tmp"},
        {"stato", "stato.json.tmp"},
        {"stato.txt", "stato.json.tmp"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CartellaTemporanea c;
        prova::scrivi_file(c / caso.nome / "dentro", "vecchio");
        const auto esito = scrivi_json_atomico((c / caso.nome).string(), json::object());
        ASSERT_FALSE(esito);
        EXPECT_FALSE(esito.error().messaggio.empty());
        EXPECT_EQ(prova::leggi_file(c / caso.nome / "dentro"), "vecchio");
        EXPECT_EQ(prova::leggi_file(c / caso.temporaneo), "{}");
    }
}

TEST(ScriviJsonAtomico, CartellaImpossibile) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "file", "");
    const auto esito = scrivi_json_atomico((c / "file" / "app.json").string(), json::object());
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().codice, ENOTDIR);
}

TEST(StatoCartella, Casi) {
    CartellaTemporanea c;
    fs::create_directory(c / "vuota");
    fs::create_directory(c / "mac");
    prova::scrivi_file(c / "mac" / ".DS_Store", "");
    prova::scrivi_file(c / "mac" / ".localized", "");
    prova::scrivi_file(c / "piena" / "x", "");
    prova::scrivi_file(c / "nascosto" / ".git", "");
    prova::scrivi_file(c / "strana" / "\xff\xfe", "");
    prova::scrivi_file(c / "file", "");
    fs::create_directory_symlink(c / "piena", c / "link");

    struct Caso {
        const char* nome;
        const char* atteso;
    };
    const Caso casi[] = {
        {"vuota", "vuota"}, {"mac", "vuota"}, {"piena", "ok"}, {"nascosto", "ok"}, {"strana", "ok"},
        {"file", "mancante"}, {"manca", "mancante"}, {"link", "ok"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(stato_cartella((c / caso.nome).string()), caso.atteso);
    }
}

TEST(StatoCartella, NonElencabile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
    CartellaTemporanea c;
    fs::create_directory(c / "chiusa");
    fs::permissions(c / "chiusa", fs::perms::none);
    EXPECT_EQ(stato_cartella((c / "chiusa").string()), "ok");
}

}  // namespace
}  // namespace vrk::comune
