// One command text through the shell reader, whose reading must hold together (every index in
// range, every here-document inside its text), and then through the command rules without a disk.
#include "aiuto.hpp"

#include "app/chat/regole/esame.hpp"
#include "app/chat/regole/shell.hpp"

#include <cstdio>
#include <cstdlib>

using namespace vrk::chat::regole;

namespace {

#define controlla(vero) controlla_((vero), #vero)
void controlla_(bool vero, const char* cosa) {
    if (vero) return;
    std::fprintf(stderr, "broken reading: %s\n", cosa);
    std::abort();
}

void controlla_intervallo(shell::Intervallo i, std::size_t quanti) {
    controlla(static_cast<std::size_t>(i.inizio) + i.quanti <= quanti);
}

void controlla_lettura(const shell::Lettura& l) {
    controlla(l.segni.size() == l.testo.size());
    for (const auto& f : l.forme) controlla(static_cast<std::size_t>(f.inizio) + f.lunghezza <= l.testo.size());
    for (const auto& p : l.parole) controlla_intervallo(p.forme, l.forme.size());
    for (const auto& r : l.redirezioni) {
        if (r.verso != shell::Verso::Documento) controlla(r.parola < l.parole.size());
        controlla(r.corpo_inizio <= r.corpo_fine);
        controlla(r.sorgente <= l.altre_sorgenti.size());
        (void)l.corpo(r);
        controlla_intervallo(r.sostituzioni, l.figli.size());
    }
    for (const auto& a : l.assegnazioni) controlla_intervallo(a.valori, l.parole.size());
    for (const auto& s : l.semplici) {
        controlla_intervallo(s.assegnazioni, l.assegnazioni.size());
        controlla_intervallo(s.parole, l.parole.size());
        controlla_intervallo(s.redirezioni, l.redirezioni.size());
    }
    for (const auto& n : l.nodi) {
        controlla_intervallo(n.figli, l.figli.size());
        controlla_intervallo(n.parole, l.parole.size());
        controlla_intervallo(n.redirezioni, l.redirezioni.size());
        controlla_intervallo(n.sostituzioni, l.figli.size());
        if (n.tipo == shell::Tipo::Semplice) controlla(n.indice < l.semplici.size());
    }
    for (auto figlio : l.figli) controlla(figlio < l.nodi.size());
    controlla(l.radice < l.nodi.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const auto testo = vrk::fuzz::come_testo(dati, n);
    controlla_lettura(shell::leggi(testo));
    (void)esamina_comando(testo, nullptr);
    return 0;
}
