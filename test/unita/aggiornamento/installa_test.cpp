/*
 * Runs whole installations against a test server and a temporary home, then tests the helpers that
 * wait for running programs and start the installer. The fixture turns a signed test file into a
 * release, marks an installation as under way and calls the installing function directly. Results
 * are read from what that call leaves behind: the phase in the shared state, the state file, the
 * log, the cache folder and the count of exits. A release must be prepared through the fixture
 * first, since that step also sets the signature roots and the route that serves the file.
 */
#include "aiuto.hpp"

#include "app/aggiornamento/interno.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace vrk::aggiornamento {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova::VariabileTemporanea;
using prova_aggiornamento::firmato;
using prova_aggiornamento::ServerProva;

// Gives an empty text for a phase that is not an error, so a comparison with a reason also fails
// when the installation did not end in an error.
std::string motivo(const Fase& f) {
    const auto* guasto = std::get_if<fase::Errore>(&f);
    return guasto ? guasto->motivo : "";
}

// The temporary home is a base class, so it exists before the server, the shell and the update
// state are built and outlives them.
class Installazione_ : public ::testing::Test, protected prova::CasaProva {
protected:
    ServerProva server;
    prova::GuscioFinto guscio;
    Aggiornamento aggiornamento;
    int uscite = 0;
    // Optional because the path is known once a release is made. On a second release emplace
    // destroys the old value before building the new one, so two settings of the same variable
    // never overlap.
    std::optional<VariabileTemporanea> radici;
    Attese attese{};
    // Zero means no pause before the exit; the first test raises it to measure that pause.
    std::chrono::milliseconds prima_di_uscire{0};

    Installazione_() {
        // Exits are counted instead of ending the test process.
        guscio.app.esci = [this] { ++uscite; };
    }
    // The release of an installer from firma_prova.sh, served by the test server.
    Rilascio rilascio(const fs::path& cartella, std::string versione = "0.5.14") {
        const auto file = cartella / "installatore.exe";
        radici.emplace("VRK77_FIRMA_RADICI", (cartella / "radici.pem").string());
        server.rotte({{"/download/installer.exe", {{"file", file.string()}}}});
        Rilascio r;
        r.versione = std::move(versione);
        r.url = server.base() + "/download/installer.exe";
        // Size and digest come from the file itself, so the release matches what is served until a
        // test alters it. The version is just what the release declares: passing another one
        // leaves the file as it was.
        r.byte = fs::file_size(file);
        r.sha256 = *sha256_del_file(file.string());
        return r;
    }
    void installa(const Rilascio& r) {
        // The flag goes up before the call because the tests expect to find it lowered afterwards,
        // on success and on refusal alike. The lock is a temporary that ends with this statement,
        // so the installation can take it again.
        aggiornamento.stato->blocca()->installazione_in_corso = true;
        installa_aggiornamento({guscio.app, aggiornamento.stato, aggiornamento.annulla, attese, prima_di_uscire}, r);
    }
    Fase fase_attuale() { return aggiornamento.stato->blocca()->fase; }
    fs::path cache() { return cartella_cache_aggiornamento(); }
    std::string registro() { return prova::leggi_file(percorso_registro()).value_or(""); }
};

