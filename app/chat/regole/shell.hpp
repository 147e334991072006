// A shell command as the shell reads it, before anything runs: its lists, pipelines and compound
// commands; each simple command's assignments, words and redirections; the commands that run
// inside its words (command and process substitutions) and the bodies of its here-documents.
// Pure text: nothing is run and no file is looked at. What only the running shell knows (the
// value of a variable, the output of a substitution) is marked as not known.
//
// The reading is one pass over the text. The expansions it performs itself (brace groups, the
// defaults of `${x:-...}`) count what they produce and stop at fixed caps; the nesting of
// substitutions and compound commands and the length of the text are capped too. Past a cap the
// reading says so, and the caller answers cautiously.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::regole::shell {

// What one byte of a word stands for once the shell has read it.
enum class Segno : char {
    Citato = 'c',  // quoted or escaped: itself, never a wildcard
    Libero = 'l',  // unquoted: `*`, `?` and `[` here are wildcards
    Ignoto = '?',  // one byte standing for a part not known until the shell runs (a variable, a substitution)
    Casa = '~',    // one byte standing for the home folder (`~` at a word's start, `$HOME`)
    Qui = '.',     // one byte standing for the folder the command runs in (`$PWD`, `~+`)
};

struct Intervallo {
    std::uint32_t inizio = 0;
    std::uint32_t quanti = 0;
};

// One value a word may take: a stretch of `Lettura::testo` with its signs in `Lettura::segni`.
struct Forma {
    std::uint32_t inizio = 0;
    std::uint32_t lunghezza = 0;
};

// A word and the values it may take: one normally; more when brace groups expand
// (`{a,b}` gives both) or a parameter has a default (`${x:-d}` is either not known or d).
struct Parola {
    Intervallo forme;
    // More values than the caps allow: only the first is listed.
    bool troppe = false;
};

enum class Verso : std::uint8_t {
    Legge,        // <
    Scrive,       // > >| &>
    Aggiunge,     // >> &>>
    LeggeScrive,  // <>
    Duplica,      // >&2 <&0 >&- : a descriptor, not a file
    Documento,    // << <<- : a here-document
    Stringa,      // <<< : a here-string
};

struct Redirezione {
    Verso verso = Verso::Legge;
    int descrittore = -1;  // the number written before the operator; -1 for none
    // The target word (the here-string itself for Stringa); unused for Documento.
    std::uint32_t parola = 0;
    // A here-document's body, as a stretch of the source text.
    std::uint32_t corpo_inizio = 0;
    std::uint32_t corpo_fine = 0;
    // The text the body lies in: 0 for the command itself, k for `Lettura::altre_sorgenti[k - 1]`.
    std::uint32_t sorgente = 0;
    // Its delimiter was quoted: the body is taken as it stands, with no expansion at all.
    bool corpo_citato = false;
    // The lists that run inside an expanded body, in `Lettura::figli`.
    Intervallo sostituzioni;
};

struct Assegnazione {
    Forma nome;         // in `testo`
    Intervallo valori;  // words: one for x=v, any number for x=(a b c)
};

struct Semplice {
    Intervallo assegnazioni;
    Intervallo parole;
    Intervallo redirezioni;
};

enum class Tipo : std::uint8_t {
    Semplice,  // `indice` in `semplici`
    Lista,     // children run one after the other; each child's `connettore` joins it to the one before
    Pipeline,  // each child's input is the output of the one before
    Subshell,  // ( ... ): its folder changes stay inside
    Gruppo,    // { ... }
    Composto,  // if, while, until, for, select, case, (( )): the children may run any number of times
    Funzione,  // a function's body: it runs only when called
};

enum class Connettore : std::uint8_t { Inizio, Poi, Sfondo, E, O };

struct Nodo {
    Tipo tipo = Tipo::Lista;
    Connettore connettore = Connettore::Inizio;
    std::uint32_t indice = 0;
    Intervallo figli;         // in `figli`
    Intervallo parole;        // words a compound command reads: a for loop's list, a case's word
    Intervallo redirezioni;   // of a compound command
    // The lists that run inside this node's own words and redirections (command and process
    // substitutions, also inside here-documents), in `figli`.
    Intervallo sostituzioni;
};

enum class Problema : std::uint8_t {
    Sintassi,    // not a command the shell would accept, or a form this reader does not know
    Profondo,    // nested deeper than the cap
    Lungo,       // longer than the cap
    Espansioni,  // the expansions produced more text than the cap
};

// Everything one reading produced. `sorgente` is the text read; the caller keeps it alive.
struct Lettura {
    std::string_view sorgente;
    std::string testo;  // the bytes of every word's forms
    std::string segni;  // one `Segno` per byte of `testo`
    std::vector<Forma> forme;
    std::vector<Parola> parole;
    std::vector<Redirezione> redirezioni;
    std::vector<Assegnazione> assegnazioni;
    std::vector<Semplice> semplici;
    std::vector<Nodo> nodi;
    std::vector<std::uint32_t> figli;
    std::uint32_t radice = 0;
    std::optional<Problema> problema;
    // Texts read besides `sorgente`: the commands of backtick substitutions once their escapes
    // are taken out. A deque, so that views into them stay valid as more are added.
    std::deque<std::string> altre_sorgenti;

    std::string_view testo_di(Forma f) const { return std::string_view(testo).substr(f.inizio, f.lunghezza); }
    std::string_view segni_di(Forma f) const { return std::string_view(segni).substr(f.inizio, f.lunghezza); }
    std::string_view corpo(const Redirezione& r) const {
        const std::string_view dove = r.sorgente == 0 ? sorgente : std::string_view(altre_sorgenti[r.sorgente - 1]);
        return dove.substr(r.corpo_inizio, r.corpo_fine - r.corpo_inizio);
    }
};

// The caps of one reading.
inline constexpr std::size_t massima_lunghezza = 4u << 20;     // bytes of command text
inline constexpr std::size_t massima_profondita = 48;          // nested substitutions and compound commands
inline constexpr std::size_t massime_forme = 1024;             // word values made by expansions, in all
inline constexpr std::size_t massimi_byte_espansi = 4u << 20;  // bytes those values add, in all

// Reads a whole command text.
Lettura leggi(std::string_view comando);

// A word's value as plain text, when it has one value and every byte of it is known: the
// reading of a program name, an option, a string handed to `sh -c`. Home and folder signs count
// as not known here.
std::optional<std::string_view> letterale(const Lettura& lettura, const Parola& parola);

}  // namespace vrk::chat::regole::shell
