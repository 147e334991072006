#include "app/rapporto/rapporto.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/processo.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>

namespace vrk::rapporto {
namespace {

namespace fs = std::filesystem;
using prova::VariabileTemporanea;

class Rapporto : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path kit = casa / "Documenti" / "Kit";
    prova::GuscioFinto guscio;
    Rapporto() { fs::create_directories(kit); }
    std::vector<Voce> voci() { return componi_rapporto(kit.string(), casa.testo(), {{"auto", false}, {"modello", "opus"}}); }
    std::vector<std::string> righe(std::size_t voce) { return voci().at(voce).righe; }
    fs::path supporto() { return casa / ".velandrino-supporto"; }
};

TEST_F(Rapporto, UnaCartellaVuota) {
    const auto v = voci();
    ASSERT_EQ(v.size(), 5u);
    const std::vector<std::string> file = {"versione.txt", "errori.txt", "approvazioni.md", "passi.txt", "collegamenti.txt"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(v[i].file, file[i]);
    EXPECT_EQ(v[0].titolo, "Versione dell'app e del sistema");
    ASSERT_EQ(v[0].righe.size(), 6u);
    EXPECT_EQ(v[0].righe[0], "app: 0.5.13");
    EXPECT_EQ(v[0].righe[1], "claude: -");
    // The key readers know, with the processor the machine reports.
    struct utsname nomi{};
    ASSERT_EQ(::uname(&nomi), 0);
    EXPECT_EQ(v[0].righe[2], "mac: " + std::string(nomi.machine));
    EXPECT_EQ(v[0].righe[3], "lingua: it  auto: false  cervello: opus");
    EXPECT_TRUE(v[0].righe[4].starts_with("quando: ")) << v[0].righe[4];
    EXPECT_EQ(v[0].righe[4].size(), std::string("quando: 2025-03-14T09:30:05+0100").size());
    // The system the report comes from, with its version as os-release and the kernel give it.
    EXPECT_TRUE(v[0].righe[5].starts_with("sistema: linux · ")) << v[0].righe[5];
    EXPECT_NE(v[0].righe[5].find(nomi.release), std::string::npos) << v[0].righe[5];
    EXPECT_TRUE(v[1].righe.empty());
    EXPECT_TRUE(v[2].righe.empty());
    EXPECT_EQ(v[3].righe, (std::vector<std::string>{"costruzione: non ancora partita (il motore arriva con il codice del Kit)"}));
    EXPECT_EQ(v[4].righe, (std::vector<std::string>{"gmail: sconosciuto", "calendario: sconosciuto",
                                                    "telegram: da collegare (chiave no, chat no, ponte no, ascolto no, vocali no)"}));
    prova::scrivi_file(kit / "moduli" / "costruzione" / "costruzione.mjs", "");
    EXPECT_EQ(righe(3), (std::vector<std::string>{"costruzione: non ancora partita"}));
}

TEST_F(Rapporto, LeCodeDeiLog) {
    std::string cento;
    for (int i = 1; i <= 100; ++i) cento += "avviso " + std::to_string(i) + "\n";
    prova::scrivi_file(supporto() / "avvisi.log", cento);
    prova::scrivi_file(supporto() / "ultimo-errore.json", "{\r\n  \"dove\": \"chat\"\r\n}\r\n");
    prova::scrivi_file(casa / "dorvanta" / "ascolto" / "ascolto.log", "rotto \xFF\nbuono\n");
    prova::scrivi_file(casa / "dorvanta" / "telegram" / "bridge.log", "aperto " + casa.testo() + "/dorvanta\n");
    std::string trenta;
    for (int i = 1; i <= 30; ++i) trenta += "riga " + std::to_string(i) + "\n";
    prova::scrivi_file(kit / ".vrk" / "costruzione" / "app-uscite.log", trenta);
    const auto errori = righe(1);
    ASSERT_EQ(errori.size(), 3u + 80u + 30u + 1u);
    EXPECT_EQ(errori[0], "{");  // no carriage return
    EXPECT_EQ(errori[2], "}");
    EXPECT_EQ(errori[3], "avviso 21");
    EXPECT_EQ(errori[82], "avviso 100");
    EXPECT_EQ(errori[83], "riga 1");
    EXPECT_EQ(errori.back(), "aperto ~/dorvanta");  // the not-UTF-8 log gave nothing
}

TEST_F(Rapporto, NessunSegretoInChiaro) {
    prova::scrivi_file(kit / ".vrk" / "costruzione" / "stato.json",
                       R"({"stato":"in-corso","motivo":"chiave sk-ant-api03-abcdefghijklmnop per anna@esempio.it"})");
    prova::scrivi_file(kit / "registro" / "approvazioni.md", "- telefono 3331234567 approvato\n");
    const auto v = voci();
    EXPECT_EQ(v[3].righe[0], "costruzione: in corso, motivo: chiave [codice] per [email]");
    EXPECT_EQ(v[2].righe, (std::vector<std::string>{"- telefono [numero] approvato"}));
}

TEST_F(Rapporto, LaRigaDellaCostruzioneEIPezzi) {
    struct Caso {
        std::string stato;
        std::string riga;
    };
    const Caso casi[] = {
        {R"({"stato":"in-corso","avanzamento":{"percentuale":42.5},"motivo":"attesa del modulo"})",
         "costruzione: in corso, 43%, motivo: attesa del modulo"},
        {R"({"stato":"mai-partita"})", "costruzione: non ancora partita"},
        {R"({"stato":"fermata","avanzamento":{"percentuale":"10"}})", "costruzione: ferma"},
        {R"({"stato":"completata","avanzamento":{"percentuale":100}})", "costruzione: completata, 100%"},
        {R"({"stato":"sospesa","avanzamento":{"percentuale":-2.5}})", "costruzione: sospesa, -3%"},
        {R"([1])", "costruzione: non ancora partita (il motore arriva con il codice del Kit)"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.stato);
        prova::scrivi_file(kit / ".vrk" / "costruzione" / "stato.json", caso.stato);
        EXPECT_EQ(righe(3).front(), caso.riga);
    }
    prova::scrivi_file(kit / ".vrk" / "costruzione" / "stato.json",
                       R"({"pezzi":[{"id":"p1","titolo":"Posta","stato":"fatto","in_arrivo":true},)"
                       R"({"id":"p2","titolo":"Sito","stato":"in-corso","in_arrivo":{}},7,{"id":3}]})");
    prova::scrivi_file(kit / ".vrk" / "benvenuto" / "piano.json", R"({"passi":[{"id":"posta-1","titolo":"Collego la posta","stato":"da-fare"}]})");
    EXPECT_EQ(righe(3), (std::vector<std::string>{"costruzione: non ancora partita (il motore arriva con il codice del Kit)",
                                                 "  pezzo p1 \u00B7 Posta \u00B7 fatto", "  pezzo p2 \u00B7 Sito \u00B7 in-corso (in arrivo)",
                                                 "  pezzo  \u00B7  \u00B7 ", "  pezzo  \u00B7  \u00B7 ",
                                                 "  passo posta-1 \u00B7 Collego la posta \u00B7 da-fare"}));
}

TEST_F(Rapporto, Collegamenti) {
    struct Caso {
        json valore;
        std::string riga;
    };
    const Caso casi[] = {
        {{{"stato", "collegato"}, {"lettura", "ok"}}, "gmail: collegato, lettura ok"},
        {{{"stato", "errore"}, {"lettura", "errore"}}, "gmail: errore, lettura errore"},
        {{{"stato", "da-collegare"}, {"lettura", "ok"}}, "gmail: da-collegare"},
        {{{"stato", 3}}, "gmail: sconosciuto"},
        {"collegato", "gmail: sconosciuto"},
    };
    for (const auto& caso : casi) EXPECT_EQ(riga_collegamento("gmail", &caso.valore), caso.riga) << caso.valore;

    prova::scrivi_file(supporto() / "collegamenti.json", R"({"calendario":{"stato":"collegato","lettura":"da-fare"}})");
    const auto telegram = casa / "dorvanta" / "telegram";
    prova::scrivi_file(telegram / "config.env", "BOT_TOKEN=\"\"\nBOT_TOKEN= 'abc' \nCHAT_ID =5\nTRASCRIVI=1\n");
    prova::scrivi_file(telegram / "vocali-stato.json", R"({"stato":"errore"})");
    EXPECT_EQ(righe(4), (std::vector<std::string>{"gmail: sconosciuto", "calendario: collegato, lettura da-fare",
                                                 "telegram: da collegare (chiave sì, chat no, ponte no, ascolto no, vocali errore)"}));
    prova::scrivi_file(telegram / "config.env", "BOT_TOKEN=abc\nCHAT_ID=\"5\"\nTRASCRIVI=1\n");
    prova::scrivi_file(telegram / "venv" / "bin" / "python", "");
    EXPECT_EQ(righe(4)[2], "telegram: collegato, da attivare (chiave sì, chat sì, ponte no, ascolto no, vocali pronti)");
}

TEST_F(Rapporto, InIngleseCambianoSoloITitoli) {
    prova::LinguaTemporanea inglese(true);
    const auto v = voci();
    const std::vector<std::string> titoli = {"App and system version", "Error log", "Approvals log", "Steps status", "Connections"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(v[i].titolo, titoli[i]);
    EXPECT_TRUE(v[0].righe[3].starts_with("lingua: en  auto: false"));
    EXPECT_EQ(v[4].righe[0], "gmail: sconosciuto");
}

TEST(Pacchetto, RegoleDiTesto) {
    EXPECT_EQ(codifica_percento("[Kit rapporto] 654321"), "%5BKit%20rapporto%5D%20654321");
    EXPECT_EQ(codifica_percento("né ~a-b_c.d"), "n%C3%A9%20~a-b_c.d");
    EXPECT_EQ(indirizzo_mailto("a b", "c"), "mailto:assistenza@quarnetolvide.eu?subject=a%20b&body=c");
    const auto nome = nome_rapporto("2025-03-14T09:30:05+0100", 1741941005000123456ull);
    EXPECT_EQ(nome.nome, "rapporto-kit_20250314_0930_654321");
    EXPECT_EQ(nome.suffisso, "654321");
    for (auto escluso : {"x.env", "CHIAVE.KEY", "config.env.txt", "i-segreti.md", "chat.json", "Token.txt", "credentials.md"})
        EXPECT_TRUE(escluso_dal_pacchetto(escluso)) << escluso;
    for (auto incluso : {"versione.txt", "errori.txt", "approvazioni.md", "passi.txt", "collegamenti.txt"})
        EXPECT_FALSE(escluso_dal_pacchetto(incluso)) << incluso;
}

TEST(Pacchetto, CartellaDaImpacchettare) {
    using Coppia = std::pair<std::string, std::string>;
    EXPECT_EQ(windows::dividi_cartella("C:\\Temp\\velandrino-r\\r"), (Coppia{"C:\\Temp\\velandrino-r", "r"}));
    EXPECT_EQ(windows::dividi_cartella("C:/r"), (Coppia{"C:\\", "r"}));
    EXPECT_EQ(windows::dividi_cartella("r"), (Coppia{".", "r"}));
    EXPECT_EQ(posix::dividi_cartella("/tmp//velandrino-r/r/"), (Coppia{"/tmp/velandrino-r", "r"}));
    EXPECT_EQ(posix::dividi_cartella("/r"), (Coppia{"/", "r"}));
    EXPECT_EQ(windows::argomento_seleziona("C:\\K\\r.zip"), "/select,\"C:\\K\\r.zip\"");
    EXPECT_EQ(percorso_breve("/home/anna/Documenti/Kit/rapporti/r.zip", "/home/anna"), "~/Documenti/Kit/rapporti/r.zip");
    EXPECT_EQ(percorso_breve("/home/anna2/Kit/r.zip", "/home/anna"), "/home/anna2/Kit/r.zip");
    EXPECT_EQ(percorso_breve("/srv/Kit/r.zip", ""), "/srv/Kit/r.zip");
}

class Prepara : public Rapporto {
protected:
    std::optional<VariabileTemporanea> temporanea;
    fs::path tmp = casa / "tmp";
    Prepara() {
        fs::create_directories(tmp);
        temporanea.emplace("TMPDIR", tmp.string());
    }
};

TEST_F(Prepara, SenzaConsensoNienteAncheConUnaCartellaRifiutata) {
    auto esito = rapporto_prepara(guscio.app, "relativa", false);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().messaggio, "Spunta la casella del consenso: senza, non preparo niente.");
    esito = rapporto_prepara(guscio.app, "relativa", true);
    ASSERT_FALSE(esito);
    EXPECT_NE(esito.error().messaggio, "Spunta la casella del consenso: senza, non preparo niente.");
    EXPECT_FALSE(rapporto_anteprima(guscio.app, casa.testo()));  // the home itself is refused
    EXPECT_FALSE(fs::exists(kit / "rapporti"));
}

TEST_F(Prepara, LoZipEQuelloCheLAnteprimaMostra) {
    prova::scrivi_file(supporto() / "avvisi.log", "un avviso\n");
    const auto anteprima = *rapporto_anteprima(guscio.app, kit.string());
    EXPECT_EQ(anteprima["destinatario"], "assistenza@quarnetolvide.eu");
    const auto r = *rapporto_prepara(guscio.app, kit.string(), true);
    const auto nome = r["nome_zip"].get<std::string>();
    EXPECT_EQ(r["zip"], (kit / "rapporti" / nome).string());
    EXPECT_EQ(r["zip_breve"], "~/Documenti/Kit/rapporti/" + nome);
    EXPECT_FALSE(privato::altri_hanno_accesso(r["zip"].get<std::string>()));
    EXPECT_EQ(r["oggetto"], "[Kit rapporto] " + nome.substr(nome.size() - 10, 6));
    for (auto chiave : {"mail", "bozza", "allegato"}) EXPECT_EQ(r[chiave], false);
    EXPECT_EQ(r["motivo"], "windows");

    const auto estratto = casa / "estratto";
    fs::create_directories(estratto);
    ASSERT_TRUE(processo::esegui({.programma = "/usr/bin/bsdtar", .argomenti = {"-x", "-f", r["zip"], "-C", estratto.string()}}, {}));
    const auto dentro = estratto / nome.substr(0, nome.size() - 4);
    for (const auto& voce : anteprima["voci"]) {
        const auto file = prova::leggi_file(dentro / voce["file"].get<std::string>());
        ASSERT_TRUE(file) << voce["file"];
        std::string atteso = "# " + voce["titolo"].get<std::string>() + "\n";
        for (const auto& riga : voce["righe"]) {
            if (riga.get<std::string>().starts_with("quando: ")) continue;
            EXPECT_NE(file->find(riga.get<std::string>() + "\n"), std::string::npos) << riga;
        }
        EXPECT_TRUE(file->starts_with(atteso));
    }
    EXPECT_EQ(*prova::leggi_file(dentro / "approvazioni.md"), "# Registro delle approvazioni\n\n");
    // Nothing stays behind in the temporary folder.
    EXPECT_TRUE(fs::is_empty(tmp));
    const auto stub = prova::leggi_file(casa / "installer-stub.log").value_or("");
    EXPECT_NE(stub.find("AVREBBE ESEGUITO: mailto: mailto:assistenza@quarnetolvide.eu?subject=%5BKit%20rapporto%5D%20"), std::string::npos);
    EXPECT_NE(stub.find(" e cartella con " + r["zip"].get<std::string>() + " selezionato\n"), std::string::npos) << stub;

    // A second report in the same minute gets its own zip.
    const auto seconda = *rapporto_prepara(guscio.app, kit.string(), true);
    EXPECT_NE(seconda["nome_zip"], r["nome_zip"]);
    EXPECT_EQ(std::distance(fs::directory_iterator(kit / "rapporti"), fs::directory_iterator()), 2);  // nothing half-made
}

// A file where the reports folder should be: the customer reads which folder, why and what to do,
// in their language; the system's words are for the technical log.
TEST_F(Prepara, UnaCartellaRapportiImpossibile) {
    prova::scrivi_file(kit / "rapporti", "un file");
    for (bool inglese : {false, true}) {
        prova::LinguaTemporanea lingua(inglese);
        const auto esito = rapporto_prepara(guscio.app, kit.string(), true);
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().tipo, TipoErrore::Sistema);
        const auto& m = esito.error().messaggio;
        EXPECT_TRUE(m.starts_with(inglese ? "I couldn’t create the “rapporti” folder in your system’s folder: "
                                          : "Non sono riuscito a creare la cartella «rapporti» nella cartella del tuo sistema: "))
            << m;
        EXPECT_TRUE(m.ends_with(inglese ? "try again." : "riprova.")) << m;
        EXPECT_EQ(m.find("directory"), std::string::npos) << m;
        EXPECT_EQ(m.find("exists"), std::string::npos) << m;
        EXPECT_NE(esito.error().dettaglio.find("create_directories rapporti: "), std::string::npos);
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

}  // namespace
}  // namespace vrk::rapporto
