#include "piattaforma/processo.hpp"
#include "piattaforma/json.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <thread>

namespace vrk {
namespace {

using namespace std::chrono_literals;
using namespace prova;
namespace pr = processo;

constexpr std::size_t dieci_mib = 10u << 20;

std::string motivo(std::size_t lunghezza) {
    std::string t(lunghezza, ' ');
    for (std::size_t i = 0; i < lunghezza; ++i) t[i] = static_cast<char>('a' + i % 4096 % 26);
    return t;
}

TEST(Esegui, CodiceEUsciteVuote) {
    auto r = pr::esegui(comando_figlio({"esci", "3"}), {});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 3);
    EXPECT_EQ(r->uscita, "");
    EXPECT_EQ(r->errori, "");
}

TEST(Esegui, DieciMibSuEntrambeLeUscite) {
    auto r = pr::esegui(comando_figlio({"scrivi", std::to_string(dieci_mib)}), {});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 0);
    ASSERT_EQ(r->uscita.size(), dieci_mib);
    ASSERT_EQ(r->errori.size(), dieci_mib);
    EXPECT_EQ(r->uscita, motivo(dieci_mib));
    EXPECT_EQ(r->errori, r->uscita);
}

TEST(Esegui, IngressoConsegnatoEChiuso) {
    struct Caso {
        const char* nome;
        std::string ingresso;
    };
    const Caso casi[] = {
        {"breve", "riga uno\nriga due\n"},
        {"oltre il buffer del tubo", motivo(3u << 20)},
        // An empty input is still a pipe, closed at once: a child reading to its end terminates.
        {"vuoto", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto r = pr::esegui(comando_figlio({"eco"}), {.ingresso = caso.ingresso, .limite = 20s});
        ASSERT_TRUE(r) << r.error().messaggio;
        EXPECT_EQ(r->uscita, caso.ingresso);
    }
}

TEST(Esegui, FiglioCheNonLeggeNonFermaLApplicazione) {
    // The child ends without reading: the writes fail with EPIPE instead of raising SIGPIPE.
    const auto ingresso = motivo(dieci_mib);
    auto r = pr::esegui(comando_figlio({"esci", "4"}), {.ingresso = ingresso});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 4);
}

TEST(Esegui, IlFiglioRiceveSigpipePredefinito) {
    pr::prepara_processi();
    auto r = pr::esegui(comando_figlio({"segnali"}), {});
    ASSERT_TRUE(r) << r.error().messaggio;
    ASSERT_TRUE(r->uscita.starts_with("SigIgn:")) << r->uscita;
    const auto maschera = std::stoull(r->uscita.substr(7), nullptr, 16);
    EXPECT_EQ(maschera & (1ull << (SIGPIPE - 1)), 0u);
}

TEST(Esegui, TempoScadutoUccideTuttoIlGruppo) {
    struct Caso {
        const char* nome;
        std::initializer_list<std::string> passi;
        std::chrono::nanoseconds limite;
    };
    CartellaTemporanea cartella;
    const auto file = (cartella / "gruppo").string();
    const Caso casi[] = {
        {"figlio e nipote", {"gruppo", file, "nipote", "30", "dormi", "30"}, 1s},
        {"figlio che ignora TERM", {"gruppo", file, "ignora_term", "nipote", "30", "dormi", "30"}, 1s},
        {"limite zero", {"gruppo", file, "dormi", "30"}, 0s},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::filesystem::remove(file);
        Cronometro cronometro;
        auto r = pr::esegui(comando_figlio(caso.passi), {.limite = caso.limite});
        const double durata = cronometro.secondi();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tipo, TipoErrore::TempoScaduto);
        EXPECT_EQ(r.error().messaggio, "Il programma non ha finito in tempo: riprova tra poco.");
        const double limite = std::chrono::duration<double>(caso.limite).count();
        EXPECT_GT(durata, limite);
        EXPECT_LT(durata, limite + 0.6);
        // The child is gone, so its file is there now or never: with a limit of zero it may have
        // been killed before it wrote it.
        const pid_t gruppo = gruppo_da_file(file, 0ms);
        if (gruppo > 0) {
            EXPECT_TRUE(gruppo_finito_entro(gruppo, 500ms));
            uccidi_gruppo(gruppo);
        }
    }
}

TEST(Esegui, NipoteCheTieneIlTuboNonTrattieneIlRisultato) {
    CartellaTemporanea cartella;
    const auto file = (cartella / "gruppo").string();
    Cronometro cronometro;
    auto r = pr::esegui(comando_figlio({"gruppo", file, "stampa", "ciao", "nipote", "30", "esci", "0"}), {});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_LT(cronometro.secondi(), 2.0);
    EXPECT_EQ(r->uscita, "ciao");
    // A normal end leaves alone what the child started: a Kit script may start a service.
    const pid_t gruppo = gruppo_da_file(file);
    EXPECT_FALSE(vivi_nel_gruppo(gruppo).empty());
    uccidi_gruppo(gruppo);
}

