/*
 * Takes the arguments of one call out of its body, checked against the command's row, and puts
 * each at its position in a fixed array. For each argument, leggi_argomenti finds the value,
 * di_tipo tests its outer type, elemento_errato goes through the elements of a list, and in_record
 * gives records a single shape. The remaining helpers word the rejections. Values are moved as the
 * reading goes on, so after a failure the body may be partly emptied and must not be read again.
 */
#include "app/comandi/argomenti.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vrk::comandi {

namespace {

// The integer, unsigned and floating kinds share one name because the caller sent just a JSON
// number.
std::string_view tipo_trovato(const json& valore) {
    switch (valore.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "number";
        case json::value_t::string: return "string";
        case json::value_t::array: return "array";
        case json::value_t::object: return "object";
        case json::value_t::binary: return "binary";
        case json::value_t::discarded: break;
    }
    return "nothing";
}

// Wording only, while di_tipo does the test: a new Tipo needs a case in both. For lists it names
// the elements as well, although it is used when the value is not an array at all.
std::string_view tipo_atteso(Tipo tipo) {
    switch (tipo) {
        case Tipo::Testo: return "a string";
        case Tipo::Booleano: return "a boolean";
        case Tipo::Numero: return "a number";
        case Tipo::ListaTesti: return "an array of strings";
        case Tipo::ListaRecord: return "an array of objects";
        case Tipo::Oggetto: return "an object";
        case Tipo::Naturale: return "u32";
        case Tipo::Valore: break;
    }
    return "a value";
}

// Tests the outer type only: both kinds of list pass with any array, and their elements are left
// to elemento_errato.
bool di_tipo(const json& valore, Tipo tipo) {
    switch (tipo) {
        case Tipo::Testo: return valore.is_string();
        case Tipo::Booleano: return valore.is_boolean();
        case Tipo::Numero: return valore.is_number();
        case Tipo::ListaTesti:
        case Tipo::ListaRecord: return valore.is_array();
        case Tipo::Oggetto: return valore.is_object();
        case Tipo::Naturale:
            // Unsigned values are read as unsigned, because a very large one would not fit the
            // signed read. 4294967295 passes, 4294967296 and -1 do not, and 1.0 fails because it
            // is stored as a floating number.
            return valore.is_number_unsigned() ? valore.get<std::uint64_t>() <= UINT32_MAX
                                               : valore.is_number_integer() && valore.get<std::int64_t>() >= 0 &&
                                                     valore.get<std::int64_t>() <= UINT32_MAX;
        case Tipo::Valore: return true;
    }
    return false;
}

// The JSON reader's wording for a value of the wrong type; `dove` places it inside a list.
std::string tipo_errato(const json& valore, std::string_view atteso, const std::string& dove = {}) {
    // For a null as third element of a list of texts, the result is "invalid type: null at index
    // 2, expected a string".
    std::string testo = "invalid type: ";
    testo += tipo_trovato(valore);
    testo += dove;
    testo += ", expected ";
    testo += atteso;
    return testo;
}

// A number that is not a whole number from 0 to 2^32 - 1, in the JSON reader's wording: a
// fraction or an exponent (1.0, 1e3) is the wrong type, a whole number out of range the wrong value.
std::string naturale_errato(const json& valore) {
    // Must come before the next test, since is_number is true for floating numbers too.
    if (valore.is_number_float()) return "invalid type: floating point `" + valore.dump() + "`, expected u32";
    if (valore.is_number()) return "invalid value: integer `" + valore.dump() + "`, expected u32";
    return tipo_errato(valore, "u32");
}

// The first element of a list that is not what the argument wants, described; nothing when all are.
std::optional<std::string> elemento_errato(const json& lista, const Argomento& argomento) {
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const json& elemento = lista[i];
        // A lambda, so that the position text is built only when an element is rejected.
        const auto dove = [i] { return " at index " + std::to_string(i); };
        if (argomento.tipo == Tipo::ListaTesti) {
            if (!elemento.is_string()) return tipo_errato(elemento, "a string", dove());
            continue;
        }
        // A record may also come as a list of its fields' texts in the row's order.
        if (elemento.is_array() && !argomento.campi.empty()) {
            // The equal length is what later lets in_record read one element for each field
            // without checking.
            if (elemento.size() != argomento.campi.size())
                return "invalid length " + std::to_string(elemento.size()) + dove() + ", expected a list of " +
                       std::to_string(argomento.campi.size()) + " texts";
            for (std::size_t n = 0; n < elemento.size(); ++n)
                if (!elemento[n].is_string())
                    return tipo_errato(elemento[n], "a string", " in field `" + std::string(argomento.campi[n]) + "`" + dove());
            continue;
        }
        if (!elemento.is_object()) return tipo_errato(elemento, "an object", dove());
        // Only the row's fields are looked up; an object with extra fields passes and keeps them.
        for (std::string_view campo : argomento.campi) {
            const auto trovato = elemento.find(campo);
            if (trovato == elemento.end()) return "missing field `" + std::string(campo) + "`" + dove();
            if (!trovato->is_string())
                return tipo_errato(*trovato, "a string", " in field `" + std::string(campo) + "`" + dove());
        }
    }
    return std::nullopt;
}

