// The protocol side of the one-shot session, apart from the child that it talks to: which
// identifier is awaited, what a line of Claude Code's output means for it, and which line goes out
// next. The session in sessione.cpp feeds it the lines and the clock.
#pragma once

#include "app/connessioni/connessioni.hpp"

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::connessioni::interno {

inline constexpr std::string_view id_inizio = "vrk-init";
inline constexpr std::chrono::milliseconds pausa_riprova{1500};
inline constexpr std::chrono::milliseconds fetta_attesa{500};

// What the session does after a line of output.
enum class Passo {
    Ignora,   // not the awaited answer
    Invia,    // the next request is due: send riga_corrente()
    Ripeti,   // provisional: pause, then send riga_ripetuta()
    Fatto,    // every request is answered
};

class Conversazione {
public:
    Conversazione(std::span<const json> richieste, Riprova riprova, std::uint64_t tempo_massimo);

    // The initialize request, always the first line.
    static std::string riga_inizio();
    // One line of Claude Code's output, `trascorso` after the initialize request.
    Passo leggi(std::string_view riga, std::chrono::milliseconds trascorso);
    // The request now awaited, with its identifier.
    std::string riga_corrente() const;
    // The awaited request asked again, its new identifier made from the time elapsed.
    std::string riga_ripetuta(std::chrono::milliseconds trascorso);

    const std::string& atteso() const noexcept { return m_atteso; }
    std::vector<json> risposte() && { return std::move(m_risposte); }

private:
    Passo avanza();

    std::span<const json> m_richieste;
    Riprova m_riprova;
    std::uint64_t m_tempo_massimo;
    std::size_t m_numero = 0;  // 0 while the initialize answer is awaited, then 1, 2, …
    std::string m_atteso{id_inizio};
    std::vector<json> m_risposte;
};

// The answer entry of one control response: the success payload (null when missing), or
// {"errore": <its error>} for any other subtype.
json voce_risposta(const json& risposta);

}  // namespace vrk::connessioni::interno
