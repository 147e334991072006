#include "app/comune/cartella.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vrk::comune {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

constexpr std::string_view M1 = "La cartella deve essere un percorso completo.";
constexpr std::string_view M2 = "Percorso non valido.";
constexpr std::string_view M3 = "Scegli una cartella dentro la tua home, non la home stessa.";
constexpr std::string_view M5 = "Scegli una cartella normale, per esempio dentro Documenti.";
constexpr std::string_view M6 = "A secco accetto solo cartelle sotto HOME.";

// What a case expects: the accepted folder, or the refusal's message.
struct Caso {
    std::string ingresso;
    bool a_secco;
    bool accettata;
    std::string atteso;
};

template <class Valida>
void verifica(const std::vector<Caso>& casi, Valida valida) {
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso + (caso.a_secco ? " (a secco)" : ""));
        const auto esito = valida(caso.ingresso, caso.a_secco);
        ASSERT_EQ(esito.has_value(), caso.accettata) << (esito ? *esito : esito.error().messaggio);
        if (esito)
            EXPECT_EQ(*esito, caso.atteso);
        else {
            EXPECT_EQ(esito.error().tipo, TipoErrore::Argomenti);
            EXPECT_EQ(esito.error().messaggio, caso.atteso);
        }
    }
}

std::string ok(std::string_view s) { return std::string(s); }

percorsi::AmbienteUtente ambiente_windows() {
    percorsi::AmbienteUtente a;
    a.home = "C:\\Users\\Mario";
    a.systemroot = "C:\\Windows";
    a.programfiles = "C:\\Program Files";
    a.programfiles_x86 = "C:\\Program Files (x86)";
    a.programdata = "C:\\ProgramData";
    return a;
}

TEST(CartellaWindows, Esempi) {
    const std::string home = "C:\\Users\\Mario";
    const std::string lunga120 = "C:\\Users\\Mario\\" + std::string(120 - 15, 'a');
    std::string accentata120 = "C:\\Users\\Mario\\";
    for (int i = 0; i < 105; ++i) accentata120 += "à";
    const std::vector<Caso> casi = {
        {"C:", false, false, ok(M1)},
        {"C:Lavoro", false, false, ok(M1)},
        {"C", false, false, ok(M1)},
        {"1:\\Lavoro\\x", false, false, ok(M1)},
        {"\\\\server\\share\\Lavoro", false, false, ok(M1)},
        {"//server/share/Lavoro", false, false, ok(M1)},
        {"  C:\\Users\\Mario\\Progetto  ", false, true, "C:\\Users\\Mario\\Progetto"},
        {"C:\\", false, false, ok(M3)},
        {"C:\\Lavoro", false, false, ok(M3)},
        {"C:\\Users\\Mario", false, false, ok(M3)},
        {"c:/users/MARIO/", false, false, ok(M3)},
        {"C:/Users/Mario//Progetto/", false, true, "C:\\Users\\Mario\\Progetto"},
        {"C:\\Users\\Mario\\..\\Anna", false, false, ok(M2)},
        {"C:\\Users\\Mario\\Progetto\\..", false, false, ok(M2)},
        {"C:\\Users\\Mario\\a..b", false, true, "C:\\Users\\Mario\\a..b"},
        {"C:\\Users\\Mario\\CON", false, false, ok(M2)},
        {"C:\\Users\\Mario\\con.txt", false, false, ok(M2)},
        {"C:\\Users\\Mario\\Com3.log", false, false, ok(M2)},
        {"C:\\Users\\Mario\\lpt9", false, false, ok(M2)},
        {"C:\\Users\\Mario\\Nuova cartella.", false, false, ok(M2)},
        {"C:\\Users\\Mario\\fine \\x", false, false, ok(M2)},
        {"C:\\Users\\Mario\\com0", false, true, "C:\\Users\\Mario\\com0"},
        {"C:\\Users\\Mario\\console", false, true, "C:\\Users\\Mario\\console"},
        {"C:\\Users\\Mario\\Progetto ", false, true, "C:\\Users\\Mario\\Progetto"},
        {"C:\\Users\\Mario\\Società", false, true, "C:\\Users\\Mario\\Società"},
        {"C:\\Users\\Mario\\a<b", false, false, ok(M2)},
        {"C:\\Users\\Mario\\a:b", false, false, ok(M2)},
        {"C:\\Users\\Mario\\a?", false, false, ok(M2)},
        {"C:\\Users\\Mario\\a\x01" "b", false, false, ok(M2)},
        {"C:\\Users\\Mario\\a\u0085b", false, false, ok(M2)},
        {"C:\\Users\\Mario\\\xff", false, false, ok(M2)},
        {"C:\\Windows\\Temp\\x", false, false, "Non posso installare in C:\\Windows."},
        {"c:\\program files\\App", false, false, "Non posso installare in C:\\Program Files."},
        {"C:\\Program Files (x86)\\App", false, false, "Non posso installare in C:\\Program Files (x86)."},
        {"C:\\ProgramData\\App", false, false, "Non posso installare in C:\\ProgramData."},
        {"C:\\Users\\Mario\\AppData\\Local\\x", false, false, ok(M5)},
        {"C:\\Users\\Mario\\appdata", false, false, ok(M5)},
        {"C:\\Users\\Mario\\.claude\\progetti", false, false, ok(M5)},
        {"C:\\Users\\Mario\\.claude-lavoro", false, true, "C:\\Users\\Mario\\.claude-lavoro"},
        {"D:\\Lavoro\\Clienti", true, false, ok(M6)},
        {"D:\\Lavoro\\Clienti", false, true, "D:\\Lavoro\\Clienti"},
        {"C:\\Users\\Mario\\Progetto", true, true, "C:\\Users\\Mario\\Progetto"},
        {lunga120, false, true, lunga120},
        {lunga120 + "b", false, false, ok(M2)},
        // The bound counts characters, not bytes.
        {accentata120, false, true, accentata120},
    };
    const auto ambiente = ambiente_windows();
    verifica(casi, [&](const std::string& c, bool a_secco) {
        return windows::valida_cartella(c, home, a_secco, ambiente);
    });
}