// Records that came as lists become objects keyed by the row's fields, so bodies read one shape.
void in_record(json& lista, std::span<const std::string_view> campi) {
    // Relies on elemento_errato having accepted the list: each inner list then has as many
    // elements as campi. With fields "a" and "b", ["x", "y"] becomes {"a": "x", "b": "y"}, and
    // elements that are already objects are left alone.
    for (json& elemento : lista) {
        if (!elemento.is_array()) continue;
        json record = json::object();
        for (std::size_t n = 0; n < campi.size(); ++n) record[std::string(campi[n])] = std::move(elemento[n]);
        // The record is built apart and assigned last, because its texts are moved out of the very
        // element it replaces.
        elemento = std::move(record);
    }
}

std::unexpected<Errore> rifiuta(std::string testo) { return errore(TipoErrore::Argomenti, std::move(testo)); }

std::unexpected<Errore> valore_errato(const Comando& comando, const Argomento& argomento, std::string dettaglio) {
    return rifiuta("invalid args `" + std::string(argomento.chiave) + "` for command `" + std::string(comando.nome) +
                   "`: " + dettaglio);
}

}  // namespace

// The texts are built only on the way out: a call whose arguments are right allocates nothing here.
Esito<Valori> leggi_argomenti(const Comando& comando, guscio::Corpo& corpo) {
    // Each slot starts as null, which is what an optional argument that is skipped leaves behind.
    Valori valori;
    // Null when the body holds bytes instead of JSON.
    json* oggetto = std::get_if<json>(&corpo);
    for (std::size_t i = 0; i < comando.argomenti.size(); ++i) {
        const Argomento& argomento = comando.argomenti[i];
        // Tested inside the loop so that a command without arguments accepts a bytes body.
        if (!oggetto)
            return rifiuta("command " + std::string(comando.nome) + " expected a value for key " +
                           std::string(argomento.chiave) + " but the IPC call used a bytes payload");
        json* valore = nullptr;
        // A JSON body that is not an object leaves valore null, so its arguments count as missing.
        if (oggetto->is_object())
            if (const auto trovato = oggetto->find(argomento.chiave); trovato != oggetto->end()) valore = &*trovato;
        // A null for a required argument is not "missing": it goes on to the type test, which
        // rejects it as "invalid type: null", except for Tipo::Valore, which accepts it.
        if (!valore || (valore->is_null() && argomento.facoltativo)) {
            if (argomento.facoltativo) continue;
            return rifiuta("command " + std::string(comando.nome) + " missing required key " +
                           std::string(argomento.chiave));
        }
        if (!di_tipo(*valore, argomento.tipo))
            return valore_errato(comando, argomento,
                                 argomento.tipo == Tipo::Naturale ? naturale_errato(*valore)
                                                                  : tipo_errato(*valore, tipo_atteso(argomento.tipo)));
        // After the type test, an array here belongs to one of the two list types; one under
        // Tipo::Valore passes through with its elements unchecked.
        if (valore->is_array() && argomento.tipo != Tipo::Valore) {
            if (auto dettaglio = elemento_errato(*valore, argomento))
                return valore_errato(comando, argomento, std::move(*dettaglio));
            if (argomento.tipo == Tipo::ListaRecord) in_record(*valore, argomento.campi);
        }
        // The slot follows the row, not the order of keys in the body, so the row may not have
        // more than argomenti_massimi arguments.
        valori[i] = std::move(*valore);
    }
    return valori;
}

}  // namespace vrk::comandi
