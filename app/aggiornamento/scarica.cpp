// The installer download: curl into the partial file, watched every 250 ms for progress and for
// the cancel flag, then the proofs that the file came from the announced place with the announced
// size; and the SHA-256 digest of a file.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/impronta.hpp"
#include "piattaforma/testo.hpp"

#include <filesystem>
#include <memory>
#include <thread>

namespace vrk::aggiornamento {

namespace {

using namespace std::chrono_literals;

constexpr auto passo = 250ms;
constexpr std::uint64_t margine_dimensione = 1048576;
// curl ends the transfer itself after 1800 seconds; past this bound something is stuck.
constexpr auto limite_scaricamento = std::chrono::seconds(1800 + 60);
constexpr std::size_t blocco_digest = 1048576;
constexpr int codice_scrittura = 23;

std::uint64_t dimensione(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    return info ? info->dimensione : 0;
}

void togli(const std::string& percorso) {
    std::error_code ignorato;
    std::filesystem::remove(percorso_fs(percorso), ignorato);
}

Fallimento fallimento(std::string motivo, std::string messaggio) { return {std::move(motivo), std::move(messaggio)}; }

// curl's standard output (the address where the download ended), read to its end on a thread
// of its own so that curl never blocks on a full pipe; joined on every road out.
class LettoreUscita {
public:
    explicit LettoreUscita(Fd fd)
        : m_thread([this, fd = std::move(fd)] {
              if (auto tutto = leggi_tutto(fd.get())) m_testo = std::move(*tutto);
          }) {}
    ~LettoreUscita() { attendi(); }
    LettoreUscita(const LettoreUscita&) = delete;
    LettoreUscita& operator=(const LettoreUscita&) = delete;
    const std::string& attendi() {
        if (m_thread.joinable()) m_thread.join();
        return m_testo;
    }

private:
    std::string m_testo;
    std::thread m_thread;
};

}  // namespace

std::string luogo_annunciato(std::string_view url) {
    const auto parte = url.substr(0, url.find('?'));
    const auto barra = parte.rfind('/');
    return std::string(barra == std::string_view::npos ? parte : parte.substr(0, barra + 1));
}

std::optional<Fallimento> scarica_installatore(Custodito<StatoAggiornamento>& stato, const std::atomic<bool>& annulla,
                                               const Scaricamento& s) {
    imposta_fase(stato, fase::Scarico{0, s.byte});
    togli(s.parziale);
    togli(s.installatore);

    auto comando = comando_curl_aggiornamento(s.url);
    for (auto a : {"--connect-timeout", "10", "--max-time", "1800", "--retry", "2", "--retry-delay", "2"})
        comando.argomenti.emplace_back(a);
    comando.argomenti.insert(comando.argomenti.end(), {"--max-filesize", std::to_string(s.byte + margine_dimensione), "-o",
                                                       s.parziale, "-w", "%{url_effective}", s.url});
    auto figlio = processo::Figlio::avvia(comando, {processo::Flusso::Nullo, processo::Flusso::Tubo, processo::Flusso::Nullo});
    if (!figlio) return fallimento("rete", figlio.error().messaggio);
    LettoreUscita uscita(std::move(figlio->uscita()));

    const auto scadenza = std::chrono::steady_clock::now() + limite_scaricamento;
    int codice = 0;
    for (;;) {
        if (annulla.load()) {
            // Killed and reaped before the partial file goes, so nothing writes it afterwards.
            figlio->termina();
            togli(s.parziale);
            return fallimento("annullato", "scaricamento annullato");
        }
        const auto finito = figlio->controlla();
        if (!finito) {
            figlio->termina();
            return fallimento("rete", finito.error().messaggio);
        }
        if (*finito) {
            codice = **finito;
            break;
        }
        if (std::chrono::steady_clock::now() >= scadenza) {
            figlio->termina();
            togli(s.parziale);
            return fallimento("rete", "tempo scaduto");
        }
        imposta_fase(stato, fase::Scarico{std::min(dimensione(s.parziale), s.byte), s.byte});
        (void)figlio->attendi_fino(std::chrono::steady_clock::now() + passo);
    }
    if (codice != 0) {
        togli(s.parziale);
        return fallimento(codice == codice_scrittura ? "spazio" : "rete", "curl " + std::to_string(codice));
    }

    const std::string& arrivo = uscita.attendi();
    if (!testo::taglia(arrivo).starts_with(luogo_annunciato(s.url))) {
        togli(s.parziale);
        return fallimento("rete", "arrivato da un altro indirizzo (" + std::string(testo::primi_caratteri(arrivo, 80)) + ")");
    }
    const auto arrivati = dimensione(s.parziale);
    imposta_fase(stato, fase::Scarico{std::min(arrivati, s.byte), s.byte});
    if (arrivati != s.byte) {
        togli(s.parziale);
        return fallimento("sha256", "arrivati " + std::to_string(arrivati) + " byte, attesi " + std::to_string(s.byte));
    }
    // Replaces an installer of that name on every system.
    std::error_code ec;
    std::filesystem::rename(percorso_fs(s.parziale), percorso_fs(s.installatore), ec);
    if (ec) return fallimento("spazio", "rename: " + ec.message());
    return std::nullopt;
}

Esito<std::string> sha256_del_descrittore(int fd) {
    PROVA_ASSEGNA(calcolo, impronta::Sha256::avvia());
    // One buffer of 1 MiB for the whole file.
    auto buffer = std::make_unique<char[]>(blocco_digest);
    for (std::uint64_t posizione = 0;;) {
        PROVA_ASSEGNA(letti, disco::leggi_da(fd, {buffer.get(), blocco_digest}, posizione));
        if (letti == 0) break;
        PROVA(calcolo.aggiungi({buffer.get(), letti}));
        posizione += letti;
    }
    PROVA_ASSEGNA(digest, calcolo.concludi());
    return impronta::esadecimale(digest);
}

Esito<std::string> sha256_del_file(const std::string& percorso) {
    PROVA_ASSEGNA(fd, disco::apri_lettura(percorso));
    return sha256_del_descrittore(fd.get());
}

}  // namespace vrk::aggiornamento
