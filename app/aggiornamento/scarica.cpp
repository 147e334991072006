// The installer download: curl into the partial file, watched every 250 ms for progress and for
// the cancel flag, then the proofs that the file came from the announced place with the announced
// size; and the SHA-256 digest of a file.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/fd.hpp"
#include "piattaforma/testo.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    struct stat info{};
    if (::stat(percorso.c_str(), &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

void togli(const std::string& percorso) { (void)::unlink(percorso.c_str()); }

Fallimento fallimento(std::string motivo, std::string messaggio) { return {std::move(motivo), std::move(messaggio)}; }

struct LiberaDigest {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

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
    if (std::rename(s.parziale.c_str(), s.installatore.c_str()) != 0)
        return fallimento("spazio", Errore::da_errno("rename", errno).messaggio);
    return std::nullopt;
}

Esito<std::string> sha256_del_descrittore(int fd) {
    std::unique_ptr<EVP_MD_CTX, LiberaDigest> contesto(EVP_MD_CTX_new());
    if (!contesto || EVP_DigestInit_ex(contesto.get(), EVP_sha256(), nullptr) != 1)
        return errore(TipoErrore::Sistema, "sha256 non disponibile");
    // One buffer of 1 MiB for the whole file.
    auto buffer = std::make_unique<unsigned char[]>(blocco_digest);
    for (off_t posizione = 0;;) {
        const auto letti = ::pread(fd, buffer.get(), blocco_digest, posizione);
        if (letti < 0 && errno == EINTR) continue;
        if (letti < 0) return errore_errno("read", errno);
        if (letti == 0) break;
        EVP_DigestUpdate(contesto.get(), buffer.get(), static_cast<std::size_t>(letti));
        posizione += letti;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int lunghezza = 0;
    EVP_DigestFinal_ex(contesto.get(), digest, &lunghezza);
    static constexpr char cifre[] = "0123456789abcdef";
    std::string esadecimale;
    for (unsigned int i = 0; i < lunghezza; ++i) {
        esadecimale += cifre[digest[i] >> 4];
        esadecimale += cifre[digest[i] & 0x0F];
    }
    return esadecimale;
}

Esito<std::string> sha256_del_file(const std::string& percorso) {
    Fd fd(::open(percorso.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errore_errno("open", errno);
    return sha256_del_descrittore(fd.get());
}

}  // namespace vrk::aggiornamento