TEST(CartellaWindows, CartelleDiSistemaDallAmbiente) {
    auto ambiente = ambiente_windows();
    ambiente.systemroot = "D:/Sistema/";
    ambiente.programdata = "";
    const std::vector<Caso> casi = {
        {"C:\\Windows\\x", false, true, "C:\\Windows\\x"},
        {"D:\\Sistema\\x", false, false, "Non posso installare in D:\\Sistema."},
        {"C:\\ProgramData\\App", false, true, "C:\\ProgramData\\App"},
    };
    verifica(casi, [&](const std::string& c, bool a_secco) {
        return windows::valida_cartella(c, "C:\\Users\\Mario", a_secco, ambiente);
    });
}

struct Inglese {
    Inglese() { imposta_inglese(true); }
    ~Inglese() { imposta_inglese(false); }
};

TEST(CartellaWindows, MessaggiInInglese) {
    Inglese inglese;
    const std::vector<Caso> casi = {
        {"C:", false, false, "The folder must be a full path."},
        {"C:\\Users\\Mario\\CON", false, false, "This path isn’t valid."},
        {"C:\\Users\\Mario", false, false, "Choose a folder inside your home folder, not the home folder itself."},
        {"C:\\Windows\\x", false, false, "I can’t install in C:\\Windows."},
        {"C:\\Users\\Mario\\AppData\\x", false, false, "Choose a regular folder, for example inside Documents."},
        {"D:\\Lavoro\\x", true, false, ok(M6)},
    };
    const auto ambiente = ambiente_windows();
    verifica(casi, [&](const std::string& c, bool a_secco) {
        return windows::valida_cartella(c, "C:\\Users\\Mario", a_secco, ambiente);
    });
}

