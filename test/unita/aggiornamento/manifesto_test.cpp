/*
 * Tests the decisions taken before anything is downloaded: whether a manifest is acceptable, which
 * address it may come from, whether its release suits this computer, and how curl's exit codes are
 * classed. The helpers build a valid manifest as JSON, and the tests change it and pass its text
 * to the validator, which answers with either a release or the text of the refusal. The other
 * tests are tables of inputs and expected answers, apart from the one on addresses, which works
 * through environment variables.
 */
#include "app/aggiornamento/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::aggiornamento {
namespace {

constexpr std::string_view base = "https://quarnetolvide.eu/download/";
// Exactly 64 hexadecimal digits, the length of a SHA-256 digest in text.
const std::string sha(64, 'a');

// Every field here passes validation, so a test that changes one knows the refusal comes from that
// change. The address must begin with base and the signer must equal nome_editore.
json windows_valido() {
    return {{"versione", "0.5.14"},
            {"url", std::string(base) + "Velandrino-VRK77-Windows-0.5.14.exe"},
            {"byte", 123456},
            {"sha256", sha},
            {"firmatario", nome_editore}};
}

json manifesto(json windows) { return {{"schema", 1}, {"app", "eu.quarnetolvide.velandrino"}, {"windows", std::move(windows)}}; }

// The value is turned into text first because the validator parses text. Number types survive the
// trip: 1.0 is written as 1.0 and read back as a decimal, which is what the cases on decimals rely
// on. An empty result means the manifest was accepted.
std::string rifiuto(const json& valore) {
    const auto esito = valida_manifesto(valore.dump(), base);
    const auto* testo = std::get_if<std::string>(&esito);
    return testo ? *testo : "";
}

TEST(Manifesto, Rifiuti) {
    struct Caso {
        std::string nome;
        std::function<void(json&)> cambia;
        std::string_view rifiuto;
    };
    // The refusal text is compared in full, so a case fails if another check stops the manifest
    // first. Limits are tried one step outside: 999 bytes, 104857601 bytes (100 MiB plus one), a
    // digest of 63 digits, and an address filled up to 301 characters whatever the length of base.
    // The decimal cases show that a whole value is not enough: the number must be an integer in
    // the JSON. The last case puts the notes at the root, which is read when the windows section
    // has none.
    const Caso casi[] = {
        {"schema 1.0", [](json& m) { m["schema"] = 1.0; }, "schema non previsto"},
        {"schema 2", [](json& m) { m["schema"] = 2; }, "schema non previsto"},
        {"schema testo", [](json& m) { m["schema"] = "1"; }, "schema non previsto"},
        {"app diversa", [](json& m) { m["app"] = "eu.altro"; }, "app diversa"},
        {"niente windows", [](json& m) { m.erase("windows"); }, "niente windows"},
        {"windows lista", [](json& m) { m["windows"] = json::array(); }, "niente windows"},
        {"versione con v", [](json& m) { m["windows"]["versione"] = "v0.5.14"; }, "versione non valida"},
        {"versione a due parti", [](json& m) { m["windows"]["versione"] = "0.5"; }, "versione non valida"},
        {"versione numero", [](json& m) { m["windows"]["versione"] = 5; }, "versione non valida"},
        {"url altro server", [](json& m) { m["windows"]["url"] = "https://altro.eu/download/x.exe"; }, "indirizzo dell'installer non permesso"},
        {"url con ..", [](json& m) { m["windows"]["url"] = std::string(base) + "../segreto.exe"; }, "indirizzo dell'installer non permesso"},
        {"url con chiocciola", [](json& m) { m["windows"]["url"] = std::string(base) + "a@b.exe"; }, "indirizzo dell'installer non permesso"},
        {"url con spazio", [](json& m) { m["windows"]["url"] = std::string(base) + "a b.exe"; }, "indirizzo dell'installer non permesso"},
        {"url con spazio unicode", [](json& m) { m["windows"]["url"] = std::string(base) + "a\u00A0b.exe"; }, "indirizzo dell'installer non permesso"},
        {"url con controllo", [](json& m) { m["windows"]["url"] = std::string(base) + "a\u0085b.exe"; }, "indirizzo dell'installer non permesso"},
        {"url lungo", [](json& m) { m["windows"]["url"] = std::string(base) + std::string(301 - base.size(), 'x'); }, "indirizzo dell'installer non permesso"},
        {"url la base sola senza barra", [](json& m) { m["windows"]["url"] = "https://quarnetolvide.eu/download"; }, "indirizzo dell'installer non permesso"},
        {"byte 999", [](json& m) { m["windows"]["byte"] = 999; }, "dimensione non valida"},
        {"byte oltre 100 MiB", [](json& m) { m["windows"]["byte"] = 104857601; }, "dimensione non valida"},
        {"byte negativo", [](json& m) { m["windows"]["byte"] = -5; }, "dimensione non valida"},
        {"byte decimale", [](json& m) { m["windows"]["byte"] = 5000.0; }, "dimensione non valida"},
        {"sha corto", [](json& m) { m["windows"]["sha256"] = std::string(63, 'a'); }, "sha256 non valido"},
        {"sha non esadecimale", [](json& m) { m["windows"]["sha256"] = std::string(63, 'a') + "g"; }, "sha256 non valido"},
        {"sha assente", [](json& m) { m["windows"].erase("sha256"); }, "sha256 non valido"},
        {"firmatario diverso", [](json& m) { m["windows"]["firmatario"] = "Quarnetolvide S.r.l."; }, "firmatario non previsto"},
        {"minimo illeggibile", [](json& m) { m["windows"]["minimo_windows"] = "dieci"; }, "Windows minimo non valido"},
        {"note non testo", [](json& m) { m["windows"]["note"] = {{"it", {"ok", 3}}}; }, "note non valide"},
        {"note oggetto", [](json& m) { m["note"] = {{"en", {{"a", 1}}}}; }, "note non valide"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A fresh manifest for each case, so changes do not add up.
        json m = manifesto(windows_valido());
        caso.cambia(m);
        EXPECT_EQ(rifiuto(m), caso.rifiuto);
    }
    EXPECT_EQ(std::get<std::string>(valida_manifesto("{non json", base)), "json non valido");
    // Valid JSON that is not an object is refused at the schema check rather than as unreadable
    // JSON.
    EXPECT_EQ(std::get<std::string>(valida_manifesto("[1]", base)), "schema non previsto");
}

TEST(Manifesto, UnRilascioValido) {
    json m = manifesto(windows_valido());
    // The largest size accepted, one byte below the refused case.
    m["windows"]["byte"] = 104857600;
    // Capital digits are accepted and come out in lower case, the form sha256_del_file produces.
    m["windows"]["sha256"] = std::string(64, 'A');
    m["windows"]["minimo_windows"] = "  10.0.19041 ";
    // Surrounding spaces are removed here, and the date below keeps its first ten characters, so
    // the time is dropped.
    m["windows"]["data"] = "2025-03-14T10:00";
    // The notes inside the windows section win over these, which must not appear in the result.
    m["note"] = {{"it", {"dalla radice"}}};
    // The third note has 310 characters and is cut to 300. The number in ninth place would refuse
    // the manifest if it were read, since a note that is not text is an error; a null language
    // gives an empty list.
    m["windows"]["note"] = {{"it", {" Prima\u0007 nota ", "", std::string(310, 'x'), "4", "5", "6", "7", "8", 9}}, {"en", nullptr}};
    // The section of another system must not affect the version read from windows.
    m["macos"] = {{"versione", "9.9.9"}};
    const auto esito = valida_manifesto(m.dump(), base);
    // The text after the assertion is evaluated when it fails, so std::get does not throw on a
    // valid release.
    ASSERT_TRUE(std::holds_alternative<Rilascio>(esito)) << std::get<std::string>(esito);
    const auto& r = std::get<Rilascio>(esito);
    EXPECT_EQ(r.versione, "0.5.14");
    EXPECT_EQ(r.byte, 104857600u);
    EXPECT_EQ(r.sha256, std::string(64, 'a'));
    EXPECT_EQ(r.minimo_windows, "10.0.19041");
    EXPECT_EQ(r.data, "2025-03-14");
    // The ninth note is never looked at; the empty one is dropped; control characters go.
    EXPECT_EQ(r.note_it, (std::vector<std::string>{"Prima nota", std::string(300, 'x'), "4", "5", "6", "7", "8"}));
    EXPECT_TRUE(r.note_en.empty());
    // Pins the exact JSON, with its keys in alphabetical order and the unset macOS minimum present
    // as an empty text.
    EXPECT_EQ(in_json(r).dump(),
              R"({"byte":104857600,"data":"2025-03-14","minimo_macos":"","minimo_windows":"10.0.19041","note_en":[],)"
              R"("note_it":["Prima nota",")" + std::string(300, 'x') + R"(","4","5","6","7","8"],"sha256":")" +
                  std::string(64, 'a') + R"(","url":"https://quarnetolvide.eu/download/Velandrino-VRK77-Windows-0.5.14.exe","versione":"0.5.14"})");
}

