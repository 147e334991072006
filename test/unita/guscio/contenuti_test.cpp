#include "guscio/contenuti.hpp"
#include "piattaforma/testo.hpp"
#include "supporto/supporto.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

namespace vrk::guscio {
namespace {

namespace fs = std::filesystem;

std::string comprimi(std::string_view dati) {
    std::string uscita(BrotliEncoderMaxCompressedSize(dati.size()) + 16, '\0');
    std::size_t dimensione = uscita.size();
    const bool riuscito = BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, dati.size(),
                                                reinterpret_cast<const uint8_t*>(dati.data()), &dimensione,
                                                reinterpret_cast<uint8_t*>(uscita.data()));
    EXPECT_TRUE(riuscito);
    uscita.resize(dimensione);
    return uscita;
}

std::string sha256(std::string_view dati) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int lunghezza = 0;
    EVP_Digest(dati.data(), dati.size(), digest, &lunghezza, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), lunghezza);
}

// A small front end of our own, so that the fallbacks and the broken stream have something to hit.
class TabellaDiProva {
public:
    TabellaDiProva(std::initializer_list<std::pair<std::string_view, std::string_view>> file) {
        for (const auto& [chiave, dati] : file) aggiungi(chiave, comprimi(dati));
    }
    void aggiungi(std::string_view chiave, std::string compresso) {
        m_dati.push_back(std::move(compresso));
        m_file.push_back({chiave, m_dati.back()});
        std::sort(m_file.begin(), m_file.end(),
                  [](const FileIncorporato& a, const FileIncorporato& b) { return a.chiave < b.chiave; });
    }
    Tabella tabella() const { return {m_file, m_impronte}; }

private:
    std::deque<std::string> m_dati;  // stable addresses for the views
    std::vector<FileIncorporato> m_file;
    std::vector<std::string_view> m_impronte{"'sha256-uno'", "'sha256-due'"};
};

constexpr std::string_view pagina = "<!doctype html><title>pagina</title>";
constexpr std::string_view font = "wOF2\x00\x01\x00\x00 font";
constexpr std::string_view video = "\x00\x00\x00\x18" "ftypmp42 video";
constexpr std::string_view jpeg = "\xFF\xD8\xFF\xE0 jpeg";

TabellaDiProva tabella_di_prova() {
    TabellaDiProva t{
        {"/index.html", pagina},
        {"/main.js", "console.log('main')"},
        {"/guida.html", "<p>guida</p>"},
        {"/sezione/index.html", "<p>sezione</p>"},
        {"/assets/video/indice.js", "window.VIDEO = []"},
        {"/assets/video/passo-1-it.mp4", video},
        {"/assets/video/passo-1-it.jpg", jpeg},
        {"/fonts/Lato-400.woff2", font},
        {"/logo.svg", jpeg},  // an SVG is typed by its name even when its bytes look like a JPEG
        {"/script-con-font.js", font},
        {"/sconosciuto.bin", "?"},
        {"/vuoto.css", ""},
    };
    std::string rotto = comprimi("console.log('rotto')");
    rotto.resize(rotto.size() / 2);
    t.aggiungi("/rotto.js", rotto);
    t.aggiungi("/coda.js", comprimi("x") + "coda");
    return t;
}

TEST(Contenuti, PercorsoDellIndirizzo) {
    struct Caso {
        std::string_view indirizzo, percorso;
    };
    const Caso casi[] = {
        {"app://localhost", ""},
        {"app://localhost/", "/"},
        {"app://localhost/main.js?v=2#sezione", "/main.js"},
        {"app://localhost#in-cima", ""},
        {"app://localhost/a/b/", "/a/b/"},
        {"/fonts/fonts.css", "/fonts/fonts.css"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo);
        EXPECT_EQ(percorso_indirizzo(caso.indirizzo), caso.percorso);
    }
}