TEST_F(Installazione_, ASeccoControllaRegistraENonLancia) {
    // Leftovers to replace: the postponement of 0.5.14 must go, and the record of 0.1 must give
    // way to the new one.
    prova::scrivi_file(percorso_stato_file(), R"({"rimandata":{"versione":"0.5.14","fino":1},"installata":{"versione":"0.1"}})");
    prima_di_uscire = 1500ms;
    const auto r = rilascio(firmato("0.5.14"));
    const auto inizio = std::chrono::steady_clock::now();
    installa(r);
    EXPECT_GE(std::chrono::steady_clock::now() - inizio, 1500ms);
    EXPECT_TRUE(std::holds_alternative<fase::Riavvio>(fase_attuale())) << in_json(fase_attuale());
    EXPECT_EQ(uscite, 1);
    EXPECT_FALSE(aggiornamento.stato->blocca()->installazione_in_corso);
    const auto installatore = cache() / "Velandrino-VRK77-Windows-0.5.14.exe";
    EXPECT_TRUE(fs::exists(installatore));
    EXPECT_FALSE(fs::exists(cache() / "Velandrino-VRK77-Windows-0.5.14.part"));
    // The cache folder is open to its owner alone, with no permission for group or others.
    EXPECT_EQ(fs::status(cache()).permissions() & fs::perms::all, fs::perms::owner_all);

    const auto file = leggi_stato_file();
    EXPECT_FALSE(file.contains("rimandata"));
    EXPECT_EQ(file["installata"]["versione"], "0.5.14");
    EXPECT_EQ(file["installata"]["da"], "0.5.13");
    EXPECT_EQ(file["installata"]["quando"].get<std::string>().size(), 24u);
    // This mark is added by aggiornamento_visto, so a fresh record must not carry it yet.
    EXPECT_FALSE(file["installata"].contains("annunciata"));
    EXPECT_NE(registro().find(" installer 0.5.14 controllato \u00B7 lo lancio e chiudo l'app\n"), std::string::npos) << registro();
    const auto stub = prova::leggi_file(casa / "installer-stub.log").value_or("");
    EXPECT_NE(stub.find("AVREBBE ESEGUITO: installer " + installatore.string() + " /P /UPDATE /R (a secco: non lanciato)\n"),
              std::string::npos)
        << stub;
}

