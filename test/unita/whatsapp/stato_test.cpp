#include "app/whatsapp/interno.hpp"
#include "app/whatsapp/whatsapp.hpp"
#include "aiuto.hpp"
#include "piattaforma/tempo.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

namespace vrk::whatsapp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova::scrivi_file;

json rapporto(json passo, json ponte = json::object(), json ok = nullptr) {
    json r = {{"passo_successivo", std::move(passo)}, {"ponte", std::move(ponte)}};
    if (!ok.is_null()) r["ok"] = std::move(ok);
    return r;
}

TEST(SceltaStato, Regole) {
    const json errore_record = {{"formato", "velandrino-whatsapp-installazione/1"}, {"stato", "errore"}};
    const json qr_acceso = {{"acceso", true}, {"stato", "qr"}};
    struct Caso {
        const char* nome;
        json rapporto;
        bool ferma_tutto;
        std::optional<json> record;
        std::string_view stato;
        std::optional<std::string> motivo;
    };
    const Caso casi[] = {
        {"node", rapporto("node"), false, std::nullopt, "da-riprovare", "node"},
        {"freni", rapporto("freni"), true, std::nullopt, "servono-freni", std::nullopt},
        {"accettazione", rapporto("accettazione"), false, std::nullopt, "avvertenza", std::nullopt},
        {"installazione", rapporto("installazione"), false, std::nullopt, "librerie", std::nullopt},
        {"installazione fallita", rapporto("installazione"), false, errore_record, "librerie", "installazione"},
        {"collegato prima dello stop", rapporto(nullptr, {}, true), true, std::nullopt, "collegato", std::nullopt},
        {"ok non vero", rapporto(nullptr, {}, "true"), false, std::nullopt, "da-riprovare", "errore"},
        {"qr con ferma tutto", rapporto("collegamento", qr_acceso), true, std::nullopt, "da-riprovare", "fermo"},
        {"in pausa al collegamento", rapporto("collegamento", {{"stato", "in-pausa per la notte"}}), false, std::nullopt,
         "da-riprovare", "fermo"},
        {"in pausa all'avvio", rapporto("avvio", {{"acceso", true}, {"stato", "in-pausa"}}), false, std::nullopt,
         "da-riprovare", "fermo"},
        {"nessun passo e ok falso", rapporto(false, {}, false), false, std::nullopt, "da-riprovare", "errore"},
        {"avvio acceso", rapporto("avvio", {{"acceso", true}, {"stato", "fermo-errore"}}), false, std::nullopt, "in-avvio",
         std::nullopt},
        {"avvio fermo-errore", rapporto("avvio", {{"acceso", false}, {"stato", "fermo-errore"}}), false, std::nullopt,
         "da-riprovare", "errore"},
        {"avvio spento", rapporto("avvio", {{"stato", "spento"}}), false, std::nullopt, "fermo", std::nullopt},
        {"qr acceso", rapporto("collegamento", qr_acceso), false, std::nullopt, "qr", std::nullopt},
        {"qr spento", rapporto("collegamento", {{"acceso", false}, {"stato", "qr"}}), false, std::nullopt, "da-collegare",
         std::nullopt},
        {"qr scaduto", rapporto("collegamento", {{"stato", "qr-scaduto"}}), false, std::nullopt, "da-collegare", "qr-scaduto"},
        {"scollegato", rapporto("collegamento", {{"stato", "scollegato"}}), false, std::nullopt, "da-collegare", "scollegato"},
        {"parola del ponte non testo", rapporto("collegamento", {{"stato", 3}, {"acceso", true}}), false, std::nullopt,
         "da-collegare", std::nullopt},
        {"passo sconosciuto", rapporto("boh"), false, std::nullopt, "da-riprovare", "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto scelta = scegli_stato(caso.rapporto, caso.ferma_tutto, caso.record);
        EXPECT_EQ(scelta.stato, caso.stato);
        EXPECT_EQ(scelta.motivo, caso.motivo);
    }
}

TEST(Base64, EsempiDellaNorma) {
    const std::pair<std::string_view, std::string_view> casi[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [byte, atteso] : casi) EXPECT_EQ(codifica_base64(std::string(byte.data(), byte.size())), atteso);
    EXPECT_EQ(codifica_base64(std::string_view("\xfb\xff", 2)), "+/8=");
    EXPECT_EQ(codifica_base64(std::string_view("\xff\xfe\x00", 3)), "//4A");
}

TEST(Progresso, Download) {
    struct Caso {
        std::uint64_t byte, atteso, percento, mb;
    };
    const Caso casi[] = {
        {140000000, 275, 48, 133},
        {0, 275, 0, 0},
        {1, 275, 0, 0},
        {400ull * 1024 * 1024, 275, 99, 400},
        {10, 0, 0, 0},
        {1024, std::numeric_limits<std::uint64_t>::max(), 0, 0},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.byte);
        const auto p = progresso(caso.byte, caso.atteso);
        EXPECT_EQ(p.percento, caso.percento);
        EXPECT_EQ(p.mb, caso.mb);
        EXPECT_EQ(p.atteso_mb, caso.atteso);
    }
}

