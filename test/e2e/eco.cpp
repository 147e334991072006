// A shell with a dispatcher of the test's own, for the bridge's end-to-end test: replies now and
// from other threads, late replies, events with awkward payloads, byte payloads. Always lets
// WebKitWebDriver drive it.
#include "guscio/desktop.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace vrk;
using namespace std::chrono_literals;

bool smista(guscio::Applicazione& app, guscio::Chiamata&& chiamata) {
    const json argomenti = std::holds_alternative<json>(chiamata.corpo) ? std::get<json>(chiamata.corpo) : json();
    if (chiamata.nome == "eco_subito") {
        chiamata.risposta.risolvi(argomenti);
        return true;
    }
    if (chiamata.nome == "rifiuta_subito") {
        chiamata.risposta.rifiuta(argomenti.value("messaggio", ""));
        return true;
    }
    if (chiamata.nome == "utf8_rotto") {
        chiamata.risposta.risolvi(std::string("a\xff" "b"));
        return true;
    }
    if (chiamata.nome == "byte") {
        const auto* byte = std::get_if<guscio::Byte>(&chiamata.corpo);
        chiamata.risposta.risolvi(byte ? json(byte->dati.size()) : json(nullptr));
        return true;
    }
    if (chiamata.nome == "dimenticata") return true;  // dropped without a reply
    if (chiamata.nome == "eco_thread" || chiamata.nome == "tardi" || chiamata.nome == "evento") {
        std::thread([&app, nome = chiamata.nome, argomenti, r = std::move(chiamata.risposta)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(argomenti.value("ms", 20)));
            if (nome == "evento") app.eventi.emetti(argomenti.value("nome", ""), argomenti.value("dati", json()));
            r.risolvi(argomenti);
        }).detach();
        return true;
    }
    return false;
}

}  // namespace

int main() {
    auto desktop = guscio::Desktop::crea({.automazione = true});
    if (!desktop) {
        std::fprintf(stderr, "eco: %s\n", desktop.error().messaggio.c_str());
        return 1;
    }
    guscio::Applicazione app{(*desktop)->dialoghi(), (*desktop)->eventi(), std::nullopt};
    (*desktop)->imposta_gestore([&app](guscio::Chiamata&& c) { return smista(app, std::move(c)); });
    const int stato = (*desktop)->esegui();
    std::fflush(nullptr);
    std::_Exit(stato);
}