TEST(Esegui, AnnullamentoDaUnAltroThread) {
    pr::Annullamento annullamento;
    std::thread annulla([&] {
        std::this_thread::sleep_for(200ms);
        annullamento.annulla();
    });
    Cronometro cronometro;
    auto r = pr::esegui(comando_figlio({"dormi", "30"}), {.limite = 20s, .annullamento = &annullamento});
    annulla.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrore::Annullato);
    EXPECT_LT(cronometro.secondi(), 1.5);
}

TEST(Esegui, ProgrammaCheNonEsiste) {
    struct Caso {
        const char* programma;
    };
    const Caso casi[] = {{"/non/esiste/programma"}, {"programma-che-non-esiste-vrk"}, {""}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.programma);
        auto r = pr::esegui({.programma = caso.programma}, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tipo, TipoErrore::Avvio);
        EXPECT_EQ(r.error().codice, ENOENT);
    }
}

TEST(Esegui, CartellaDiLavoroCheNonEsisteNonParte) {
    auto r = pr::esegui({.programma = finto_figlio(), .cartella_lavoro = "/non/esiste"}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrore::Avvio);
}

TEST(Esegui, AmbienteArgomentiECartella) {
    CartellaTemporanea cartella;
    const auto file = (cartella / "registro.json").string();
    VariabileTemporanea tolta("VRK_PROVA_TOLTA", "x");
    VariabileTemporanea tenuta("VRK_PROVA_TENUTA", "y");
    pr::DescrizioneComando d = comando_figlio({"registra", file, "con spazio", ""});
    d.togli = {"VRK_PROVA_TOLTA", "VRK_PROVA_IMPOSTA"};
    d.imposta = {{"VRK_PROVA_IMPOSTA", "primo"}, {"VRK_PROVA_IMPOSTA", "secondo"}};
    d.cartella_lavoro = cartella.testo();
    ASSERT_TRUE(pr::esegui(d, {}));
    const auto dati = analizza_json(leggi_file(file).value_or(""));
    ASSERT_TRUE(dati);
    EXPECT_EQ((*dati)["argv"], json({finto_figlio(), "registra", file, "con spazio", ""}));
    EXPECT_EQ((*dati)["cartella"], cartella.testo());
    const auto& ambiente = (*dati)["ambiente"];
    EXPECT_FALSE(ambiente.contains("VRK_PROVA_TOLTA"));
    EXPECT_EQ(ambiente.value("VRK_PROVA_TENUTA", ""), "y");
    EXPECT_EQ(ambiente.value("VRK_PROVA_IMPOSTA", ""), "secondo");

    d.svuota_ambiente = true;
    ASSERT_TRUE(pr::esegui(d, {}));
    const auto vuoto = analizza_json(leggi_file(file).value_or(""));
    ASSERT_TRUE(vuoto);
    EXPECT_EQ((*vuoto)["ambiente"], json({{"VRK_PROVA_IMPOSTA", "secondo"}}));
}

TEST(Esegui, NomeNudoCercatoNelPathDelFiglio) {
    CartellaTemporanea cartella;
    std::filesystem::create_directories(cartella / "bin");
    std::filesystem::copy_file(finto_figlio(), cartella / "bin" / "figlio-vrk");
    pr::DescrizioneComando d{.programma = "figlio-vrk", .argomenti = {"stampa", "trovato"}};
    d.imposta = {{"PATH", "relativa:" + (cartella / "bin").string()}};
    auto r = pr::esegui(d, {});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->uscita, "trovato");

    // A relative or empty entry never makes the current folder a place to run programs from.
    d.imposta = {{"PATH", ":bin:."}};
    d.cartella_lavoro = cartella.testo();
    auto rifiutato = pr::esegui(d, {});
    ASSERT_FALSE(rifiutato);
    EXPECT_EQ(rifiutato.error().tipo, TipoErrore::Avvio);
}

TEST(Figlio, IlDistruttoreUccideEDRaccoglie) {
    CartellaTemporanea cartella;
    const auto file = (cartella / "gruppo").string();
    pid_t gruppo = 0;
    {
        auto figlio = pr::Figlio::avvia(comando_figlio({"gruppo", file, "nipote", "30", "dormi", "30"}));
        ASSERT_TRUE(figlio) << figlio.error().messaggio;
        gruppo = gruppo_da_file(file);
        ASSERT_EQ(gruppo, figlio->pid());
        auto spostato = std::move(*figlio);
        EXPECT_FALSE(figlio->in_corso());
        EXPECT_TRUE(spostato.in_corso());
    }
    EXPECT_TRUE(gruppo_finito_entro(gruppo, 500ms));
    uccidi_gruppo(gruppo);
}

