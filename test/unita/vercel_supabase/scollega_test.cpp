/*
 * Disconnects a provider and checks which files disappear and which stay. Each test lays out files
 * in a temporary home and project folder, queues the answer to the confirm box, then calls the
 * disconnect function directly and compares its reply with the disk. The queue has to be filled
 * before the call, since the box is answered from it. The script's own `scollega` is a courtesy
 * step: its failure or absence does not stop the local removal.
 */
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk::vercel_supabase {
namespace {

using namespace prova;
namespace fs = std::filesystem;
using fornitori::supabase;
using fornitori::vercel;

class Scollega : public ::testing::Test, protected KitConDialoghi {
protected:
    // The key folder is shared by both providers, so removal has to pick files by name and cannot
    // clear the folder.
    fs::path segreti = casa / ".config" / "dorvanta" / "segreti";
    fs::path account(const Fornitore& f) const { return casa / "dorvanta" / "collegamenti" / f.nome / "account.json"; }
    fs::path proposta(const Fornitore& f) const {
        return casa / "dorvanta" / "collegamenti" / f.nome / "proposte" / "sql-0123456789abcdef0123.json";
    }
    fs::path record(const Fornitore& f) const { return cartella / ".vrk" / "pannello" / (std::string(f.nome) + ".json"); }
    // Lays out the four traces of a link: key, account and proposal under the home, and the
    // panel's record inside the project folder. Their contents are minimal because only their
    // existence is tested.
    void collegato(const Fornitore& f) const {
        scrivi_file(segreti / (std::string(f.nome) + ".key"), "k");
        scrivi_file(account(f), "{}");
        scrivi_file(record(f), "{}");
        scrivi_file(proposta(f), "{}");
    }
};

TEST_F(Scollega, LasciaCollegato) {
    metti_script("collega-supabase", "collega_supabase.py");
    collegato(supabase);
    dialoghi.rispondi({false});
    EXPECT_EQ(supabase_scollega(app, cartella.string()).value(), json({{"ok", false}, {"annullato", true}}));
    EXPECT_TRUE(fs::exists(segreti / "supabase.key"));
    EXPECT_TRUE(fs::exists(account(supabase)));
    EXPECT_TRUE(fs::exists(record(supabase)));
    // The question comes first: a refusal leaves the files alone and also never starts the script.
    EXPECT_TRUE(registro().empty());
    const auto conferme = dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Scollego Supabase?");
    EXPECT_EQ(conferme[0].etichetta_ok, "Scollega");
    EXPECT_EQ(conferme[0].etichetta_annulla, "Lascia collegato");
}

TEST_F(Scollega, TogliTuttoTranneLeProposte) {
    metti_script("collega-supabase", "collega_supabase.py");
    collegato(supabase);
    scrivi_file(segreti / "supabase-gestione.key", "g");
    // The other provider's key is a bystander that must survive.
    scrivi_file(segreti / "vercel.key", "v");
    // The script exits with 1 and an error text, yet the reply below is still ok, because the
    // result depends on the local files and not on this run.
    scena({{"scollega", {{"codice", 1}, {"errori", "non importa"}}}});
    dialoghi.rispondi({true});
    EXPECT_EQ(supabase_scollega(app, cartella.string()).value(), json({{"ok", true}, {"stato", "da-collegare"}}));
    EXPECT_EQ(azioni(), (std::vector<std::vector<std::string>>{{"scollega"}}));
    EXPECT_FALSE(fs::exists(segreti / "supabase.key"));
    EXPECT_FALSE(fs::exists(segreti / "supabase-gestione.key"));
    EXPECT_FALSE(fs::exists(account(supabase)));
    EXPECT_FALSE(fs::exists(record(supabase)));
    // Proposals outlive the link; only the key files, the account and the record are taken away.
    EXPECT_TRUE(fs::exists(proposta(supabase)));
    EXPECT_TRUE(fs::exists(segreti / "vercel.key"));
}

TEST_F(Scollega, UnaChiaveCheNonSiToglie) {
    metti_script("collega-vercel", "collega_vercel.py");
    // A directory stands where the key file should be. The reply turns `ok` to false for it but
    // goes on to remove the account and still reports `da-collegare`, so callers must read `ok` to
    // learn that something was left.
    fs::create_directories(segreti / "vercel.key");
    scrivi_file(account(vercel), "{}");
    dialoghi.rispondi({true});
    EXPECT_EQ(vercel_scollega(app, cartella.string()).value(), json({{"ok", false}, {"stato", "da-collegare"}}));
    EXPECT_FALSE(fs::exists(account(vercel)));
}

TEST_F(Scollega, SenzaScriptSiTolgonoComunqueIFile) {
    collegato(vercel);
    dialoghi.rispondi({true});
    // Switches to English, which the dialog's title has to follow.
    LinguaTemporanea lingua(true);
    // With no script the state after disconnecting is `da-installare`, not `da-collegare`.
    EXPECT_EQ(vercel_scollega(app, cartella.string()).value(), json({{"ok", true}, {"stato", "da-installare"}}));
    EXPECT_TRUE(registro().empty());
    EXPECT_FALSE(fs::exists(segreti / "vercel.key"));
    EXPECT_EQ(dialoghi.conferme().at(0).titolo, "Disconnect Vercel?");
}

TEST_F(Scollega, UnCollegamentoSiToglieComeCollegamento) {
    metti_script("collega-vercel", "collega_vercel.py");
    scrivi_file(casa / "vero.key", "v");
    fs::create_directories(segreti);
    // The key path is a symbolic link. Removal must act on the link itself: following it would
    // delete a file outside the key folder.
    fs::create_symlink(casa / "vero.key", segreti / "vercel.key");
    dialoghi.rispondi({true});
    EXPECT_EQ(vercel_scollega(app, cartella.string()).value()["ok"], true);
    EXPECT_TRUE(fs::exists(casa / "vero.key"));
}

}  // namespace
}  // namespace vrk::vercel_supabase
