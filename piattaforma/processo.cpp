// The text rules of a program start, in both flavours: environments, program candidates and the
// Windows command line. The system calls are in posix/processo.cpp.
#include "piattaforma/processo.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::processo {

std::string testo_tempo_scaduto() {
    return std::string(tr("Il programma non ha finito in tempo: riprova tra poco.",
                          "The program didn’t finish in time: try again in a moment."));
}

DescrizioneComando con_variabile(DescrizioneComando descrizione, std::string nome, std::string valore) {
    descrizione.imposta.emplace_back(std::move(nome), std::move(valore));
    return descrizione;
}

DescrizioneComando con_argomenti(DescrizioneComando descrizione, std::span<const std::string> testi) {
    descrizione.argomenti.insert(descrizione.argomenti.end(), testi.begin(), testi.end());
    return descrizione;
}

namespace {

std::string_view nome_di(std::string_view voce) {
    const auto uguale = voce.find('=');
    return uguale == std::string_view::npos ? voce : voce.substr(0, uguale);
}

template <class Uguali>
Ambiente componi_ambiente(const Ambiente& base, const DescrizioneComando& d, Uguali uguali) {
    Ambiente risultato;
    if (!d.svuota_ambiente) risultato = base;
    const auto togli = [&](std::string_view nome) {
        std::erase_if(risultato, [&](const std::string& voce) { return uguali(nome_di(voce), nome); });
    };
    for (const auto& nome : d.togli) togli(nome);
    for (const auto& [nome, valore] : d.imposta) {
        togli(nome);
        risultato.push_back(nome + "=" + valore);
    }
    return risultato;
}

}  // namespace

std::optional<std::string> valore_in(const Ambiente& ambiente, std::string_view nome) {
    for (const auto& voce : ambiente)
        if (nome_di(voce) == nome && voce.size() > nome.size()) return voce.substr(nome.size() + 1);
    return std::nullopt;
}

namespace windows {

Ambiente ambiente_figlio(const Ambiente& base, const DescrizioneComando& d) {
    return componi_ambiente(base, d, testo::uguale_ignora_maiuscole_ascii);
}

std::vector<std::string> candidati_nome(std::string_view nome, std::string_view path) {
    const auto minuscolo = testo::minuscolo_ascii(nome);
    std::vector<std::string> nomi;
    if (minuscolo.ends_with(".exe") || minuscolo.ends_with(".com"))
        nomi.emplace_back(nome);
    else
        nomi = {std::string(nome) + ".exe", std::string(nome) + ".com"};
    std::vector<std::string> candidati;
    for (auto pezzo : testo::dividi(path, ';')) {
        pezzo = testo::taglia(pezzo);
        while (!pezzo.empty() && pezzo.back() == '\\') pezzo.remove_suffix(1);
        if (pezzo.empty()) continue;
        for (const auto& n : nomi) candidati.push_back(std::string(pezzo) + "\\" + n);
    }
    return candidati;
}

bool e_batch(std::string_view programma) {
    const auto minuscolo = testo::minuscolo_ascii(programma);
    return minuscolo.ends_with(".cmd") || minuscolo.ends_with(".bat");
}

std::string argomento_riga(std::string_view argomento) {
    if (!argomento.empty() && argomento.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argomento);
    std::string uscita = "\"";
    std::size_t barre = 0;
    for (char c : argomento) {
        if (c == '\\') {
            ++barre;
            continue;
        }
        // Backslashes count only before a double quote: there each must be doubled, and the
        // quote itself escaped.
        uscita.append(c == '"' ? barre * 2 + 1 : barre, '\\');
        barre = 0;
        uscita += c;
    }
    uscita.append(barre * 2, '\\');
    uscita += '"';
    return uscita;
}

std::string riga_di_comando(std::string_view programma, std::span<const std::string> argomenti) {
    std::string riga = "\"";
    riga.append(programma).append("\"");
    for (const auto& argomento : argomenti) riga.append(" ").append(argomento_riga(argomento));
    return riga;
}

}  // namespace windows

namespace posix {

Ambiente ambiente_figlio(const Ambiente& base, const DescrizioneComando& d) {
    return componi_ambiente(base, d, [](std::string_view a, std::string_view b) { return a == b; });
}

std::vector<std::string> candidati_nome(std::string_view nome, std::string_view path) {
    std::vector<std::string> candidati;
    for (auto voce : testo::dividi(path, ':')) {
        if (!percorsi::posix::e_assoluto(voce)) continue;
        candidati.push_back(percorsi::posix::unisci_percorso(voce, {nome}));
    }
    return candidati;
}

}  // namespace posix

// Moving a child hands over its numbers; what it owns on each system hangs on those.
Figlio::Figlio(Figlio&& altro) noexcept
    : m_pid(std::exchange(altro.m_pid, -1)), m_pidfd(std::move(altro.m_pidfd)),
      m_ingresso(std::move(altro.m_ingresso)), m_uscita(std::move(altro.m_uscita)),
      m_errori(std::move(altro.m_errori)), m_codice(std::exchange(altro.m_codice, std::nullopt)) {}

Figlio& Figlio::operator=(Figlio&& altro) noexcept {
    if (this == &altro) return *this;
    termina();
    m_pid = std::exchange(altro.m_pid, -1);
    m_pidfd = std::move(altro.m_pidfd);
    m_ingresso = std::move(altro.m_ingresso);
    m_uscita = std::move(altro.m_uscita);
    m_errori = std::move(altro.m_errori);
    m_codice = std::exchange(altro.m_codice, std::nullopt);
    return *this;
}

// The fixed bounded run and the detached start, over each system's `esegui` and `Figlio`.
Esito<UscitaGrezza> esegui_con_limite(const DescrizioneComando& descrizione,
                                      std::optional<std::string_view> ingresso) {
    return esegui(descrizione, {.ingresso = ingresso, .limite = std::chrono::seconds(30)});
}

Esito<> avvia_staccato(const DescrizioneComando& descrizione) {
    PROVA_ASSEGNA(figlio, Figlio::avvia(descrizione, {Flusso::Eredita, Flusso::Eredita, Flusso::Eredita}));
    figlio.lascia_andare();
    return {};
}

}  // namespace vrk::processo
