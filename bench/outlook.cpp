// The Outlook card reads files only, so that the page may ask for it whenever it shows it: the
// whole command on a linked account with its proposals, and the evaluation of a script report.
#include "app/fornitori/fornitori.hpp"
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"
#include "piattaforma/json.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vrk;
namespace fs = std::filesystem;

void scrivi(const fs::path& percorso, const std::string& testo) {
    fs::create_directories(percorso.parent_path());
    std::ofstream(percorso) << testo;
}

// A dry-run home with the module, the brakes, a sign-in, an account, a link record and ten
// proposals: the card's busiest state.
struct CasaCollegata {
    fs::path casa;
    std::string cartella;

    CasaCollegata() {
        char modello[] = "/tmp/vrk-bench-XXXXXX";
        casa = ::mkdtemp(modello);
        cartella = (casa / "lavoro").string();
        ::setenv("HOME", casa.c_str(), 1);
        ::setenv("VRK_INSTALLER_DRY_RUN", "1", 1);
        scrivi(casa / "lavoro" / "moduli" / "collega-outlook" / "collega_outlook.py",
               std::string(20000, '#') + "\nVERSIONE = \"1.4.0\"\nCLIENT_ID = \"0123abcd-abcd-4ef0-9a8b-0123456789ab\"\n");
        scrivi(casa / "dorvanta" / "controllo" / "freni.py", "");
        scrivi(casa / ".config" / "dorvanta" / "segreti" / "outlook.json", "{}");
        scrivi(casa / "dorvanta" / "collegamenti" / "outlook" / "account.json",
               testo_json(json{{"formato", "dorvanta-outlook-account/1"}, {"nome", "Anna"}, {"indirizzo", "a***@x.it"}}));
        for (int i = 0; i < 10; ++i) {
            const std::string id = "invia-" + std::string(19, '0') + std::to_string(i);
            scrivi(casa / "dorvanta" / "collegamenti" / "outlook" / "proposte" / (id + ".json"),
                   testo_json(json{{"formato", "dorvanta-outlook-proposta/1"}, {"id", id}, {"testo", std::string(800, 'x')}}));
        }
        fornitori::scrivi_collegamento(cartella, fornitori::outlook, json{{"stato", "collegato"}});
    }
    ~CasaCollegata() { fs::remove_all(casa); }
};

void stato_collegato(benchmark::State& stato) {
    const CasaCollegata casa;
    for (auto _ : stato) benchmark::DoNotOptimize(outlook::outlook_stato(casa.cartella));
}
BENCHMARK(stato_collegato)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void valuta_rapporto(benchmark::State& stato) {
    const std::optional<json> rapporto = json{{"ok", false}, {"passo_successivo", "login"}, {"collegato", false}, {"non_lette", 3}};
    for (auto _ : stato) benchmark::DoNotOptimize(outlook::valuta_stato_outlook(rapporto, 0, "dettaglio", false));
}
BENCHMARK(valuta_rapporto)->Repetitions(9);

}  // namespace
