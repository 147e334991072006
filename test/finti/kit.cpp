// A fake Python for the Kit's link scripts: named by VRK_PYTHON, it is run as
// `kit SCRIPT ACTION...` and plays the scene of the JSON file named by FINTO_KIT_SCENA.
//
// The scene is an object keyed by the action words joined by one space; the longest leading run
// of words that has a key wins ("azioni accendi" before "azioni"), "*" is the fallback, and no key
// at all means exit 0 in silence. Each entry may hold, done in this order:
//   "leggi_riga": true          read one line from standard input (the pasted secret)
//   "chiedi": [{"domanda": "Scrivi SI per confermare: ", "atteso": "SI"}, ...]
//                               print each question, read one line (the terminal's) and, when
//                               `atteso` is given and differs, print "risposta sbagliata" and
//                               exit 7 at once
//   "dormi": 1.5                sleep that many seconds
//   "crea": [{"percorso": "~/x.key", "contenuto": "...", "modo": "0644"}, ...]
//                               write files ("~" is HOME; "{ingresso}" in the content is the line
//                               read), with the given mode (0600 when none)
//   "uscita": "...", "errori": "..."
//                               print on standard output / standard error ("{ingresso}" as above);
//                               a value that is no text is printed as its compact JSON
//   "codice": 0                 the exit code
// Every run appends one JSON line to the file named by FINTO_KIT_REGISTRO, before it sleeps:
//   {"argv": [...], "cartella": "...", "ingresso": "..." or null, "risposte": [...], "ambiente": {...}}
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using nlohmann::json;

std::string variabile(const char* nome) {
    const char* valore = std::getenv(nome);
    return valore ? valore : "";
}

json leggi_scena() {
    std::ifstream file(variabile("FINTO_KIT_SCENA"));
    if (!file) return json::object();
    return json::parse(file, nullptr, false);
}

json voce_scena(const json& scena, const std::vector<std::string>& azioni) {
    if (!scena.is_object()) return json::object();
    for (std::size_t quante = azioni.size(); quante > 0; --quante) {
        std::string chiave;
        for (std::size_t i = 0; i < quante; ++i) chiave += (i ? " " : "") + azioni[i];
        if (scena.contains(chiave)) return scena[chiave];
    }
    return scena.contains("*") ? scena["*"] : json::object();
}

std::string sostituisci(std::string testo, const std::string& ingresso) {
    const std::string segnaposto = "{ingresso}";
    for (auto pos = testo.find(segnaposto); pos != std::string::npos; pos = testo.find(segnaposto, pos + ingresso.size()))
        testo.replace(pos, segnaposto.size(), ingresso);
    return testo;
}

std::string percorso_da(std::string percorso) {
    if (percorso.starts_with("~/")) percorso = variabile("HOME") + percorso.substr(1);
    return percorso;
}

// A text as it stands; any other JSON value as its compact text (a report written as an object).
std::string testo_di(const json& voce, const char* chiave) {
    if (!voce.contains(chiave)) return "";
    const json& valore = voce[chiave];
    return valore.is_string() ? valore.get<std::string>() : valore.dump();
}

void registra(const json& voce) {
    const auto file = variabile("FINTO_KIT_REGISTRO");
    if (file.empty()) return;
    std::ofstream(file, std::ios::app) << voce.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const json scena = leggi_scena();
    std::vector<std::string> azioni;
    for (int i = 2; i < argc; ++i) azioni.emplace_back(argv[i]);
    const json voce = voce_scena(scena, azioni);

    json registro = {{"argv", json::array()}, {"ingresso", nullptr}, {"risposte", json::array()}};
    for (int i = 0; i < argc; ++i) registro["argv"].push_back(argv[i]);
    registro["cartella"] = std::filesystem::current_path().string();
    for (char** e = environ; *e; ++e) {
        const std::string riga = *e;
        const auto uguale = riga.find('=');
        registro["ambiente"][riga.substr(0, uguale)] = riga.substr(uguale + 1);
    }

    std::string ingresso;
    if (voce.value("leggi_riga", false)) {
        std::getline(std::cin, ingresso);
        registro["ingresso"] = ingresso;
    }
    for (const auto& domanda : voce.value("chiedi", json::array())) {
        std::cout << domanda.value("domanda", "") << std::flush;
        std::string risposta;
        std::getline(std::cin, risposta);
        if (!risposta.empty() && risposta.back() == '\r') risposta.pop_back();
        registro["risposte"].push_back(risposta);
        if (domanda.contains("atteso") && domanda["atteso"] != risposta) {
            registra(registro);
            std::cout << "\nrisposta sbagliata" << std::endl;
            return 7;
        }
        std::cout << "\n";
    }
    registra(registro);

    if (const double secondi = voce.value("dormi", 0.0); secondi > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(secondi));
    for (const auto& file : voce.value("crea", json::array())) {
        const auto percorso = percorso_da(file.value("percorso", ""));
        std::filesystem::create_directories(std::filesystem::path(percorso).parent_path());
        std::ofstream(percorso, std::ios::trunc) << sostituisci(file.value("contenuto", ""), ingresso);
        ::chmod(percorso.c_str(), static_cast<mode_t>(std::stoul(file.value("modo", "0600"), nullptr, 8)));
    }
    std::cout << sostituisci(testo_di(voce, "uscita"), ingresso) << std::flush;
    std::cerr << sostituisci(testo_di(voce, "errori"), ingresso) << std::flush;
    return voce.value("codice", 0);
}
