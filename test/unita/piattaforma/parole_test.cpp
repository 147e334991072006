// Texts written for the Mac, in the words of a PC and of Linux.
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace vrk::parole {
namespace {

TEST(MacInPc, Casi) {
    struct Caso {
        std::string testo, atteso;
    };
    const Caso casi[] = {
        {"Installo sul tuo Mac?", "Installo sul tuo PC?"},
        {"il mio Mac resta", "il mio Mac resta"},
        {"sul Macintosh", "sul Macintosh"},
        {"sul Mac_1", "sul Mac_1"},
        {"your Mac's disk", "your PC's disk"},
        {"Mac all'inizio", "Mac all'inizio"},
        {"sul  Mac", "sul  PC"},
        {"Questo Mac: on the Mac, this Mac", "Questo PC: on the PC, this PC"},
        {"QUESTO Mac", "QUESTO PC"},
        {"tuo\u00a0Mac", "tuo\u00a0Mac"},  // only a plain blank before it
        {"sul Mac\u00e8", "sul Mac\u00e8"},  // a letter after it
        {"sul MacMac", "sul MacMac"},
        {"\xff sul Mac", "\xff sul PC"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(mac_in_pc(caso.testo), caso.atteso);
    }
}

// Texts as the modules write them, and what a PC and Linux show.
TEST(Parole, DelComputer) {
    struct Caso {
        std::string testo, pc, linux;
    };
    const Caso casi[] = {
        {"Il ponte e l'ascolto non ripartono da soli, nemmeno quando riaccendi il Mac.",
         "Il ponte e l'ascolto non ripartono da soli, nemmeno quando riaccendi il PC.",
         "Il ponte e l'ascolto non ripartono da soli, nemmeno quando riaccendi il PC."},
        {"I turn on Velandrino on your Mac: They are Mac services.", "I turn on Velandrino on your PC: They are PC services.",
         "I turn on Velandrino on your PC: They are PC services."},
        {"Serve una conferma del Mac; il mio Mac resta.", "Serve una conferma del PC; il mio Mac resta.",
         "Serve una conferma del PC; il mio Mac resta."},
        {"Non riesco a spostarla. Chiudi le finestre del Finder che la mostrano e riprova.",
         "Non riesco a spostarla. Chiudi le finestre di Esplora file che la mostrano e riprova.",
         "Non riesco a spostarla. Chiudi le finestre del gestore dei file che la mostrano e riprova."},
        {"Close the Finder windows that show it, then (Mac settings, keys or guardrails).",
         "Close the File Explorer windows that show it, then (PC settings, keys or guardrails).",
         "Close the file manager windows that show it, then (PC settings, keys or guardrails)."},
        {"Sei nella chat dell'app per Mac «Velandrino VRK77»: moduli e servizi del Mac.",
         "Sei nella chat dell'app «Velandrino VRK77» per Windows: moduli e servizi del PC.",
         "Sei nella chat dell'app «Velandrino VRK77» per Linux: moduli e servizi del PC."},
        {"You are in the chat of the Mac app «Velandrino VRK77»: modules and Mac services.",
         "You are in the chat of the Windows app «Velandrino VRK77»: modules and PC services.",
         "You are in the chat of the Linux app «Velandrino VRK77»: modules and PC services."},
        {"Confermo dal Mac: puoi fare questa azione, una volta: ", "Confermo dal PC: puoi fare questa azione, una volta: ",
         "Confermo dal PC: puoi fare questa azione, una volta: "},
        {"Nessuna parola da cambiare.", "Nessuna parola da cambiare.", "Nessuna parola da cambiare."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(windows::del_computer(caso.testo), caso.pc);
        EXPECT_EQ(posix::del_computer(caso.testo), caso.linux);
    }
}

// Every row changes what it stands for and nothing twice: a worded text read again is the same,
// so a text worded once by `tr` and again by a confirm box reads as the box shows it.
TEST(Parole, LeTabelle) {
    const std::regex solo_altrove(R"(Windows|PowerShell|File Explorer|Esplora file|Finder|\bMac\b)");
    const std::regex del_mac(R"(Finder|\bMail\b|\bMac\b)");
    ASSERT_FALSE(frasi_pc().empty());
    ASSERT_FALSE(frasi_linux().empty());
    for (const auto& frase : frasi_pc()) {
        SCOPED_TRACE(std::string(frase.sorgente));
        EXPECT_FALSE(std::regex_search(std::string(frase.resa), del_mac));
        EXPECT_NE(windows::del_computer(frase.sorgente), frase.sorgente);
        EXPECT_EQ(windows::del_computer(windows::del_computer(frase.sorgente)), windows::del_computer(frase.sorgente));
        EXPECT_EQ(posix::del_computer(posix::del_computer(frase.sorgente)), posix::del_computer(frase.sorgente));
    }
    for (const auto& frase : frasi_linux()) {
        SCOPED_TRACE(std::string(frase.sorgente));
        EXPECT_FALSE(std::regex_search(std::string(frase.resa), solo_altrove));
        EXPECT_EQ(posix::del_computer(frase.sorgente), frase.resa);
        EXPECT_EQ(posix::del_computer(frase.resa), frase.resa);
        // Windows keeps its own words.
        EXPECT_EQ(windows::del_computer(frase.sorgente), frase.sorgente);
    }
}

TEST(Parole, TrNelleParoleDelComputer) {
    prova::LinguaTemporanea italiano(false);
    const auto una = tr("Installo sul tuo Mac?", "Install on your Mac?");
    EXPECT_EQ(una, "Installo sul tuo PC?");
    // The same text, asked again, is the same kept text.
    EXPECT_EQ(tr("Installo sul tuo Mac?", "Install on your Mac?").data(), una.data());
    {
        prova::LinguaTemporanea inglese(true);
        EXPECT_EQ(tr("Installo sul tuo Mac?", "Install on your Mac?"), "Install on your PC?");
    }
    // A text with nothing to change is the one given.
    constexpr std::string_view fermo = "Fatto.";
    EXPECT_EQ(tr(fermo, "Done.").data(), fermo.data());
}

}  // namespace
}  // namespace vrk::parole