TEST(Figlio, UsciteVersoUnNostroDescrittore) {
    CartellaTemporanea cartella;
    const auto log = (cartella / "uscite.log").string();
    prova::scrivi_file(log, "prima\n");
    Fd file(::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(file);
    pr::Flussi flussi{.ingresso = pr::Flusso::Nullo, .uscita = pr::Flusso::Descrittore, .errori = pr::Flusso::Descrittore};
    flussi.descrittori = {-1, file.get(), file.get()};
    auto figlio = pr::Figlio::avvia(comando_figlio({"stampa", "uscita\\n", "errori", "errore"}), flussi);
    ASSERT_TRUE(figlio) << figlio.error().messaggio;
    file.chiudi();
    ASSERT_EQ(figlio->attendi(), 0);
    EXPECT_EQ(prova::leggi_file(log), "prima\nuscita\nerrore");
    // A descriptor stream without its descriptor is the caller's mistake, refused before a start.
    const auto senza = pr::Figlio::avvia(comando_figlio({"esci", "0"}), {.uscita = pr::Flusso::Descrittore});
    ASSERT_FALSE(senza);
    EXPECT_EQ(senza.error().tipo, TipoErrore::Argomenti);
}

TEST(Figlio, AvviaStaccatoNonAspetta) {
    CartellaTemporanea cartella;
    const auto file = cartella / "gruppo";
    Cronometro cronometro;
    ASSERT_TRUE(pr::avvia_staccato(comando_figlio({"gruppo", file.string(), "dormi", "0.3"})));
    EXPECT_LT(cronometro.secondi(), 0.25);
    const pid_t gruppo = gruppo_da_file(file);
    EXPECT_GT(gruppo, 0);
    EXPECT_TRUE(gruppo_finito_entro(gruppo, 3s));
}

TEST(RegoleWindows, RigaDiComando) {
    struct Caso {
        std::string_view argomento, atteso;
    };
    const Caso casi[] = {
        {"semplice", "semplice"},
        {"", "\"\""},
        {"con spazio", "\"con spazio\""},
        {"tab\tqui", "\"tab\tqui\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
        {"C:\\senza\\spazi\\", "C:\\senza\\spazi\\"},
        {"a\\\\b c", "\"a\\\\b c\""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.argomento);
        EXPECT_EQ(pr::windows::argomento_riga(caso.argomento), caso.atteso);
    }
    const std::vector<std::string> argomenti = {"-x", "due parole"};
    EXPECT_EQ(pr::windows::riga_di_comando("C:\\Kit\\kit.exe", argomenti), "\"C:\\Kit\\kit.exe\" -x \"due parole\"");
}

TEST(RegoleWindows, CandidatiEBatch) {
    EXPECT_EQ(pr::windows::candidati_nome("claude", " C:\\Uno\\\\ ;;C:\\Due"),
              (std::vector<std::string>{"C:\\Uno\\claude.exe", "C:\\Uno\\claude.com", "C:\\Due\\claude.exe",
                                        "C:\\Due\\claude.com"}));
    EXPECT_EQ(pr::windows::candidati_nome("Node.EXE", "C:\\A"), (std::vector<std::string>{"C:\\A\\Node.EXE"}));
    EXPECT_TRUE(pr::windows::e_batch("C:\\Kit\\avvia.CMD"));
    EXPECT_TRUE(pr::windows::e_batch("avvia.bat"));
    EXPECT_FALSE(pr::windows::e_batch("avvia.exe"));
    EXPECT_FALSE(pr::posix::e_batch("avvia.cmd"));
    EXPECT_EQ(pr::posix::candidati_nome("node", ":/usr/bin::bin:/opt/x/"),
              (std::vector<std::string>{"/usr/bin/node", "/opt/x/node"}));
}

TEST(RegoleAmbiente, NomiPerSistema) {
    const pr::Ambiente base = {"Path=C:\\Windows", "TEMP=C:\\Temp", "KIT_X=1"};
    pr::DescrizioneComando d;
    d.togli = {"kit_x"};
    d.imposta = {{"PATH", "C:\\A"}};
    EXPECT_EQ(pr::windows::ambiente_figlio(base, d), (pr::Ambiente{"TEMP=C:\\Temp", "PATH=C:\\A"}));
    EXPECT_EQ(pr::posix::ambiente_figlio(base, d),
              (pr::Ambiente{"Path=C:\\Windows", "TEMP=C:\\Temp", "KIT_X=1", "PATH=C:\\A"}));
    d.svuota_ambiente = true;
    EXPECT_EQ(pr::posix::ambiente_figlio(base, d), (pr::Ambiente{"PATH=C:\\A"}));
    EXPECT_EQ(pr::valore_in(base, "TEMP"), "C:\\Temp");
    EXPECT_EQ(pr::valore_in(base, "TEM"), std::nullopt);
}

}  // namespace
}  // namespace vrk
