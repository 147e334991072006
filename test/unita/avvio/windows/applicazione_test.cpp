// velandrino.exe's road to the window on a build without a web view, run as the program itself: a
// second start knocks on the running copy and ends, a first one says this build has no window
// and fails, leaving the place free.
#include "guscio/configurazione.hpp"
#include "guscio/istanza.hpp"
#include "piattaforma/processo.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vrk::avvio {
namespace {

using namespace std::chrono_literals;

Esito<processo::UscitaGrezza> velandrino(std::vector<std::string> argomenti) {
    return processo::esegui({.programma = VRK_CARTELLA_BUILD "/velandrino.exe", .argomenti = std::move(argomenti)},
                            {.limite = 60s});
}

// The running copy, as the program takes it: the same folder and the same identifier.
Esito<std::optional<guscio::IstanzaUnica>> prima_copia() {
    return guscio::IstanzaUnica::prendi(guscio::cartella_istanza(), guscio::configurazione::identificativo, {});
}

TEST(ApplicazioneWindows, UnaSecondaPartenzaPassaLaManoAllaPrima) {
    auto prima = prima_copia();
    ASSERT_TRUE(prima && prima->has_value()) << (prima ? "another copy is running" : prima.error().messaggio);
    auto seconda = std::async(std::launch::async, [] { return velandrino({"--qualcosa"}); });
    ASSERT_EQ(::WaitForSingleObject((*prima)->evento(), 30000), WAIT_OBJECT_0);
    const auto richiamo = (*prima)->accetta();
    ASSERT_TRUE(richiamo);
    ASSERT_EQ(richiamo->argomenti.size(), 2u);
    EXPECT_EQ(richiamo->argomenti[1], "--qualcosa");
    const auto esito = seconda.get();
    ASSERT_TRUE(esito) << esito.error().messaggio;
    EXPECT_EQ(esito->codice, 0) << esito->errori;
    EXPECT_NE(esito->uscita.find("è già aperto"), std::string::npos) << esito->uscita;
}

TEST(ApplicazioneWindows, SenzaVistaWebLaFinestraNonSiApre) {
    const auto esito = velandrino({});
    ASSERT_TRUE(esito) << esito.error().messaggio;
    EXPECT_EQ(esito->codice, 1);
    EXPECT_NE(esito->errori.find("errore nell'avvio dell'app: questa versione per Windows non ha la vista web"),
              std::string::npos)
        << esito->errori;
    EXPECT_EQ(esito->uscita, "");
    // The lock went with the program.
    auto dopo = prima_copia();
    ASSERT_TRUE(dopo) << dopo.error().messaggio;
    EXPECT_TRUE(dopo->has_value());
}

}  // namespace
}  // namespace vrk::avvio
