// What a linked-account card costs each time the page refreshes it: the proposals list over a
// full folder and the whole status evaluation, which read only local files.
#include "app/fornitori/fornitori.hpp"
#include "app/vercel_supabase/interno.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vrk;
namespace fs = std::filesystem;

void scrivi(const fs::path& percorso, const std::string& testo) {
    fs::create_directories(percorso.parent_path());
    std::ofstream(percorso, std::ios::trunc) << testo;
}

// A home with a linked database account: key, account, link record, caps and `quante` proposals.
class Casa {
public:
    explicit Casa(int quante) {
        std::string modello = (fs::temp_directory_path() / "vrk-bench-XXXXXX").string();
        if (!::mkdtemp(modello.data())) std::abort();
        m_casa = modello;
        scrivi(m_casa / "lavoro" / "moduli" / "collega-supabase" / "collega_supabase.py", "VERSIONE = \"1.4.0\"\n");
        scrivi(m_casa / "dorvanta" / "controllo" / "freni.py", "");
        scrivi(m_casa / "dorvanta" / "controllo" / "tetti.json", R"({"supabase":{"livello_massimo":"L2"}})");
        const auto segreti = m_casa / ".config" / "dorvanta" / "segreti";
        scrivi(segreti / "supabase.key", "k");
        fs::permissions(segreti, fs::perms(0700));
        fs::permissions(segreti / "supabase.key", fs::perms(0600));
        const auto collegamenti = m_casa / "dorvanta" / "collegamenti" / "supabase";
        scrivi(collegamenti / "account.json", R"({"formato":"dorvanta-supabase-account/1","ref":"abcdefghij0123456789"})");
        for (int i = 0; i < quante; ++i) {
            char codice[21];
            std::snprintf(codice, sizeof codice, "%020x", i);
            const std::string id = std::string("inserisci-") + codice;
            scrivi(collegamenti / "proposte" / (id + ".json"),
                   R"({"formato":"dorvanta-supabase-proposta/1","id":")" + id +
                       R"(","testo":"Aggiungo una riga alla tabella clienti con nome e indirizzo.","distruttiva":false})");
        }
    }
    ~Casa() {
        std::error_code ignorato;
        fs::remove_all(m_casa, ignorato);
    }
    std::string casa() const { return m_casa.string(); }
    std::string cartella() const { return (m_casa / "lavoro").string(); }

private:
    fs::path m_casa;
};

void leggi_proposte(benchmark::State& stato) {
    const Casa casa(static_cast<int>(stato.range(0)));
    for (auto _ : stato) benchmark::DoNotOptimize(fornitori::leggi_proposte(casa.casa(), fornitori::supabase));
}
BENCHMARK(leggi_proposte)->Arg(10)->Arg(50);

void valuta_stato_collegato(benchmark::State& stato) {
    const Casa casa(10);
    const comune::VersioneModulo app{1, 4, 1};
    for (auto _ : stato)
        benchmark::DoNotOptimize(
            vercel_supabase::valuta_stato_fornitore(casa.cartella(), casa.casa(), fornitori::supabase, app));
}
BENCHMARK(valuta_stato_collegato);

void pulisci_segreto(benchmark::State& stato) {
    const std::string incollato = "  SUPABASE_KEY = Bearer \"eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJh\"  ";
    for (auto _ : stato) benchmark::DoNotOptimize(fornitori::pulisci_segreto(incollato));
}
BENCHMARK(pulisci_segreto);

}  // namespace