TEST(Contenuti, ChiaveDellaRichiesta) {
    struct Caso {
        std::string_view percorso, chiave;
    };
    const Caso casi[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/main.js", "main.js"},
        {"/fonts/", "fonts"},           // one trailing "/" dropped
        {"//", ""},                     // only one
        {"/assets/video/indice%2ejs", "assets/video/indice.js"},
        {"/assets/video/indice%2Ejs", "assets/video/indice.js"},
        {"/a%20b", "a b"},
        {"/100%", "100%"},              // a "%" without two hex digits stays
        {"/x%zzy", "x%zzy"},
        {"/%ff", "\xEF\xBF\xBD"},       // invalid UTF-8 becomes U+FFFD
        {"/Main.js", "Main.js"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(chiave_richiesta(caso.percorso), caso.chiave);
    }
}

TEST(Contenuti, RispostePerPercorso) {
    const auto t = tabella_di_prova();
    struct Caso {
        std::string_view percorso;
        std::string_view tipo;
        std::string_view corpo;  // the file that must be served
        bool politica;
    };
    const Caso casi[] = {
        {"", "text/html", pagina, true},
        {"/", "text/html", pagina, true},
        {"/index.html", "text/html", pagina, true},
        {"/main.js", "text/javascript", "console.log('main')", false},
        {"/Main.js", "text/html", pagina, true},   // keys are case-sensitive: the page, not the script
        {"/casa", "text/html", pagina, true},      // no such file: the page
        {"/guida", "text/html", "<p>guida</p>", true},
        {"/sezione", "text/html", "<p>sezione</p>", true},
        {"/sezione/", "text/html", "<p>sezione</p>", true},
        {"/assets/video/indice%2ejs", "text/javascript", "window.VIDEO = []", false},
        {"/assets/video/passo-1-it.mp4", "video/mp4", video, false},
        {"/assets/video/passo-1-it.jpg", "image/jpeg", jpeg, false},
        {"/fonts/Lato-400.woff2", "application/font-woff", font, false},
        {"/logo.svg", "image/svg+xml", jpeg, false},
        {"/script-con-font.js", "application/font-woff", font, false},  // the bytes' signature wins
        {"/sconosciuto.bin", "application/octet-stream", "?", false},
        {"/vuoto.css", "text/css", "", false},
        {"/rotto.js", "text/html", pagina, true},  // a stream that ends early counts as missing
        {"/coda.js", "text/html", pagina, true},   // so do bytes after the stream's end
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        const auto r = rispondi(t.tabella(), caso.percorso);
        EXPECT_EQ(r.stato, 200);
        EXPECT_EQ(r.tipo, caso.tipo);
        EXPECT_EQ(r.corpo, caso.corpo);
        const auto ha = [&](std::string_view nome) {
            return std::any_of(r.intestazioni.begin(), r.intestazioni.end(),
                               [&](const auto& i) { return i.first == nome; });
        };
        EXPECT_EQ(ha("Content-Security-Policy"), caso.politica);
        ASSERT_FALSE(r.intestazioni.empty());
        EXPECT_EQ(r.intestazioni.front(),
                  (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "app://localhost"}));
    }
}

TEST(Contenuti, SenzaPaginaLaRichiestaEUnErrore) {
    const TabellaDiProva t{{"/main.js", "x"}};
    const auto r = rispondi(t.tabella(), "/nulla");
    EXPECT_EQ(r.stato, 500);
    EXPECT_EQ(r.tipo, "text/plain");
    EXPECT_EQ(r.corpo, "asset not found: nulla");
    EXPECT_EQ(r.intestazioni.size(), 1u);
}

TEST(Contenuti, PoliticaDelDocumento) {
    const auto t = tabella_di_prova();
    EXPECT_EQ(politica_documento(t.tabella()),
              "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' data:; "
              "media-src 'self' blob:; ipc-src ipc: http://ipc.localhost; script-src 'self' 'sha256-uno' 'sha256-due'");
}

