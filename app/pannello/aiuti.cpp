// Small pieces that the panel's commands share: file tests, the accepted work folder, the command
// of a Kit Node module and its test switches.
#include "app/pannello/interno.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/cartella.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <charconv>

namespace vrk::pannello::interno {

bool e_file(const std::string& percorso) {
    const auto s = disco::stato(percorso);
    return s && s->tipo == disco::Tipo::File;
}

bool e_file_non_collegamento(const std::string& percorso) { return disco::e_file_vero(percorso); }

Esito<std::string> cartella_accettata(std::string_view cartella) {
    return comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco());
}

Errore node_mancante() {
    return Errore{TipoErrore::Avvio, std::string(tr("Node.js non trovato, né sul Mac né dentro l'app.",
                                                    "Node.js not found, neither on the Mac nor inside the app."))};
}

processo::DescrizioneComando comando_modulo(const std::string& node, std::string_view modulo,
                                            std::span<const std::string> argomenti, std::string_view cartella,
                                            std::string_view home, const std::optional<std::string>& claude) {
    processo::DescrizioneComando comando{.programma = node, .argomenti = {std::string(modulo)}};
    comando.argomenti.insert(comando.argomenti.end(), argomenti.begin(), argomenti.end());
    for (std::string_view parola : {"--json", "--cartella"}) comando.argomenti.emplace_back(parola);
    comando.argomenti.emplace_back(cartella);
    comando.cartella_lavoro = std::string(cartella);
    std::vector<std::string> programmi;
    if (claude) programmi.push_back(*claude);
    programmi.push_back(node);
    comune::ambiente_base(comando, home, programmi, {});
    return comando;
}

void variabili_solo_a_secco(processo::DescrizioneComando& comando, std::span<const std::string_view> nomi) {
    const bool a_secco = e_a_secco();
    for (std::string_view nome : nomi) {
        if (!a_secco) {
            comando.togli.emplace_back(nome);
            continue;
        }
        if (auto valore = variabile(std::string(nome))) comando.imposta.emplace_back(nome, std::move(*valore));
    }
}

namespace {

template <class N>
std::optional<N> numero_senza_segno(std::string_view testo) {
    if (testo.starts_with('+')) testo.remove_prefix(1);
    if (testo.empty()) return std::nullopt;
    N valore{};
    const auto [fine, esito] = std::from_chars(testo.data(), testo.data() + testo.size(), valore);
    if (esito != std::errc() || fine != testo.data() + testo.size()) return std::nullopt;
    return valore;
}

}  // namespace

std::optional<std::uint32_t> numero_u32(std::string_view testo) { return numero_senza_segno<std::uint32_t>(testo); }
std::optional<std::uint64_t> numero_u64(std::string_view testo) { return numero_senza_segno<std::uint64_t>(testo); }

std::string_view prima_riga(std::string_view testo, std::size_t massimo) {
    auto riga = testo.substr(0, testo.find('\n'));
    if (riga.ends_with('\r')) riga.remove_suffix(1);
    return testo::primi_caratteri(riga, massimo);
}

}  // namespace vrk::pannello::interno
