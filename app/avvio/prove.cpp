#include "app/avvio/avvio.hpp"

#include "app/applicazione/applicazione.hpp"
#include "app/claude/claude.hpp"
#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vrk::avvio {

namespace {

// The resources the start test checks: the application's own, then the customer's Kit pieces that
// belong among them (the installer step, the module copies whose version tells an installed module
// out of date, the link steps' second place, the Telegram bridge's copy). A build carries the
// Kit's pieces only when it was given the Kit folder; otherwise their absence is named in the report
// and does not fail the test.
struct RisorsaAttesa {
    std::string_view nome;
    bool del_kit;
};
constexpr auto risorse_attese = std::to_array<RisorsaAttesa>({
    {"resources/kit.mjs", false},
    {"resources/starter", false},
    {"resources/pannello/pannello.mjs", false},
    {"resources/pannello/installa.mjs", true},
    {"resources/benvenuto/benvenuto.mjs", false},
    {"resources/pannello/moduli/collega-outlook/collega_outlook.py", true},
    {"resources/pannello/moduli/collega-vercel/collega_vercel.py", true},
    {"resources/pannello/moduli/collega-supabase/collega_supabase.py", true},
    {"resources/pannello/moduli/collega-fatture-in-cloud/collega_fattureincloud.py", true},
    {"resources/pannello/moduli/collega-higgsfield/higgsfield.py", true},
    {"resources/pannello/moduli/collega-higgsfield/passi_app.json", true},
    {"resources/pannello/moduli/collega-whatsapp/collega_whatsapp.py", true},
    {"resources/pannello/telegram/bridge.py", true},
});
// What the build copied from the Kit folder it was given; written by the build alone.
constexpr std::string_view elenco_dal_kit = "resources/pannello/dal-kit.txt";

enum Stato : int { Riuscita = 0, Fallita = 3, NonPermessa = 2 };

[[noreturn]] void esci(int stato) {
    std::fflush(nullptr);
    std::_Exit(stato);
}

void scrivi_rapporto(const std::string& percorso, std::string_view testo_rapporto) {
    std::ofstream file(percorso, std::ios::binary | std::ios::trunc);
    file.write(testo_rapporto.data(), static_cast<std::streamsize>(testo_rapporto.size()));
}

bool esiste(const std::string& percorso) { return disco::stato(percorso).has_value(); }

json_ordinato voce_risorsa(const RisorsaAttesa& risorsa) {
    json_ordinato voce;
    auto percorso = comune::percorso_risorsa(risorsa.nome);
    if (!percorso) {
        voce["percorso"] = "errore: " + percorso.error().messaggio;
        voce["ok"] = false;
    } else {
        voce["percorso"] = *percorso;
        voce["ok"] = esiste(*percorso) && !percorso->starts_with("\\\\?\\");
    }
    voce["di"] = risorsa.del_kit ? "kit" : "app";
    return voce;
}

}  // namespace

bool prove_permesse() { return e_a_secco() && comune::e_cartella_temporanea(percorsi::cartella_home()); }

int prova_avvio(const std::string& rapporto) {
    if (!prove_permesse()) {
        scrivi_rapporto(rapporto, R"({"ok":false,"errore":"solo a secco (VRK_INSTALLER_DRY_RUN=1) e con una casa temporanea"})");
        return NonPermessa;
    }
    const auto casa = percorsi::cartella_home();
    json_ordinato risultato;
    json_ordinato risorse = json_ordinato::object();
    json_ordinato kit_assenti = json_ordinato::array();
    const auto elenco = comune::percorso_risorsa(elenco_dal_kit);
    const bool kit_dato = elenco && comune::e_file_esistente(*elenco);
    bool tutte = true;
    for (const auto& risorsa : risorse_attese) {
        auto voce = voce_risorsa(risorsa);
        const bool presente = voce["ok"] == true;
        if (risorsa.del_kit && !presente) kit_assenti.push_back(risorsa.nome);
        if (kit_dato || !risorsa.del_kit) tutte = tutte && presente;
        risorse[std::string(risorsa.nome)] = std::move(voce);
    }

    const auto cartella = percorsi::unisci_percorso(casa, {"Velandrino VRK77"});
    std::error_code ec;
    std::filesystem::create_directories(percorsi::percorso_fs(cartella), ec);

    const auto node = comune::scegli_node(casa);
    json_ordinato client;
    const std::string aiuto[] = {"aiuto"};
    if (auto esito = claude::lancia_client_kit(cartella, casa, aiuto)) {
        client["ok"] = esito->codice == 0 && esito->testo.find("Kit Dorvanta") != std::string::npos;
        client["codice"] = esito->codice;
        client["inizio"] = std::string(testo::primi_caratteri(esito->testo, 400));
    } else {
        client["ok"] = false;
        client["codice"] = -1;
        client["inizio"] = esito.error().messaggio;
    }
    const bool ok = tutte && client["ok"] == true;

    risultato["ok"] = ok;
    risultato["casa"] = casa;
    risultato["risorse"] = std::move(risorse);
    risultato["kit_dato"] = kit_dato;
    risultato["kit_assenti"] = std::move(kit_assenti);
    risultato["node"] = node ? node->percorso + " " + node->versione + " (" + node->origine + ")" : "nessuno";
    risultato["client"] = std::move(client);
    scrivi_rapporto(rapporto, testo_json(risultato, 2));
    return ok ? 0 : 1;
}

void esegui_prova(std::span<const std::string> argomenti) {
    if (!prove_permesse()) {
        std::fputs("Prove senza finestra solo a secco (VRK_INSTALLER_DRY_RUN=1) e con una HOME temporanea.\n", stderr);
        esci(NonPermessa);
    }
    const std::string& prova = argomenti[1];
    const std::string cartella = argomenti.size() > 2 ? argomenti[2] : "";
    if (prova == "--prova-ambiente") {
        const auto rapporto = comune::cerca_ambiente(comune::percorso_app_json(cartella_configurazione()));
        std::printf("%s\n", testo_json(comune::in_json(rapporto)).c_str());
        esci(Riuscita);
    }
    if (prova == "--prova-scrivania") {
        const bool attivo = !(argomenti.size() > 3 && argomenti[3] == "spento");
        const auto esito = scrivania::collegamento_scrivania(cartella, attivo);
        if (!esito) {
            std::fprintf(stderr, "%s\n", esito.error().messaggio.c_str());
            esci(Fallita);
        }
        std::printf("%s\n", testo_json(scrivania::in_json(*esito)).c_str());
        esci(Riuscita);
    }
    // "--prova-apri-cartella", the one switch left that this road is taken for.
    const auto aperta = applicazione::apri_cartella(cartella);
    if (!aperta) {
        std::fprintf(stderr, "%s\n", aperta.error().messaggio.c_str());
        esci(Fallita);
    }
    std::puts("ok");
    esci(Riuscita);
}

}  // namespace vrk::avvio
