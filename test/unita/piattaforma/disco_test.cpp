// The disk layer through its header alone, so that the same cases hold on Linux and on Windows:
// what an entry is without following a link, opens that refuse a link, creation that refuses
// anything already there, reads at an offset, times copied, real paths, and a bounded write.
#include "piattaforma/disco.hpp"
#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

namespace vrk {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;

// Wine makes no symbolic links (the call fails or leaves nothing behind); Windows itself and
// Linux do.
bool collegamento(const fs::path& bersaglio, const fs::path& nome) {
    std::error_code e;
    fs::create_symlink(bersaglio, nome, e);
    return !e && fs::is_symlink(fs::symlink_status(nome, e));
}

struct Voci : ::testing::Test {
    CartellaTemporanea cartella;
    fs::path file = cartella / "file.txt";
    fs::path sottocartella = cartella / "sotto";
    fs::path al_file = cartella / "al-file";
    fs::path sospeso = cartella / "sospeso";
    bool collegamenti = false;

    void SetUp() override {
        prova::scrivi_file(file, "0123456789");
        fs::create_directory(sottocartella);
        collegamenti = collegamento(file, al_file) && collegamento(cartella / "manca", sospeso);
    }
};

TEST_F(Voci, CheCosaEUnaVoceSenzaSeguireICollegamenti) {
    struct Caso {
        fs::path percorso;
        bool e_collegamento;
        std::optional<disco::Tipo> voce; // stato_voce
        std::optional<disco::Tipo> meta; // stato, the link followed
        bool file_vero, cartella_vera;
    };
    const Caso casi[] = {
        {file, false, disco::Tipo::File, disco::Tipo::File, true, false},
        {sottocartella, false, disco::Tipo::Cartella, disco::Tipo::Cartella, false, true},
        {al_file, true, disco::Tipo::Collegamento, disco::Tipo::File, false, false},
        {sospeso, true, disco::Tipo::Collegamento, std::nullopt, false, false},
        {cartella / "niente", false, std::nullopt, std::nullopt, false, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(prova::utf8(caso.percorso));
        if (caso.e_collegamento && !collegamenti) continue;
        const auto voce = disco::stato_voce(prova::utf8(caso.percorso));
        EXPECT_EQ(voce ? std::optional(voce->tipo) : std::nullopt, caso.voce);
        const auto meta = disco::stato(prova::utf8(caso.percorso));
        EXPECT_EQ(meta ? std::optional(meta->tipo) : std::nullopt, caso.meta);
        EXPECT_EQ(disco::esiste_voce(prova::utf8(caso.percorso)), caso.voce.has_value());
        EXPECT_EQ(disco::e_file_vero(prova::utf8(caso.percorso)), caso.file_vero);
        EXPECT_EQ(disco::e_cartella_vera(prova::utf8(caso.percorso)), caso.cartella_vera);
    }
    EXPECT_EQ(disco::stato_voce(prova::utf8(file))->dimensione, 10u);
    if (!collegamenti) GTEST_SKIP() << "no symbolic link could be made here (Wine makes none)";
}

TEST_F(Voci, LeAperturePerNomeRifiutanoUnCollegamentoENonToccanoIlBersaglio) {
    if (!collegamenti) GTEST_SKIP() << "no symbolic link could be made here (Wine makes none)";
    auto lettura = disco::apri_lettura(prova::utf8(al_file), disco::Collegamenti::Rifiuta);
    ASSERT_FALSE(lettura);
    EXPECT_EQ(lettura.error().codice, ELOOP);
    EXPECT_TRUE(disco::apri_lettura(prova::utf8(al_file), disco::Collegamenti::Segui));
    for (auto* apri : {&disco::apri_aggiunta, &disco::crea_o_svuota}) {
        const auto esito = (*apri)(prova::utf8(al_file), 0600);
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().codice, ELOOP);
    }
    // Neither a dangling link's target is made nor the real file emptied.
    EXPECT_FALSE(disco::apri_aggiunta(prova::utf8(sospeso), 0600));
    EXPECT_FALSE(disco::esiste_voce(prova::utf8(cartella / "manca")));
    EXPECT_EQ(prova::leggi_file(file), "0123456789");
}

TEST_F(Voci, CreaNuovoRifiutaOgniVoceGiaPresente) {
    std::vector<fs::path> presenti = {file, sottocartella};
    if (collegamenti) presenti.insert(presenti.end(), {al_file, sospeso});
    for (const auto& p : presenti) {
        SCOPED_TRACE(prova::utf8(p));
        const auto esito = disco::crea_nuovo(prova::utf8(p), 0600);
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().codice, EEXIST);
    }
    EXPECT_EQ(prova::leggi_file(file), "0123456789");
    const auto mancante = disco::apri_lettura(prova::utf8(cartella / "niente"));
    ASSERT_FALSE(mancante);
    EXPECT_EQ(mancante.error().codice, ENOENT);
}

