// How a command's body meets the dispatcher. A body is a plain function of its module that takes
// typed values and returns an Esito:
//
//     Esito<json> invia(chat::Chat& chat, std::string cartella, std::string messaggio);
//
// Its parameters are, in any mix: the shell's `guscio::Applicazione&`; the managed records it
// declares (as a reference, or as a shared pointer when it keeps the record beyond the call), in
// the row's order; and the row's arguments, in the row's order, as
//
//     testo        std::string                    booleano   bool
//     numero       double                         oggetto    json
//     lista_testi  std::vector<std::string>       lista_record  std::vector<json>
//     naturale     std::uint32_t                  valore     json (any value, null included)
//
// each wrapped in std::optional when the argument is optional. `lega<&invia>` reads the checked
// values into those parameters and turns the result into the reply (`Esito<void>` resolves with
// null). The compiler compares the parameters with the command's row in comandi.json: a body whose
// arguments or records differ from its row does not build.
#pragma once

#include "app/aggiornamento/aggiornamento.hpp"
#include "app/chat/chat.hpp"
#include "app/collegamenti/collegamenti.hpp"
#include "app/comandi/argomenti.hpp"
#include "app/comandi/tabella.hpp"
#include "app/outlook/outlook.hpp"
#include "app/pannello/pannello.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vrk::comandi {

// The five managed records, built once in their empty state, in this order, and shared with every
// task that takes one (a detached task may outlive the dispatcher).
struct Registro {
    std::shared_ptr<Custodito<pannello::Accesso>> pannello_accesso = std::make_shared<Custodito<pannello::Accesso>>();
    std::shared_ptr<Custodito<collegamenti::Autorizzazione>> autorizzazione =
        std::make_shared<Custodito<collegamenti::Autorizzazione>>();
    std::shared_ptr<Custodito<outlook::Accesso>> outlook_accesso = std::make_shared<Custodito<outlook::Accesso>>();
    std::shared_ptr<chat::Chat> chat = std::make_shared<chat::Chat>();
    std::shared_ptr<aggiornamento::Aggiornamento> aggiornamento = std::make_shared<aggiornamento::Aggiornamento>();
};

// What a body is run with: the shell, the records and the call's checked arguments.
struct Contesto {
    guscio::Applicazione& app;
    Registro& registro;
    Valori& valori;
};

using Esecutore = Esito<json> (*)(Contesto&);

struct Parametro {
    Tipo tipo;
    bool facoltativo;
    constexpr bool operator==(const Parametro&) const = default;
};

// The records and arguments that a body's parameters ask for, in order.
struct Firma {
    bool qualsiasi = false;  // takes whatever its row declares
    std::array<Record, record_massimi> record{};
    std::size_t quanti_record = 0;
    std::array<Parametro, argomenti_massimi> argomenti{};
    std::size_t quanti_argomenti = 0;
};

struct Legame {
    Esecutore esegui;
    Firma firma;
};

namespace dettaglio {

template <class>
inline constexpr bool sempre_falso = false;

template <class T>
struct ParametroDi {
    static constexpr bool valido = false;
};
template <>
struct ParametroDi<std::string> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::Testo, false};
    static std::string prendi(json& v) { return std::move(v.get_ref<std::string&>()); }
};
template <>
struct ParametroDi<bool> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::Booleano, false};
    static bool prendi(json& v) { return v.get_ref<json::boolean_t&>(); }
};
template <>
struct ParametroDi<double> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::Numero, false};
    static double prendi(json& v) { return v.get<double>(); }
};
template <>
struct ParametroDi<std::vector<std::string>> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::ListaTesti, false};
    static std::vector<std::string> prendi(json& v) {
        std::vector<std::string> testi;
        testi.reserve(v.size());
        for (json& elemento : v) testi.push_back(std::move(elemento.get_ref<std::string&>()));
        return testi;
    }
};
template <>
struct ParametroDi<std::vector<json>> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::ListaRecord, false};
    static std::vector<json> prendi(json& v) { return std::move(v.get_ref<json::array_t&>()); }
};
template <>
struct ParametroDi<json> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::Oggetto, false};
    static json prendi(json& v) { return std::move(v); }
};
template <>
struct ParametroDi<std::uint32_t> {
    static constexpr bool valido = true;
    static constexpr Parametro parametro{Tipo::Naturale, false};
    static std::uint32_t prendi(json& v) { return v.get<std::uint32_t>(); }
};
template <class T>
struct ParametroDi<std::optional<T>> {
    static constexpr bool valido = ParametroDi<T>::valido;
    static constexpr Parametro parametro{ParametroDi<T>::parametro.tipo, true};
    static std::optional<T> prendi(json& v) {
        if (v.is_null()) return std::nullopt;
        return ParametroDi<T>::prendi(v);
    }
};

template <class T>
struct RecordDi {
    static constexpr bool valido = false;
};
template <>
struct RecordDi<Custodito<pannello::Accesso>> {
    static constexpr bool valido = true;
    static constexpr Record record = Record::PannelloAccesso;
    static const auto& condiviso(Registro& r) { return r.pannello_accesso; }
};
template <>
struct RecordDi<Custodito<collegamenti::Autorizzazione>> {
    static constexpr bool valido = true;
    static constexpr Record record = Record::Autorizzazione;
    static const auto& condiviso(Registro& r) { return r.autorizzazione; }
};
template <>
struct RecordDi<Custodito<outlook::Accesso>> {
    static constexpr bool valido = true;
    static constexpr Record record = Record::OutlookAccesso;
    static const auto& condiviso(Registro& r) { return r.outlook_accesso; }
};
template <>
struct RecordDi<chat::Chat> {
    static constexpr bool valido = true;
    static constexpr Record record = Record::Chat;
    static const auto& condiviso(Registro& r) { return r.chat; }
};
template <>
struct RecordDi<aggiornamento::Aggiornamento> {
    static constexpr bool valido = true;
    static constexpr Record record = Record::Aggiornamento;
    static const auto& condiviso(Registro& r) { return r.aggiornamento; }
};