TEST(Manifesto, IndirizzoDiProva) {
    struct Caso {
        std::string_view valore;
        bool ammesso;
    };
    // A test address must be plain http on this computer's loopback, with a numeric port and a
    // path. The refused rows each miss one of these or carry two dots or a space in the path.
    const Caso casi[] = {
        {"http://127.0.0.1:8080/download/versione.json", true},
        {"http://localhost:1/v.json", true},
        {"https://127.0.0.1:8080/download/versione.json", false},
        {"http://127.0.0.1:80a/versione.json", false},
        {"http://127.0.0.1:8080", false},
        {"http://127.0.0.1:/versione.json", false},
        {"http://127.0.0.1:8080/a/../versione.json", false},
        {"http://127.0.0.1:8080/a versione.json", false},
        {"http://10.0.0.1:8080/versione.json", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore);
        EXPECT_EQ(indirizzo_di_prova_ammesso(caso.valore), caso.ammesso);
    }
}

// The override in VRK77_AGGIORNA_URL counts in a dry run alone; otherwise the default addresses
// stay, though the variable is set. The inner block ends the first setting of the dry-run variable
// before the second begins.
TEST(Manifesto, IndirizziSoloASecco) {
    prova::VariabileTemporanea url("VRK77_AGGIORNA_URL", "http://127.0.0.1:4321/prova/v.json");
    {
        prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
        const auto i = indirizzi_aggiornamento();
        EXPECT_EQ(i.manifesto, indirizzo_manifesto_predefinito);
        EXPECT_EQ(i.base, base);
        EXPECT_FALSE(i.di_prova);
    }
    prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    const auto i = indirizzi_aggiornamento();
    EXPECT_EQ(i.manifesto, "http://127.0.0.1:4321/prova/v.json");
    // The base is the manifest address up to and including its last slash, so installers are
    // expected beside the manifest.
    EXPECT_EQ(i.base, "http://127.0.0.1:4321/prova/");
    EXPECT_TRUE(i.di_prova);
}