TEST(Progresso, AttesoDallInterruttoreDiProva) {
    struct Caso {
        std::optional<std::string> valore;
        bool a_secco;
        std::uint64_t atteso;
    };
    const Caso casi[] = {
        {std::nullopt, true, 275}, {"0", true, 0},          {"+300", true, 300}, {"300x", true, 275},
        {"+", true, 275},          {"-", true, 275},        {"-5", true, 275},   {"  ", true, 275},
        {"99999999999999999999", true, 275}, {"300", false, 275},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore.value_or("(nessuno)"));
        prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", caso.a_secco ? std::optional<std::string>("1") : std::nullopt);
        prova::VariabileTemporanea valore("VRK_WA_ATTESO_MB", caso.valore);
        EXPECT_EQ(atteso_mb(), caso.atteso);
    }
}

class File : public prova_wa::Casa {};

void invecchia(const fs::path& file, std::chrono::system_clock::time_point quando) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count();
    const timespec tempi[2] = {{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), tempi, 0), 0);
}

TEST_F(File, Qr) {
    const auto qr = dati / "qr.png";
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "dati";
    const auto adesso = std::chrono::system_clock::now();
    scrivi_file(qr, png);
    struct Caso {
        const char* nome;
        std::string contenuto;
        std::chrono::seconds eta;
        bool letto;
    };
    const Caso casi[] = {
        {"fresco", png, 0s, true},
        {"novanta secondi esatti", png, 90s, true},
        {"novantuno", png, 91s, false},
        {"dal futuro", png, -30s, true},
        {"JPEG", "\xff\xd8\xff\xe0" + std::string(10, 'x'), 0s, false},
        {"vuoto", "", 0s, false},
        {"600 KiB", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(600 * 1024, 'x'), 0s, false},
        {"512 KiB esatti", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(512 * 1024 - 8, 'x'), 0s, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(qr, caso.contenuto);
        invecchia(qr, adesso - caso.eta);
        const auto letto = leggi_qr(qr.string(), adesso);
        EXPECT_EQ(letto.has_value(), caso.letto);
        if (letto) {
            EXPECT_EQ(*letto, "data:image/png;base64," + codifica_base64(caso.contenuto));
        }
    }
    fs::remove(qr);
    fs::create_directories(qr);
    EXPECT_EQ(leggi_qr(qr.string(), adesso), std::nullopt);
}

TEST_F(File, MessaggiDiOggi) {
    scrivi_file(dati / "ponte.log.1", "2025-03-14 09:00 messaggio in inbox: ciao\n2025-03-13 09:00 messaggio in inbox: ieri\n");
    scrivi_file(dati / "ponte.log", "2025-03-14 10:00 inviato\n2025-03-14 11:00 nuovo messaggio in inbox: x\r\n2025-03-14\n");
    EXPECT_EQ(conta_messaggi_oggi(home(), "2025-03-14"), 2u);
    EXPECT_EQ(conta_messaggi_oggi(home(), "2025-03-13"), 1u);
    // A log past the read bound still counts its last lines, which are today's.
    prova::scrivi_log_oltre(dati / "ponte.log.1", 64 * 1024 * 1024 + 1024, "2025-03-14 09:00 messaggio in inbox: ciao\n");
    EXPECT_EQ(conta_messaggi_oggi(home(), "2025-03-14"), 2u);
    scrivi_file(dati / "ponte.log.1", "2025-03-14 09:00 messaggio in inbox: ciao\n2025-03-13 09:00 messaggio in inbox: ieri\n");
    scrivi_file(dati / "ponte.log", "2025-03-14 messaggio in inbox: \xff\n");
    EXPECT_EQ(conta_messaggi_oggi(home(), "2025-03-14"), 1u);
    EXPECT_EQ(conta_messaggi_oggi(home(), ""), 2u);
    fs::remove_all(dati);
    EXPECT_EQ(conta_messaggi_oggi(home(), "2025-03-14"), 0u);
}

TEST_F(File, RecordDellInstallazione) {
    EXPECT_EQ(leggi_installazione_whatsapp(cartella()), std::nullopt);
    const json buono = {{"formato", "velandrino-whatsapp-installazione/1"}, {"stato", "fatto"}, {"codice", 0}};
    scrivi_installazione_whatsapp(cartella(), buono);
    EXPECT_EQ(leggi_installazione_whatsapp(cartella()), buono);
    const auto testo = prova::leggi_file(file_record).value_or("");
    EXPECT_EQ(testo, testo_json(buono) + "\n");
    struct stat info{};
    ASSERT_EQ(::stat(file_record.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(file_record.string() + ".tmp"));
    for (const std::string_view estraneo : {"{\"formato\":\"velandrino-whatsapp-installazione/2\"}", "[1]", "{rotto"}) {
        scrivi_file(file_record, estraneo);
        EXPECT_EQ(leggi_installazione_whatsapp(cartella()), std::nullopt) << estraneo;
    }
}

TEST(InstallatoreInCorso, ComandoWindows) {
    const auto comando = windows::comando_installatore_in_corso(R"(C:\Windows)", R"(C:\Users\l'utente\Ditta\moduli\collega-whatsapp\installa.sh)");
    EXPECT_EQ(comando.programma, R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)");
    EXPECT_EQ(comando.argomenti,
              (std::vector<std::string>{
                  "-NoProfile", "-NonInteractive", "-Command",
                  R"($t = 'C:\Users\l''utente\Ditta\moduli\collega-whatsapp\installa.sh'; if (Get-CimInstance Win32_Process | Where-Object { $_.ProcessId -ne $PID -and $_.CommandLine -and $_.CommandLine.Contains($t) }) { exit 0 } else { exit 1 })"}));
}

TEST(InstallatoreInCorso, TabellaDeiProcessi) {
    prova::CartellaTemporanea proc;
    using namespace std::string_literals;
    scrivi_file(proc / "123" / "cmdline", "bash\0/casa/Ditta/moduli/collega-whatsapp/installa.sh\0--si\0"s);
    scrivi_file(proc / "abc" / "cmdline", "/casa/Ditta/x/installa.sh");
    scrivi_file(proc / std::to_string(::getpid()) / "cmdline", "/casa/Altra/moduli/collega-whatsapp/installa.sh");
    EXPECT_TRUE(posix::processo_con_riga("/casa/Ditta/moduli/collega-whatsapp/installa.sh", proc.testo()));
    // Only a process that runs the script counts, not one whose command line merely names it.
    const std::string script = "/casa/Terza/moduli/collega-whatsapp/installa.sh";
    const std::pair<std::string, bool> righe[] = {
        {"/usr/bin/bash\0"s + script + "\0--si\0"s, true},
        {script + "\0--si\0"s, true},
        {"/bin/sh\0"s + script + "\0"s, true},
        {"vim\0"s + script + "\0"s, false},
        {"grep\0-r\0"s + script + "\0"s, false},
        {"bash\0"s + script + ".vecchio\0"s, false},
        {"bash\0/x"s + script + "\0"s, false},
        {"bash\0-c\0sleep 1; "s + script + "\0"s, false},
    };
    for (const auto& [riga, conta] : righe) {
        SCOPED_TRACE(riga);
        scrivi_file(proc / "456" / "cmdline", riga);
        EXPECT_EQ(posix::processo_con_riga(script, proc.testo()), conta);
    }
    fs::remove_all(proc / "456");
    EXPECT_FALSE(posix::processo_con_riga("/casa/Altra/moduli/collega-whatsapp/installa.sh", proc.testo()));
    EXPECT_FALSE(posix::processo_con_riga("/casa/Ditta/x/installa.sh", proc.testo()));
    EXPECT_FALSE(posix::processo_con_riga("x", (proc / "manca").string()));
}

class Valuta : public prova_wa::Casa {
protected:
    json valuta(std::optional<comune::VersioneModulo> app = std::nullopt) const {
        return valuta_stato_whatsapp(cartella(), home(), app);
    }
};

TEST_F(Valuta, SenzaScript) {
    record({{"formato", "velandrino-whatsapp-installazione/1"}, {"stato", "in-corso"}});
    EXPECT_EQ(valuta(), json({{"stato", "da-installare"}, {"modulo", false}}));
    {
        prova::VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(*whatsapp_stato(cartella()), json({{"stato", "da-installare"}, {"modulo", false}}));
        script();
        EXPECT_EQ(*whatsapp_stato(cartella()), json({{"stato", "da-riprovare"}, {"motivo", "strumenti-apple"}, {"modulo", true}}));
    }
    EXPECT_TRUE(chiamate().empty());
    EXPECT_FALSE(whatsapp_stato("/"));
}

TEST_F(Valuta, OggettoCompleto) {
    script("1.4.2");
    scrivi_file(casa / "dorvanta" / "controllo" / "FERMA-TUTTO", "");
    verifica({{"passo_successivo", nullptr},
              {"ok", true},
              {"ponte", {{"acceso", true}, {"stato", "collegato"}, {"pid", 9}}},
              {"sessione", {{"numero", "39…"}}},
              {"invii", {{"accesi", false}, {"al_ora", 12}, {"altro", 1}}},
              {"freni", {{"stop", "azioni"}}}});
    const auto oggi = tempo::adesso_locale(tempo::Formato::Data);
    scrivi_file(dati / "ponte.log", oggi + " 09:00 messaggio in inbox: a\n" + oggi + " 09:01 messaggio in inbox: b\n");
    const auto stato = valuta(comune::VersioneModulo{1, 10, 0});
    EXPECT_EQ(stato, json({{"stato", "collegato"}, {"motivo", nullptr}, {"modulo", true}, {"versione", "1.4.2"},
                           {"da_aggiornare", true}, {"ponte", {{"acceso", true}, {"stato", "collegato"}}},
                           {"sessione", {{"numero", "39…"}}}, {"servizio", nullptr},
                           {"invii", {{"accesi", false}, {"al_ora", 12}}}, {"pausa", true}, {"oggi", 2}}));
    const auto voci = chiamate();
    ASSERT_EQ(voci.size(), 1u);
    EXPECT_EQ(voci[0]["argv"][2], "verifica");
    EXPECT_EQ(voci[0]["argv"][3], "--json");
    EXPECT_EQ(voci[0]["cartella"], cartella());
    EXPECT_EQ(voci[0]["ambiente"]["DORVANTA_PYTHON"], std::string(VRK_CARTELLA_FINTI) + "/scenario.py");
    EXPECT_EQ(voci[0]["ambiente"]["HOME"], home());
    EXPECT_EQ(voci[0]["terminale"], false);
}

TEST_F(Valuta, RapportoIlleggibile) {
    script();
    for (const json& scenario_ : {json{{"collega_whatsapp.py verifica", {{"stampa", "niente json\n"}}}},
                                  json{{"collega_whatsapp.py verifica", {{"stampa", "{\"ok\":true}\n"}}}},
                                  json::object()}) {
        SCOPED_TRACE(scenario_.dump());
        scenario(scenario_);
        EXPECT_EQ(valuta(), json({{"stato", "da-riprovare"}, {"motivo", "errore"}, {"modulo", true}}));
    }
}

TEST_F(Valuta, InstallazioneInterrotta) {
    script();
    record({{"formato", "velandrino-whatsapp-installazione/1"}, {"stato", "in-corso"}, {"inizio", "2025-03-14T09:30:05"}});
    verifica(rapporto("installazione"));
    const auto stato = valuta();
    EXPECT_EQ(stato["stato"], "librerie");
    EXPECT_EQ(stato["motivo"], "installazione");
    EXPECT_EQ(stato["dettaglio"], nullptr);
    EXPECT_EQ(stato["codice"], nullptr);
    EXPECT_EQ(leggi_record(), json({{"formato", "velandrino-whatsapp-installazione/1"}, {"stato", "errore"},
                                    {"inizio", "2025-03-14T09:30:05"}, {"motivo", "interrotta"}}));
}

TEST_F(Valuta, InstallazioneInCorso) {
    script();
    prova::scrivi_file(modulo / "installa.sh", "#!/bin/sh\nsleep 30\n");
    ::chmod((modulo / "installa.sh").c_str(), 0755);
    processo::Figlio installatore =
        *processo::Figlio::avvia({.programma = "/bin/sh", .argomenti = {(modulo / "installa.sh").string(), "--si"}});
    record({{"formato", "velandrino-whatsapp-installazione/1"}, {"stato", "in-corso"}});
    scrivi_file(dati / "librerie" / "a.bin", std::string(3 * 1024 * 1024, 'x'));
    prova::VariabileTemporanea atteso_v("VRK_WA_ATTESO_MB", "10");
    EXPECT_EQ(valuta(), json({{"stato", "librerie-in-corso"}, {"modulo", true}, {"percento", 30}, {"mb", 3}, {"atteso_mb", 10}}));
    // The script is not asked while the installer runs.
    EXPECT_TRUE(chiamate().empty());
    installatore.termina();
}

TEST_F(Valuta, QrDalPonte) {
    script();
    verifica(rapporto("collegamento", {{"acceso", true}, {"stato", "qr"}}));
    EXPECT_EQ(valuta()["qr"], nullptr);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "x";
    scrivi_file(dati / "qr.png", png);
    EXPECT_EQ(valuta()["qr"], "data:image/png;base64," + codifica_base64(png));
}

}  // namespace
}  // namespace vrk::whatsapp