template <class T>
struct Condiviso {
    static constexpr bool si = false;
    using Tipo = T;
};
template <class T>
struct Condiviso<std::shared_ptr<T>> {
    static constexpr bool si = true;
    using Tipo = T;
};

enum class Categoria { Applicazione, Record, Argomento };

template <class P>
consteval Categoria categoria() {
    using N = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<N, guscio::Applicazione>)
        return Categoria::Applicazione;
    else if constexpr (RecordDi<typename Condiviso<N>::Tipo>::valido)
        return Categoria::Record;
    else if constexpr (ParametroDi<N>::valido)
        return Categoria::Argomento;
    else
        static_assert(sempre_falso<P>, "a command body parameter must be the application, a record or an argument");
}

template <class P>
consteval void aggiungi(Firma& firma) {
    using N = std::remove_cvref_t<P>;
    if constexpr (categoria<P>() == Categoria::Record)
        firma.record[firma.quanti_record++] = RecordDi<typename Condiviso<N>::Tipo>::record;
    else if constexpr (categoria<P>() == Categoria::Argomento)
        firma.argomenti[firma.quanti_argomenti++] = ParametroDi<N>::parametro;
}

template <class R, class... P>
consteval Firma firma_di(R (*)(P...)) {
    Firma firma;
    (aggiungi<P>(firma), ...);
    return firma;
}

// For each parameter, its position among the arguments (meaningful for arguments only).
template <class... P>
consteval std::array<std::size_t, sizeof...(P)> posizioni_argomenti() {
    std::array<std::size_t, sizeof...(P)> posizioni{};
    // A body without parameters leaves both counters unread.
    [[maybe_unused]] std::size_t argomento = 0;
    [[maybe_unused]] std::size_t i = 0;
    ((posizioni[i++] = argomento, argomento += categoria<P>() == Categoria::Argomento ? 1 : 0), ...);
    return posizioni;
}

template <class P, std::size_t Posizione>
decltype(auto) prendi(Contesto& contesto) {
    using N = std::remove_cvref_t<P>;
    if constexpr (categoria<P>() == Categoria::Applicazione)
        return (contesto.app);
    else if constexpr (categoria<P>() == Categoria::Record && Condiviso<N>::si)
        return N(RecordDi<typename Condiviso<N>::Tipo>::condiviso(contesto.registro));
    else if constexpr (categoria<P>() == Categoria::Record)
        return (*RecordDi<N>::condiviso(contesto.registro));
    else
        return ParametroDi<N>::prendi(contesto.valori[Posizione]);
}

template <class T>
Esito<json> in_json(Esito<T>&& esito) {
    if (!esito) return std::unexpected(std::move(esito).error());
    if constexpr (std::is_void_v<T>)
        return json(nullptr);
    else
        return json(std::move(*esito));
}

template <auto F>
Esito<json> esegui_legato(Contesto& contesto) {
    return []<class R, class... P>(R (*corpo)(P...), Contesto& per_il_corpo) {
        constexpr auto posizioni = posizioni_argomenti<P...>();
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return in_json(corpo(prendi<P, posizioni[I]>(per_il_corpo)...));
        }(std::index_sequence_for<P...>{});
    }(F, contesto);
}

}  // namespace dettaglio

template <auto F>
inline constexpr Legame lega{&dettaglio::esegui_legato<F>, dettaglio::firma_di(F)};

// The placeholder of a command whose module is not built yet: its arguments are still read and
// checked, then it rejects with "Questa funzione non è ancora disponibile.".
Esito<json> rifiuta_non_disponibile(Contesto&);
inline constexpr Legame non_disponibile{&rifiuta_non_disponibile, Firma{.qualsiasi = true}};

consteval bool corrisponde(const Firma& firma, const Comando& comando) {
    if (firma.qualsiasi) return true;
    if (firma.quanti_record != comando.record.size() || firma.quanti_argomenti != comando.argomenti.size())
        return false;
    for (std::size_t i = 0; i < comando.record.size(); ++i)
        if (firma.record[i] != comando.record[i]) return false;
    // A body takes an object and any JSON value alike as `json`.
    const auto come_parametro = [](const Argomento& a) {
        return Parametro{a.tipo == Tipo::Valore ? Tipo::Oggetto : a.tipo, a.facoltativo};
    };
    for (std::size_t i = 0; i < comando.argomenti.size(); ++i)
        if (firma.argomenti[i] != come_parametro(comando.argomenti[i])) return false;
    return true;
}

// One row of the handler table. The compiler refuses a name that is not in comandi.json and a
// body whose parameters differ from that command's row.
struct Gestore {
    std::string_view nome;
    Legame legame;

    consteval Gestore(std::string_view nome_, Legame legame_) : nome(nome_), legame(legame_) {
        // An index, not a pointer: GCC's sanitizer build cannot compare a pointer into the table
        // with null at compile time.
        std::size_t i = 0;
        while (i < comandi.size() && comandi[i].nome != nome_) ++i;
        if (i == comandi.size()) throw "not a command of comandi.json";
        if (!corrisponde(legame_.firma, comandi[i]))
            throw "the body's parameters differ from the command's arguments or records in comandi.json";
    }
};

}  // namespace vrk::comandi
