/*
 * Tests what the updater keeps on disk, its log and its JSON state file, and the curl command it
 * builds. The file tests use a temporary home: they write a file as an earlier run might have left
 * it, call one function and read the result back. The command tests work on values and environment
 * variables and start no process.
 */
#include "app/aggiornamento/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

namespace vrk::aggiornamento {
namespace {

using prova::CasaProva;

// A missing file gives an empty list, and the final newline adds no empty entry, so the size is
// the number of log lines.
std::vector<std::string> righe(const std::string& percorso) {
    std::vector<std::string> uscita;
    std::istringstream testo(prova::leggi_file(percorso).value_or(""));
    for (std::string riga; std::getline(testo, riga);) uscita.push_back(riga);
    return uscita;
}

class Registro : public ::testing::Test, protected CasaProva {};

TEST_F(Registro, TieneLeUltime300RigheEUnaRigaPerVoce) {
    std::string vecchio;
    // Numbered lines show which one is dropped: 300 old ones plus the new one make 301, so number
    // 0 goes and number 1 becomes the first.
    for (int i = 0; i < 300; ++i) vecchio += "vecchia " + std::to_string(i) + "\n";
    prova::scrivi_file(percorso_registro(), vecchio);
    // The newline inside the message must become a space, or one entry would take two lines. The
    // path of the home folder is shortened to ~.
    scrivi_registro_aggiornamenti("prima riga\nseconda riga " + casa.testo() + "/x");
    const auto tutte = righe(percorso_registro());
    ASSERT_EQ(tutte.size(), 300u);
    EXPECT_EQ(tutte.front(), "vecchia 1");
    EXPECT_TRUE(std::regex_match(tutte.back(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4} prima riga seconda riga ~/x)")))
        << tutte.back();
    EXPECT_TRUE(prova::leggi_file(percorso_registro())->ends_with("~/x\n"));
    struct stat info{};
    ASSERT_EQ(::stat(percorso_registro().c_str(), &info), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Registro, UnMessaggioLungoETagliatoEUnFileNonUtf8Ricomincia) {
    // The second line is not valid UTF-8, so the old content is dropped whole, the good line
    // included.
    prova::scrivi_file(percorso_registro(), "riga buona\n\xFF\xFE rotta\n");
    scrivi_registro_aggiornamenti(std::string(700, 'a') + " fine");
    const auto tutte = righe(percorso_registro());
    ASSERT_EQ(tutte.size(), 1u);
    // The timestamp holds no space, so the message starts after the first one. Its 705 characters
    // are cut to 600, which removes the final word.
    const auto messaggio = tutte[0].substr(tutte[0].find(' ') + 1);
    EXPECT_EQ(messaggio.size(), 600u);
}

TEST(ComandoCurl, ArgomentiEProtocollo) {
    prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    // This override must not reach the user agent, which still names 0.5.13.
    prova::VariabileTemporanea attuale("VRK77_AGGIORNA_ATTUALE", "9.9.9");
    // curl honours -q as the first argument only; there it skips the user's configuration file.
    // The = before a protocol allows that one alone, and --proto-redir applies the same rule to
    // redirects. The list holds no address.
    const std::vector<std::string> https = {"-q", "-f", "-s", "-S", "-L", "--max-redirs", "3", "--proto", "=https",
                                            "--proto-redir", "=https", "-A", "VelandrinoVRK77/0.5.13 (Windows)"};
    const auto w = windows::comando_curl_aggiornamento("C:\\Windows", "https://quarnetolvide.eu/download/versione.json");
    EXPECT_EQ(w.programma, "C:\\Windows\\System32\\curl.exe");
    EXPECT_EQ(w.argomenti, https);
    EXPECT_EQ(w.console, processo::Console::Nascosta);
    const auto p = posix::comando_curl_aggiornamento("HTTPS://quarnetolvide.eu/x");
    EXPECT_EQ(p.programma, "/usr/bin/curl");
    // Positions 8 and 10 are the values of --proto and --proto-redir. The scheme is matched in
    // lower case, so HTTPS in capitals gets =http in this dry run.
    EXPECT_EQ(p.argomenti[8], "=http");
    EXPECT_EQ(p.argomenti[10], "=http");
    EXPECT_EQ(p.argomenti.back(), "VelandrinoVRK77/0.5.13 (Linux)");
}

// The command the check and the download start from takes curl from this computer's Windows
// folder, C:\Windows when SystemRoot is not set.
TEST(ComandoCurl, NellaCartellaDiWindows) {
    {
        prova::VariabileTemporanea sistema("SystemRoot", "D:\\Sistema");
        EXPECT_EQ(windows::comando_curl_aggiornamento("https://x/").programma, "D:\\Sistema\\System32\\curl.exe");
    }
    prova::VariabileTemporanea senza("SystemRoot", std::nullopt);
    EXPECT_EQ(windows::comando_curl_aggiornamento("https://x/").programma, "C:\\Windows\\System32\\curl.exe");
}

class FileDiStato : public ::testing::Test, protected CasaProva {};

TEST_F(FileDiStato, UnFileCheNonEUnOggettoContaVuoto) {
    // An array, a number, broken JSON and an empty file all read as an empty object, and the next
    // write replaces them.
    for (const char* contenuto : {"[1,2]", "42", "{rotto", ""}) {
        SCOPED_TRACE(contenuto);
        prova::scrivi_file(percorso_stato_file(), contenuto);
        EXPECT_EQ(leggi_stato_file(), json::object());
        ASSERT_TRUE(aggiornamento_rimanda("1.4"));
        // Parsed from the raw file, since leggi_stato_file would turn bad content into an empty
        // object and hide it.
        const auto scritto = json::parse(*prova::leggi_file(percorso_stato_file()));
        EXPECT_EQ(scritto.size(), 1u);
        EXPECT_EQ(scritto["rimandata"]["versione"], "1.4");
    }
}

TEST_F(FileDiStato, RimandaEVisto) {
    // A text that is no version is refused before anything is written, so neither the state file
    // nor the log appears.
    EXPECT_EQ(*aggiornamento_rimanda("tutte lettere"), json({{"ok", false}}));
    EXPECT_FALSE(std::filesystem::exists(percorso_stato_file()));
    EXPECT_FALSE(std::filesystem::exists(percorso_registro()));

    const auto prima = secondi_adesso();
    EXPECT_EQ(*aggiornamento_rimanda(" v1.4 "), json({{"ok", true}}));
    const auto file = leggi_stato_file();
    EXPECT_EQ(file["rimandata"]["versione"], " v1.4 ");  // the text as received
    // The postponement lasts 86400 seconds, one day. The clock is read before and after the call,
    // so the stored time must fall between the two bounds.
    EXPECT_GE(file["rimandata"]["fino"].get<std::uint64_t>(), prima + 86400);
    EXPECT_LE(file["rimandata"]["fino"].get<std::uint64_t>(), secondi_adesso() + 86400);
    EXPECT_TRUE(prova::leggi_file(percorso_registro())->ends_with(" riquadro della  v1.4  rimandato di un giorno\n"));

    // Without `installata` the file is not written at all.
    const auto testo = *prova::leggi_file(percorso_stato_file());
    // The added space makes a rewrite visible: saving the same JSON again would lose it.
    prova::scrivi_file(percorso_stato_file(), testo + " ");
    ASSERT_TRUE(aggiornamento_visto());
    EXPECT_EQ(*prova::leggi_file(percorso_stato_file()), testo + " ");

    prova::scrivi_file(percorso_stato_file(), R"({"installata":{"versione":"0.5.13","da":"0.5.12"},"altro":[1]})");
    ASSERT_TRUE(aggiornamento_visto());
    // The mark is added inside the existing record, and keys the function does not know are kept.
    EXPECT_EQ(leggi_stato_file(), json::parse(R"({"installata":{"versione":"0.5.13","da":"0.5.12","annunciata":true},"altro":[1]})"));
}

}  // namespace
}  // namespace vrk::aggiornamento