TEST(CartellaPosix, Esempi) {
    const std::string home = "/home/mario";
    const std::string lunga120 = "/home/mario/" + std::string(120 - 12, 'a');
    const std::vector<Caso> casi = {
        {"", false, false, ok(M1)},
        {"   ", false, false, ok(M1)},
        {"Lavoro/Clienti", false, false, ok(M1)},
        {"~/Progetto", false, false, ok(M1)},
        {"//server/share/Lavoro", false, false, ok(M1)},
        {"  /home/mario/Progetto  ", false, true, "/home/mario/Progetto"},
        {"/", false, false, ok(M3)},
        {"/Lavoro", false, false, ok(M3)},
        {"/home/mario", false, false, ok(M3)},
        {"/home//mario/", false, false, ok(M3)},
        {"/home/Mario", false, true, "/home/Mario"},  // names are case-sensitive: another folder
        {"/home/Mario", true, false, ok(M6)},
        {"/home/mario//Progetto/", false, true, "/home/mario/Progetto"},
        {"/home/mario/../anna", false, false, ok(M2)},
        {"/home/mario/a..b", false, true, "/home/mario/a..b"},
        {"/home/mario/CON", false, false, ok(M2)},
        {"/home/mario/con.txt", false, false, ok(M2)},
        {"/home/mario/Nuova cartella.", false, false, ok(M2)},
        {"/home/mario/fine /x", false, false, ok(M2)},
        {"/home/mario/a<b", false, false, ok(M2)},
        {"/home/mario/a\tb", false, false, ok(M2)},
        {"/home/mario/com0", false, true, "/home/mario/com0"},
        {"/home/mario/Società", false, true, "/home/mario/Società"},
        {"/etc/velandrino", false, false, "Non posso installare in /etc."},
        // A system folder directly in the root is refused as one, not as a folder in the root.
        {"/etc", false, false, "Non posso installare in /etc."},
        {"/usr/", false, false, "Non posso installare in /usr."},
        {"/usr/local/lavoro", false, false, "Non posso installare in /usr."},
        {"/var/tmp/x", false, false, "Non posso installare in /var."},
        {"/root/Progetto", false, false, "Non posso installare in /root."},
        {"/home/mario/.config/x", false, false, ok(M5)},
        {"/home/mario/.local/share/x", false, false, ok(M5)},
        {"/home/mario/.ssh", false, false, ok(M5)},
        {"/home/mario/.claude/progetti", false, false, ok(M5)},
        {"/home/mario/dorvanta/x", false, false, ok(M5)},
        {"/home/mario/.claude-lavoro", false, true, "/home/mario/.claude-lavoro"},
        {"/home/mario/.Config", false, true, "/home/mario/.Config"},
        {"/mnt/dati/Clienti", true, false, ok(M6)},
        {"/mnt/dati/Clienti", false, true, "/mnt/dati/Clienti"},
        {lunga120, false, true, lunga120},
        {lunga120 + "b", false, false, ok(M2)},
    };
    percorsi::AmbienteUtente ambiente;
    ambiente.home = home;
    verifica(casi, [&](const std::string& c, bool a_secco) {
        return posix::valida_cartella(c, home, a_secco, ambiente);
    });
}

TEST(CartellaPosix, HomeInUnaCartellaDiSistema) {
    // Running as root the home is /root: below it is the only place a folder can be chosen.
    percorsi::AmbienteUtente ambiente;
    ambiente.home = "/root";
    const std::vector<Caso> casi = {
        {"/root", false, false, ok(M3)},
        {"/root/Progetto", false, true, "/root/Progetto"},
        {"/etc/x", false, false, "Non posso installare in /etc."},
    };
    verifica(casi, [&](const std::string& c, bool a_secco) {
        return posix::valida_cartella(c, "/root", a_secco, ambiente);
    });
}