TEST(Manifesto, Decisione) {
    struct Caso {
        std::string_view pubblicata, attuale, minimo;
        std::optional<std::string> windows;
        std::string_view esito;
    };
    // A final version is newer than its beta, rc.1 is newer than beta, and 1.2 equals 1.2.0. With
    // no minimum in the release a floor still applies: build 17762 is refused and 17763 accepted.
    // A current version that cannot be read gives an error rather than an offer.
    const Caso casi[] = {
        {"1.0.0", "1.0.0-beta", "", std::nullopt, "disponibile"},
        {"1.0.0-rc.1", "1.0.0-beta", "", std::nullopt, "disponibile"},
        {"1.2.0", "1.2", "", std::nullopt, "aggiornato"},
        {"0.5.12", "0.5.13", "", std::nullopt, "aggiornato"},
        {"0.5.14", "0.5.13", "", "10.0.17762", "non-compatibile"},
        {"0.5.14", "0.5.13", "", "10.0.17763", "disponibile"},
        {"0.5.14", "0.5.13", "10.0.22000", "10.0.19045", "non-compatibile"},
        {"0.5.14", "0.5.13", "10.0.22000", std::nullopt, "disponibile"},  // no Windows version: not tested
        {"0.5.14", "nuova", "", std::nullopt, "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.pubblicata) + " / " + std::string(caso.attuale));
        Rilascio r;
        r.versione = caso.pubblicata;
        r.minimo_windows = caso.minimo;
        const auto d = decidi(r, caso.attuale, caso.windows);
        EXPECT_EQ(d.esito, caso.esito);
        if (d.esito == "errore") {
            EXPECT_EQ(d.motivo, "versione non confrontabile");
        }
    }
}

TEST(Manifesto, VersioneDiWindows) {
    struct Caso {
        std::optional<std::string_view> build;
        std::optional<std::uint32_t> maggiore, minore;
        std::optional<std::string> attesa;
    };
    using namespace std::string_view_literals;
    // The second row needs the sv suffix: a plain literal would stop at the first null character
    // and the trailing ones would go untested. It also shows that a missing major and minor count
    // as 10 and 0. The last row has 32 digits, too many for a build number, and gives no version
    // instead of a wrapped one.
    const Caso casi[] = {
        {"22631", 10, 0, "10.0.22631"},
        {" 19045\0\0"sv, std::nullopt, std::nullopt, "10.0.19045"},
        {"1904a", 10, 0, std::nullopt},  // a letter: not determined
        {"", 10, 0, std::nullopt},
        {std::nullopt, 10, 0, std::nullopt},
        {std::string_view("12345678901234567890123456789012"), 10, 0, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.build ? std::string(*caso.build) : "nessuna");
        EXPECT_EQ(windows::versione_windows(caso.build, caso.maggiore, caso.minore), caso.attesa);
    }
    // Holds because these tests run on a system other than Windows.
    EXPECT_EQ(versione_di_questo_windows(), std::nullopt);
}

TEST(Manifesto, CodiciDiCurl) {
    // Failures to reach or talk to the server, such as 6 for an unresolved host or 28 for a
    // timeout, count as offline. The codes below, such as 22 for an HTTP error status, mean
    // something else went wrong.
    for (int codice : {5, 6, 7, 28, 35, 52, 55, 56, 60}) EXPECT_EQ(esito_curl(codice), "offline") << codice;
    for (int codice : {1, 22, 23, 47, 63}) EXPECT_EQ(esito_curl(codice), "errore") << codice;
}

}  // namespace
}  // namespace vrk::aggiornamento
