#include "app/comune/kit.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"


#include <array>
#include <charconv>

namespace vrk::comune {

namespace {

constexpr std::string_view inizio_versione = "VERSIONE = \"";

// A decimal number that fits in 32 bits, with an optional leading "+".
std::optional<std::uint32_t> numero_32(std::string_view t) {
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint32_t valore = 0;
    const auto [fine, errore] = std::from_chars(t.data(), t.data() + t.size(), valore);
    if (errore != std::errc{} || fine != t.data() + t.size()) return std::nullopt;
    return valore;
}

std::optional<VersioneModulo> versione_da(std::string_view valore) {
    const auto parti = testo::dividi(valore, '.');
    if (parti.size() < 3) return std::nullopt;
    const auto a = numero_32(parti[0]), b = numero_32(parti[1]), c = numero_32(parti[2]);
    if (!a || !b || !c) return std::nullopt;
    return VersioneModulo{*a, *b, *c};
}

void imposta_python_kit(DescrizioneComando& comando) {
    comando.imposta.emplace_back("PYTHONDONTWRITEBYTECODE", "1");
    comando.imposta.emplace_back("PYTHONIOENCODING", "utf-8");
}

}  // namespace

std::optional<std::string> script_modulo(const ModuloKit& modulo, std::string_view kit) {
    auto percorso = percorsi::unisci_percorso(kit, {"moduli", modulo.cartella, modulo.script});
    if (!e_file_esistente(percorso)) return std::nullopt;
    return percorso;
}

Esito<std::string> percorso_risorsa(std::string_view relativo) {
    const auto cartella = cartella_eseguibile();
    if (!cartella)
        return errore(TipoErrore::Sistema, std::string(tr("cartella del programma sconosciuta",
                                                          "the program's folder is unknown")));
    return percorsi::togli_prefisso_esteso(percorsi::unisci_percorso(*cartella, {relativo}));
}

Esito<std::string> script_risorsa(std::string_view relativo) {
    PROVA_ASSEGNA(percorso, percorso_risorsa(relativo));
    if (e_file_esistente(percorso)) return percorso;
    auto nome = relativo;
    if (nome.starts_with("resources/")) nome.remove_prefix(std::string_view("resources/").size());
    return errore(TipoErrore::Lettura,
                  testo::sostituisci_tutto(std::string(tr("In questa app non c'è {nome}: quello che lo usa non è disponibile, il resto funziona.",
                                                          "This app doesn't have {nome}: what uses it isn't available; everything else works.")),
                                           "{nome}", nome));
}

Esito<std::string> script_modulo_app(const ModuloKit& modulo) {
    if (!modulo.variabile_app.empty())
        if (auto prova = variabile_di_prova_piena(std::string(modulo.variabile_app))) return std::move(*prova);
    return percorso_risorsa("resources/pannello/moduli/" + std::string(modulo.cartella) + "/" +
                            std::string(modulo.script));
}

std::optional<VersioneModulo> leggi_versione_modulo(const std::string& file) {
    const auto testo = leggi_testo(file);
    if (!testo || !testo::utf8_valido(*testo)) return std::nullopt;
    for (auto riga : testo::righe(*testo)) {
        if (riga.size() < 12 || !riga.starts_with(inizio_versione)) continue;
        auto valore = riga.substr(inizio_versione.size());
        valore = valore.substr(0, valore.find('"'));
        return versione_da(valore);
    }
    return std::nullopt;
}

std::vector<std::string> argomenti_python(std::string_view script, std::span<const std::string> argomenti) {
    std::vector<std::string> tutti = {scegli_python(), std::string(script)};
    tutti.insert(tutti.end(), argomenti.begin(), argomenti.end());
    return tutti;
}

Esito<UscitaProcesso> esegui_modulo_python(const ModuloKit& modulo, std::string_view cartella, std::string_view home,
                                           std::string_view script, std::span<const std::string> argomenti,
                                           std::optional<std::string_view> ingresso, std::uint64_t secondi,
                                           const Variabili& variabili) {
    DescrizioneComando comando{.programma = scegli_python(), .cartella_lavoro = std::string(cartella)};
    comando.argomenti.emplace_back(script);
    comando.argomenti.insert(comando.argomenti.end(), argomenti.begin(), argomenti.end());
    ambiente_base(comando, home, {}, {});
    imposta_python_kit(comando);
    // A module that tries to open a web page runs "true" and opens nothing.
    comando.imposta.emplace_back("BROWSER", "true");
    comando.imposta.insert(comando.imposta.end(), variabili.begin(), variabili.end());
    auto esito = esegui_processo(comando, ingresso, secondi);
    if (!esito && esito.error().tipo == TipoErrore::TempoScaduto)
        esito.error().messaggio = std::string(modulo.nome) + std::string(tr(" ci sta mettendo troppo: riprova tra poco.",
                                                                            " is taking too long: try again in a moment."));
    return esito;
}

DescrizioneComando ambiente_script_kit(std::string_view cartella, std::string_view home, std::string_view programma,
                                       std::span<const std::string> argomenti) {
    DescrizioneComando comando{
        .programma = std::string(programma),
        .argomenti = {argomenti.begin(), argomenti.end()},
        .cartella_lavoro = std::string(cartella),
    };
    std::optional<std::string> node = variabile_di_prova_piena("VRK_WA_NODE");
    if (!node)
        if (auto scelta = scegli_node(home)) node = std::move(scelta->percorso);
    std::vector<std::string> programmi;
    if (node) programmi.push_back(*node);
    ambiente_base(comando, home, programmi, {});
    imposta_python_kit(comando);
    comando.imposta.emplace_back("DORVANTA_PYTHON", scegli_python());
    if (node) comando.imposta.emplace_back("DORVANTA_NODE", *node);
    comando.imposta.emplace_back("HOME", home);
    if (const auto risorse = cartella_risorse())
        comando.imposta.emplace_back("DORVANTA_SERVIZI_WINDOWS",
                                     percorsi::unisci_percorso(*risorse, {"pannello", script_servizi_kit}));
    return comando;
}

Esito<UscitaProcesso> esegui_python_con_ambiente_kit(std::string_view cartella, std::string_view home,
                                                     std::string_view script, std::span<const std::string> argomenti,
                                                     std::uint64_t secondi) {
    std::vector<std::string> tutti = {std::string(script)};
    tutti.insert(tutti.end(), argomenti.begin(), argomenti.end());
    return esegui_processo(ambiente_script_kit(cartella, home, scegli_python(), tutti), std::nullopt, secondi);
}

}  // namespace vrk::comune