TEST(CartellaPosix, CollegamentiGiudicatiDovePortano) {
    CartellaTemporanea radice;
    namespace fs = std::filesystem;
    const auto home = (radice / "dati/anna").string();
    const auto lavoro = home + "/Lavoro";
    fs::create_directories(home + "/.ssh");
    fs::create_directories(home + "/Documenti/progetto");
    fs::create_directories(lavoro);
    fs::create_directories(radice / "altrove");
    fs::create_symlink(home + "/.ssh", lavoro + "/chiavi");
    fs::create_symlink(home, lavoro + "/casa");
    fs::create_symlink("/etc", lavoro + "/sistema");
    fs::create_symlink(radice / "altrove", lavoro + "/fuori");
    fs::create_symlink(home + "/manca", lavoro + "/rotto");
    fs::create_symlink(home + "/Documenti/progetto", lavoro + "/buona");
    const std::vector<Caso> casi = {
        {lavoro + "/chiavi", false, false, ok(M5)},
        {lavoro + "/chiavi/nuova", false, false, ok(M5)},  // below a link that does exist
        {lavoro + "/casa", false, false, ok(M3)},
        {lavoro + "/sistema/x", false, false, "Non posso installare in /etc."},
        {lavoro + "/fuori", true, false, ok(M6)},
        {lavoro + "/fuori", false, true, lavoro + "/fuori"},
        {lavoro + "/rotto", false, false, ok(M2)},
        {lavoro + "/buona", false, true, lavoro + "/buona"},  // the text given stays the answer
        {lavoro + "/nuova/cartella", true, true, lavoro + "/nuova/cartella"},
        {(radice / "dati").string(), false, false, ok(M3)},  // it holds the home
    };
    // The form every command uses, on this host's disk.
    verifica(casi, [&](const std::string& c, bool a_secco) { return posix::valida_cartella(c, home, a_secco); });
}

TEST(CartellaSalvata, DalFileDelleImpostazioni) {
    CartellaTemporanea home;
    const auto file = (home / "app.json").string();
    const auto progetto = (home / "Progetto").string();
    struct CasoFile {
        std::string_view nome;
        std::optional<std::string> contenuto;  // nothing: no file
        std::optional<std::string> dry_run;
        std::optional<std::string> atteso;
    };
    const CasoFile casi[] = {
        {"valida", R"({"cartella":")" + progetto + R"(//","fase":2})", std::nullopt, progetto},
        {"valida a secco", R"({"cartella":")" + progetto + R"("})", "1", progetto},
        {"fuori dalla home a secco", R"({"cartella":"/mnt/dati/Clienti"})", "1", std::nullopt},
        {"fuori dalla home", R"({"cartella":"/mnt/dati/Clienti"})", std::nullopt, "/mnt/dati/Clienti"},
        {"la home stessa", R"({"cartella":")" + home.testo() + R"("})", std::nullopt, std::nullopt},
        {"non un testo", R"({"cartella":5})", std::nullopt, std::nullopt},
        {"una lista", R"(["cartella"])", std::nullopt, std::nullopt},
        {"non JSON", "{cartella", std::nullopt, std::nullopt},
        {"nessun file", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::filesystem::remove(file);
        if (caso.contenuto) prova::scrivi_file(file, *caso.contenuto);
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", caso.dry_run);
        EXPECT_EQ(posix::cartella_salvata(file, home.testo()), caso.atteso);
    }
    EXPECT_EQ(posix::cartella_salvata(std::nullopt, home.testo()), std::nullopt);
}

TEST(CartellaSalvata, SaporeWindows) {
    CartellaTemporanea cartella;
    const auto file = (cartella / "app.json").string();
    prova::scrivi_file(file, R"({"cartella":"C:/Users/Mario/Progetto/"})");
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
    EXPECT_EQ(windows::cartella_salvata(file, "C:\\Users\\Mario"), "C:\\Users\\Mario\\Progetto");
    EXPECT_EQ(windows::cartella_salvata(file, "C:\\Users\\Mario\\Progetto"), std::nullopt);
}

}  // namespace
}  // namespace vrk::comune
