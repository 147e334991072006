// Pasted secrets and the private folder where the Kit's scripts store them.
#include "app/fornitori/fornitori.hpp"

#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <cstring>

namespace vrk::fornitori {

namespace {

// Writes through a volatile pointer, so the compiler cannot drop the zeros as dead stores.
void azzera(char* dati, std::size_t n) noexcept {
    volatile char* p = dati;
    for (std::size_t i = 0; i < n; ++i) p[i] = 0;
}

// True for a letter or underscore followed by letters, digits and underscores. pulisci_segreto
// uses it to decide whether the part before an equals sign may be dropped.
bool nome_di_variabile(std::string_view t) noexcept {
    if (t.empty() || !(testo::e_lettera_ascii(t.front()) || t.front() == '_')) return false;
    for (char c : t)
        if (!(testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == '_')) return false;
    return true;
}

std::string_view togli_ai_lati(std::string_view t, char c) noexcept {
    while (!t.empty() && t.front() == c) t.remove_prefix(1);
    while (!t.empty() && t.back() == c) t.remove_suffix(1);
    return t;
}

}  // namespace

// Takes its own copy, so the caller still has to wipe the text it passed in. The extra byte is
// zero-filled by make_unique and is not counted in m_lunghezza.
Segreto::Segreto(std::string_view testo) : m_dati(std::make_unique<char[]>(testo.size() + 1)), m_lunghezza(testo.size()) {
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!testo.empty()) std::memcpy(m_dati.get(), testo.data(), testo.size());
}

// The source is left with a null pointer and length 0, a state cancella and con_a_capo both
// accept.
Segreto::Segreto(Segreto&& altro) noexcept
    : m_dati(std::move(altro.m_dati)), m_lunghezza(std::exchange(altro.m_lunghezza, 0)) {}

Segreto& Segreto::operator=(Segreto&& altro) noexcept {
    if (this != &altro) {
        // Zeroes the old secret first: replacing the pointer alone would free the buffer with its
        // bytes still in it.
        cancella();
        m_dati = std::move(altro.m_dati);
        m_lunghezza = std::exchange(altro.m_lunghezza, 0);
    }
    return *this;
}

Segreto Segreto::con_a_capo() const {
    Segreto riga;
    // Room for the newline and a closing zero: a 3-byte secret takes 5 bytes and gives a length of
    // 4.
    riga.m_dati = std::make_unique<char[]>(m_lunghezza + 2);
    if (m_lunghezza > 0) std::memcpy(riga.m_dati.get(), m_dati.get(), m_lunghezza);
    riga.m_dati[m_lunghezza] = '\n';
    riga.m_lunghezza = m_lunghezza + 1;
    return riga;
}

void Segreto::cancella() noexcept {
    if (m_dati) azzera(m_dati.get(), m_lunghezza);
    m_dati.reset();
    m_lunghezza = 0;
}

void cancella_testo(std::string& testo) noexcept {
    // The whole capacity: a text that shrank earlier may still hold old bytes beyond its size.
    azzera(testo.data(), testo.capacity());
    testo.clear();
    testo.shrink_to_fit();
}

// Consumes the pasted string, which is wiped on every path. Only a blank paste falls back to the
// file named by the test variable; without that variable the blank text itself comes back, and an
// unreadable file gives an empty secret.
Segreto segreto_incollato(std::string& incollato, std::string_view variabile_prova) {
    // Both the blank check and the copy must come before cancella_testo, which empties the string
    // they read.
    const bool bianco = testo::taglia(incollato).empty();
    Segreto segreto(incollato);
    cancella_testo(incollato);
    if (!bianco) return segreto;
    const auto file = comune::variabile_di_prova_piena(std::string(variabile_prova));
    if (!file) return segreto;
    auto letto = comune::leggi_testo(*file).value_or("");
    Segreto di_prova(letto);
    cancella_testo(letto);
    return di_prova;
}

// Returns a view into the caller's text, so that text must outlive the result. For example,
// TOKEN="abc" becomes "abc" with its quotes at the assignment step, then abc.
std::string_view pulisci_segreto(std::string_view t) noexcept {
    t = testo::taglia(t);
    if (const auto uguale = t.find('='); uguale != std::string_view::npos) {
        const auto nome = testo::taglia(t.substr(0, uguale));
        const auto valore = testo::taglia(t.substr(uguale + 1));
        // The value must not be empty, so a key that ends in a single equals sign, such as abc=,
        // is kept whole.
        if (nome_di_variabile(nome) && !valore.empty()) t = valore;
    }
    // Runs after the assignment step, so TOKEN=Bearer abc also ends up as abc.
    if (t.size() >= 7 && testo::uguale_ignora_maiuscole_ascii(t.substr(0, 7), "bearer ")) t = testo::taglia(t.substr(7));
    t = togli_ai_lati(t, '"');
    t = togli_ai_lati(t, '\'');
    return testo::taglia(t);
}

std::string percorso_segreto(std::string_view home, std::string_view nome) {
    return percorsi::unisci_percorso(comune::cartella_segreti(home), {std::string(nome) + ".key"});
}

Esito<> prepara_cartella_segreti(std::string_view home) {
    const auto cartella = comune::cartella_segreti(home);
    // Checked first, so a link ends the call before any folder is created or has its access
    // changed.
    if (const auto voce = disco::stato_voce(cartella); voce && voce->tipo == disco::Tipo::Collegamento)
        return errore(TipoErrore::Argomenti,
                      std::string(tr("La cartella dei segreti è un collegamento: per prudenza non salvo niente.",
                                     "The secrets folder is a link: to be safe I don’t save anything.")));
    PROVA(privato::crea_cartella_privata(cartella));
    // Also a folder that existed: whatever access it had been given is taken back.
    PROVA(privato::rendi_privata_cartella(cartella));
    return {};
}

bool segreto_protetto(std::string_view home, std::string_view nome) {
    return file_segreto_protetto(home, percorso_segreto(home, nome));
}

// The file and its folder must both be real entries and both closed to others; one open to others
// is enough for false.
bool file_segreto_protetto(std::string_view home, const std::string& file) {
    const auto cartella = comune::cartella_segreti(home);
    if (!disco::e_file_vero(file) || !disco::e_cartella_vera(cartella)) return false;
    return !privato::altri_hanno_accesso(file) && !privato::altri_hanno_accesso(cartella);
}

// Best effort: failures are ignored, so a caller that needs certainty asks file_segreto_protetto
// afterwards. Links and empty files are left as they are.
void ripara_segreto(std::string_view home, const std::string& file) {
    if (const auto voce = disco::stato_voce(file);
        voce && voce->tipo == disco::Tipo::File && voce->dimensione > 0 && privato::altri_hanno_accesso(file))
        (void)privato::rendi_privato_file(file);
    (void)privato::rendi_privata_cartella(comune::cartella_segreti(home));
}

}  // namespace vrk::fornitori
