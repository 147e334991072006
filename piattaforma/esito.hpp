// Errors as values: every fallible call of the system returns Esito<T>.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace vrk {

enum class TipoErrore {
    Argomenti,     // the caller's input was refused
    Sistema,       // a system call failed (codice holds errno)
    Avvio,         // a child program could not be started
    Lettura,       // a child's output or a file could not be read
    Figlio,        // a child program ran and failed (codice holds its exit status)
    Formato,       // a file or a report did not have the expected shape
    TempoScaduto,  // an outside operation ran past its time limit
    Annullato,     // the customer or a cancel command stopped it
};

struct Errore {
    TipoErrore tipo = TipoErrore::Sistema;
    std::string messaggio;  // what the user reads, already in their language
    int codice = 0;         // errno or exit status, when there is one
    std::string dettaglio{};  // the system's own words, for the technical log; never shown

    // A failed system call told in the customer's words: what could not be done, why and what to
    // do; the call and the system's own description of errno go to `dettaglio`.
    static Errore da_errno(std::string_view chiamata, int numero);
    // The same for an error code of the standard library (a file system call's), read through
    // the portable error number it stands for.
    static Errore da_codice(std::string_view chiamata, const std::error_code& codice);
    // The same with what was being done said by the caller, in the customer's language ("a creare
    // la cartella «rapporti»" / "create the “rapporti” folder"): "Non sono riuscito <a cosa>: <why>.
    // <what to do>".
    static Errore nel_fare(std::string_view cosa, int numero, std::string_view chiamata = {});
    static Errore nel_fare(std::string_view cosa, const std::error_code& codice, std::string_view chiamata = {});
};

// Why a system call failed, in the customer's words: a clause such as "al posto di una cartella
// c'è un file", for a sentence of the caller's.
std::string motivo_di_sistema(int numero);

template <class T = void>
using Esito = std::expected<T, Errore>;

inline std::unexpected<Errore> errore(TipoErrore tipo, std::string messaggio, int codice = 0) {
    return std::unexpected(Errore{tipo, std::move(messaggio), codice});
}

inline std::unexpected<Errore> errore_errno(std::string_view chiamata, int numero) {
    return std::unexpected(Errore::da_errno(chiamata, numero));
}

}  // namespace vrk

// GCC 12's std::expected has no and_then, so errors travel up through these two statement macros.
#define PROVA(espr)                                                                                \
    do {                                                                                           \
        if (auto vrk_e_ = (espr); !vrk_e_) return std::unexpected(std::move(vrk_e_).error());      \
    } while (false)

#define PROVA_ASSEGNA(nome, espr)                                                                  \
    auto nome##_esito = (espr);                                                                    \
    if (!nome##_esito) return std::unexpected(std::move(nome##_esito).error());                    \
    auto nome = *std::move(nome##_esito)