TEST_F(Installazione_, LeProveRifiutate) {
    struct Caso {
        std::string nome;
        fs::path cartella;
        std::string versione;
        bool sha_sbagliato;
        std::string motivo, messaggio;
        bool resta;
    };
    const Caso casi[] = {
        {"digest diverso", firmato("0.5.14"), "0.5.14", true, "sha256", "sha256 ", false},
        {"versione nel file diversa", firmato("0.5.14.0"), "0.5.14", false, "versione",
         "nell'installer c'è la 0.5.14.0, versione.json dice 0.5.14", false},
        {"senza marca temporale", firmato("0.5.14", {"--senza-marca"}), "0.5.14", false, "firma", "firma senza marca temporale", false},
        {"versione non rigorosa", firmato("0.5.14"), "0.5", false, "versione", "versione non valida", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto r = rilascio(caso.cartella, caso.versione);
        if (caso.sha_sbagliato) r.sha256 = std::string(64, 'a');
        installa(r);
        EXPECT_EQ(motivo(fase_attuale()), caso.motivo);
        EXPECT_NE(registro().find("aggiornamento a " + caso.versione + " non riuscito \u00B7 " + caso.motivo + " \u00B7 " + caso.messaggio),
                  std::string::npos)
            << registro();
        // No row leaves its installer in the cache, unlike a cancellation after the checks, which
        // keeps the file.
        EXPECT_EQ(fs::exists(cache() / nome_installatore(caso.versione)), caso.resta);
        EXPECT_EQ(uscite, 0);
        EXPECT_FALSE(aggiornamento.stato->blocca()->installazione_in_corso);
        EXPECT_FALSE(leggi_stato_file().contains("installata"));
    }
}

TEST_F(Installazione_, AnnullatoDopoLaFirmaLasciaLInstallerControllato) {
    const auto r = rilascio(firmato("0.5.14"));
    std::atomic<bool> fine{false};
    // Cancels from a second thread as soon as the phase shows that checking has begun. The fine
    // flag ends the wait if the installation returns without that phase being seen; without it the
    // join below could block forever.
    std::thread osserva([&] {
        while (!fine && !std::holds_alternative<fase::Verifico>(fase_attuale())) std::this_thread::sleep_for(1ms);
        *aggiornamento.annulla = true;
    });
    installa(r);
    fine = true;
    osserva.join();
    EXPECT_EQ(motivo(fase_attuale()), "annullato");
    EXPECT_NE(registro().find("non riuscito \u00B7 annullato \u00B7 annullato prima di installare"), std::string::npos);
    EXPECT_TRUE(fs::exists(cache() / "Velandrino-VRK77-Windows-0.5.14.exe"));
    EXPECT_EQ(uscite, 0);
}

TEST_F(Installazione_, UnFileDiStatoNonOggettoEUnaCacheImpossibile) {
    prova::scrivi_file(percorso_stato_file(), "[1,2,3]");
    installa(rilascio(firmato("0.5.14")));
    EXPECT_EQ(leggi_stato_file().size(), 1u);
    EXPECT_TRUE(leggi_stato_file().contains("installata"));

    // A plain file now stands where the cache folder must be created, and that failure is reported
    // as a lack of space.
    fs::remove_all(casa / ".velandrino-cache");
    prova::scrivi_file(casa / ".velandrino-cache", "un file, non una cartella");
    installa(rilascio(firmato("0.5.14")));
    EXPECT_EQ(motivo(fase_attuale()), "spazio");
}

TEST(ProgrammiInUso, UnProgrammaCheGiraVieneAtteso) {
    prova::CartellaTemporanea cartella;
    const auto node = (cartella / "node").string();
    // A private copy of sleep under the name node: nothing else on the computer runs it, so it is
    // in use exactly while the child lives. The python3 path is never created and must count as
    // not in use.
    fs::copy_file("/bin/sleep", node);
    fs::permissions(node, fs::perms::owner_all);
    const std::vector<std::string> programmi = {node, (cartella / "python3").string()};
    EXPECT_EQ(programma_ancora_in_uso(programmi, {3, 1ms}), std::nullopt);
    auto figlio = processo::Figlio::avvia({.programma = node, .argomenti = {"30"}});
    ASSERT_TRUE(figlio);
    const auto inizio = std::chrono::steady_clock::now();
    EXPECT_EQ(programma_ancora_in_uso(programmi, {3, 20ms}), "node");
    // Three attempts with 20 ms each give at least 60 ms, so the pause follows the last attempt
    // too.
    EXPECT_GE(std::chrono::steady_clock::now() - inizio, 60ms);
    figlio->termina();
    EXPECT_FALSE(programma_in_uso(node));
    EXPECT_FALSE(programma_in_uso(cartella.testo()));  // a folder is no program
}

TEST(Installatore, SiAvviaSoloSeEQuelloControllato) {
    prova::CartellaTemporanea cartella;
    const auto file = (cartella / "inst.exe").string();
    const auto segno = cartella / "argomenti";
    prova::scrivi_file(file, "#!/bin/sh\necho \"$@\" > '" + segno.string() + "'\n");
    const auto fd = apri_installatore(file);
    ASSERT_TRUE(fd);
    // The identity is taken from the open descriptor, not from the path, and is what the start
    // must find again.
    const auto verificato = identita_aperta(fd->get());
    ASSERT_TRUE(verificato);
    ASSERT_TRUE(avvia_installatore(file, *verificato));
    for (int i = 0; i < 200 && !fs::exists(segno); ++i) std::this_thread::sleep_for(10ms);
    // The shell creates the output file before echo fills it, so its existence alone does not mean
    // the arguments are there.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(prova::leggi_file(segno), "/P /UPDATE /R\n");

    // Another file put in its place is not started.
    fs::remove(file);
    // The first descriptor is still open, so the system cannot reuse the removed file's inode for
    // this one.
    prova::scrivi_file(file, "#!/bin/sh\necho altro\n");
    EXPECT_FALSE(avvia_installatore(file, *verificato));
}

TEST(Installatore, NomiEMegabyte) {
    EXPECT_EQ(nome_installatore("0.5.14"), "Velandrino-VRK77-Windows-0.5.14.exe");
    EXPECT_EQ(megabyte(123456789), 123u);
    // Megabytes are decimal and rounded to the nearest: 1,500,000 bytes give 2, one byte less
    // gives 1.
    EXPECT_EQ(megabyte(1500000), 2u);
    EXPECT_EQ(megabyte(1499999), 1u);
    EXPECT_EQ(windows::programmi_dell_app("C:\\App"),
              (std::vector<std::string>{"C:\\App\\node.exe", "C:\\App\\resources\\python\\python.exe",
                                        "C:\\App\\resources\\python\\pythonw.exe"}));
}

}  // namespace
}  // namespace vrk::aggiornamento