TEST(Contenuti, DecompressioneCheCresce) {
    // A stream that expands far beyond its stored size makes the buffer grow several times.
    const std::string dati(3 << 20, 'a');
    const std::string compresso = comprimi(dati);
    ASSERT_LT(compresso.size(), 4096u);
    EXPECT_EQ(decomprimi(compresso), dati);
    EXPECT_EQ(decomprimi(comprimi("")), "");
    EXPECT_EQ(decomprimi(""), std::nullopt);
    EXPECT_EQ(decomprimi("non brotli, solo testo"), std::nullopt);
}

// The table compiled into the program against the files of interfaccia/ as they are now.
class TabellaIncorporata : public ::testing::Test {
protected:
    static std::vector<std::pair<std::string, fs::path>> file_sorgente() {
        const fs::path cartella = fs::path(VRK_CARTELLA_SORGENTI) / "interfaccia";
        std::vector<std::pair<std::string, fs::path>> file;
        for (const auto& voce : fs::recursive_directory_iterator(cartella)) {
            if (!voce.is_regular_file()) continue;
            const auto relativo = voce.path().lexically_relative(cartella);
            if (std::any_of(relativo.begin(), relativo.end(),
                            [](const fs::path& p) { return p.string().starts_with('.'); }))
                continue;
            file.emplace_back("/" + relativo.generic_string(), voce.path());
        }
        std::sort(file.begin(), file.end());
        return file;
    }
};

TEST_F(TabellaIncorporata, OgniFileSiDecomprimeNelSuoSorgente) {
    const auto tabella = tabella_incorporata();
    const auto sorgenti = file_sorgente();
    ASSERT_EQ(tabella.file.size(), sorgenti.size());
    for (std::size_t i = 0; i < sorgenti.size(); ++i) {
        SCOPED_TRACE(sorgenti[i].first);
        EXPECT_EQ(tabella.file[i].chiave, sorgenti[i].first);
        const auto dati = cerca_file(tabella, sorgenti[i].first);
        const auto atteso = prova::leggi_file(sorgenti[i].second);
        ASSERT_TRUE(dati && atteso);
        EXPECT_EQ(sha256(*dati), sha256(*atteso));
    }
    EXPECT_TRUE(cerca_file(tabella, "/index.html").has_value());
}

TEST_F(TabellaIncorporata, UnImprontaPerScript) {
    const auto tabella = tabella_incorporata();
    std::multiset<std::string> attese;
    for (const auto& [chiave, percorso] : file_sorgente()) {
        if (!chiave.ends_with(".js")) continue;
        const auto dati = prova::leggi_file(percorso);
        ASSERT_TRUE(dati);
        const std::string digest = sha256(*dati);
        std::string base64(64, '\0');
        base64.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                                               reinterpret_cast<const unsigned char*>(digest.data()),
                                                               static_cast<int>(digest.size()))));
        attese.insert("'sha256-" + base64 + "'");
    }
    const std::multiset<std::string> trovate(tabella.impronte.begin(), tabella.impronte.end());
    EXPECT_EQ(trovate, attese);
    for (const auto& impronta : tabella.impronte) EXPECT_EQ(impronta.size(), 53u);

    const auto r = rispondi(tabella, "/");
    const auto politica = std::find_if(r.intestazioni.begin(), r.intestazioni.end(),
                                       [](const auto& i) { return i.first == "Content-Security-Policy"; });
    ASSERT_NE(politica, r.intestazioni.end());
    const auto script_src = politica->second.substr(politica->second.find("script-src "));
    const auto fonti = testo::dividi(script_src, ' ');
    ASSERT_GE(fonti.size(), 2u);
    EXPECT_EQ(fonti[1], "'self'");
    EXPECT_EQ(fonti.size() - 2, attese.size());
}

}  // namespace
}  // namespace vrk::guscio