TEST_F(Voci, ScritturaAggiuntaSvuotamentoELetturaAUnaPosizione) {
    const auto nuovo = prova::utf8(cartella / "nuovo.txt");
    {
        auto fd = disco::crea_nuovo(nuovo, 0600);
        ASSERT_TRUE(fd) << fd.error().messaggio;
        ASSERT_TRUE(scrivi_tutto(fd->get(), "abc"));
        ASSERT_TRUE(disco::sincronizza(fd->get()));
    }
    {
        auto fd = disco::apri_aggiunta(nuovo, 0600);
        ASSERT_TRUE(fd) << fd.error().messaggio;
        ASSERT_TRUE(scrivi_tutto(fd->get(), "def"));
    }
    EXPECT_EQ(prova::leggi_file(cartella / "nuovo.txt"), "abcdef");

    auto fd = disco::apri_lettura(prova::utf8(file), disco::Collegamenti::Rifiuta);
    ASSERT_TRUE(fd) << fd.error().messaggio;
    std::string dati(4, '\0');
    EXPECT_EQ(disco::leggi_da(fd->get(), dati, 3), 4u);
    EXPECT_EQ(dati, "3456");
    // Past the end: fewer bytes, not an error.
    EXPECT_EQ(disco::leggi_da(fd->get(), dati, 8), 2u);
    EXPECT_EQ(dati.substr(0, 2), "89");
    EXPECT_EQ(disco::stato_aperto(fd->get())->tipo, disco::Tipo::File);

    {
        auto vuoto = disco::crea_o_svuota(nuovo, 0600);
        ASSERT_TRUE(vuoto) << vuoto.error().messaggio;
    }
    EXPECT_EQ(prova::leggi_file(cartella / "nuovo.txt"), "");
}

TEST_F(Voci, ITempiCopiatiSiRileggonoUguali) {
    auto da = *disco::stato_voce(prova::utf8(file));
    // A time well in the past, whole microseconds so that every file system keeps it exactly.
    da.modifica_ns = 1'500'000'000'123'456'000;
    da.accesso_ns = 1'400'000'000'000'000'000;
    const auto copia = prova::utf8(cartella / "copia.txt");
    {
        auto fd = disco::crea_nuovo(copia, 0600);
        ASSERT_TRUE(fd) << fd.error().messaggio;
        ASSERT_TRUE(disco::copia_tempi(fd->get(), da));
    }
    const auto letto = disco::stato_voce(copia);
    ASSERT_TRUE(letto);
    EXPECT_EQ(letto->modifica_ns, da.modifica_ns);
    EXPECT_EQ(letto->accesso_ns, da.accesso_ns);
}

TEST_F(Voci, PercorsoRealeEColegamentoFisso) {
    const auto reale = disco::percorso_reale(prova::utf8(file));
    ASSERT_TRUE(reale);
    EXPECT_TRUE(fs::equivalent(percorsi::percorso_fs(*reale), file));
    EXPECT_TRUE(percorsi::percorso_fs(*reale).is_absolute());
    EXPECT_FALSE(reale->starts_with("\\\\?\\"));
    EXPECT_FALSE(disco::percorso_reale(prova::utf8(cartella / "niente")));
    if (collegamenti) {
        EXPECT_EQ(disco::percorso_reale(prova::utf8(al_file)), reale);
    }

    const auto secondo = cartella / "secondo.txt";
    ASSERT_TRUE(disco::collega_fisso(prova::utf8(file), prova::utf8(secondo)));
    EXPECT_TRUE(fs::equivalent(secondo, file));
    const auto doppio = disco::collega_fisso(prova::utf8(file), prova::utf8(secondo));
    ASSERT_FALSE(doppio);
    EXPECT_EQ(doppio.error().codice, EEXIST);

    const auto programma = disco::programma_attuale();
    ASSERT_TRUE(programma);
    EXPECT_TRUE(disco::e_file_vero(*programma));
}

struct Tubo {
    Fd lettura, scrittura;
};

Tubo tubo() {
    int estremi[2] = {-1, -1};
#ifdef _WIN32
    EXPECT_EQ(::_pipe(estremi, 4096, _O_BINARY), 0);
#else
    EXPECT_EQ(::pipe(estremi), 0);
#endif
    return {Fd(estremi[0]), Fd(estremi[1])};
}

TEST(ScriviEntro, UnTuboCheNessunoLeggeScadeEUnoConPostoRiceveTutto) {
    {
        auto [lettura, scrittura] = tubo();
        ASSERT_TRUE(disco::scrivi_entro(scrittura.get(), "ciao",
                                        std::chrono::steady_clock::now() + std::chrono::seconds(30)));
        scrittura.chiudi();
        EXPECT_EQ(leggi_tutto(lettura.get()), "ciao");
    }
    auto [lettura, scrittura] = tubo();
    EXPECT_EQ(disco::stato_aperto(scrittura.get())->tipo, disco::Tipo::Altro);
    // Far more than any pipe buffers, so the write must wait for a reader that never comes.
    const std::string molto(4 << 20, 'x');
    const auto esito = disco::scrivi_entro(scrittura.get(), molto,
                                           std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(esito.error().messaggio, processo::testo_tempo_scaduto());
}

} // namespace
} // namespace vrk
