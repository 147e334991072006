// The fast road for the line Claude Code writes most: a stream_event, one per streamed piece of
// text. The whole line is checked as JSON on the way, but only the few fields the chat reads are
// kept, so no document is built. Anything it is not sure of goes the ordinary way.
#include "app/chat/stato.hpp"

#include "piattaforma/testo.hpp"

namespace vrk::chat::interno {

namespace {

constexpr int profondita_massima = 128;

class Scansione {
public:
    explicit Scansione(std::string_view testo) : m_testo(testo) {}

    // The top-level object; false when the line is not one, or not one of the kind this road takes.
    bool oggetto_principale(EventoFlusso& evento, bool& flusso) {
        flusso = false;
        return membri([&](std::string_view chiave) {
            if (chiave == "type") {
                std::optional<std::string> tipo;
                if (!forse_testo(tipo)) return false;
                flusso = tipo == "stream_event";
                return true;
            }
            if (chiave == "event") return oggetto_evento(evento);
            return salta(1);
        }) && fine();
    }

    // The top-level members of an object that needs no document, every value checked.
    bool leggera(RigaLeggera& riga) {
        return membri([&](std::string_view chiave) {
            if (chiave == "type") return forse_testo(riga.tipo);
            if (chiave == "subtype") return forse_testo(riga.sottotipo);
            if (chiave == "session_id") return forse_testo(riga.id_sessione);
            return salta(1);
        }) && fine();
    }

    // The top-level text members of a line too deep to parse whole, and those of its "request"
    // object; every other value is stepped over without recursion.
    bool superficie(CampiSuperficie& campi) {
        return membri([&](std::string_view chiave) {
            if (chiave == "request") {
                spazi();
                if (!a('{')) return salta_piatto();
                return membri([&](std::string_view interna) {
                    if (interna == "subtype") return testo_o_salta(campi.sottotipo);
                    if (interna == "tool_name") return testo_o_salta(campi.strumento);
                    if (interna == "tool_use_id") return testo_o_salta(campi.id_uso);
                    return salta_piatto();
                });
            }
            if (chiave == "type") return testo_o_salta(campi.tipo);
            if (chiave == "request_id") return testo_o_salta(campi.id_richiesta);
            if (chiave == "terminal_reason") return testo_o_salta(campi.terminal_reason);
            return salta_piatto();
        }) && fine();
    }

private:
    bool testo_o_salta(std::optional<std::string>& destinazione) {
        spazi();
        if (!a('"')) return salta_piatto();
        std::string valore;
        if (!stringa(&valore)) return false;
        destinazione = std::move(valore);
        return true;
    }

    // One value of any depth: strings read whole, brackets counted. Lenient about what lies
    // between them: the line is only searched for its surface, never taken for its content.
    bool salta_piatto() {
        std::size_t livello = 0;
        do {
            spazi();
            if (m_pos >= m_testo.size()) return false;
            const char c = m_testo[m_pos];
            if (c == '"') {
                if (!stringa(nullptr)) return false;
            } else if (c == '{' || c == '[') {
                ++livello;
                ++m_pos;
            } else if (c == '}' || c == ']') {
                if (livello == 0) return false;
                --livello;
                ++m_pos;
            } else if (livello > 0) {
                ++m_pos;
            } else {
                while (m_pos < m_testo.size() && std::string_view(",}] \t\r\n").find(m_testo[m_pos]) == std::string_view::npos)
                    ++m_pos;
            }
        } while (livello > 0);
        return true;
    }

    bool oggetto_evento(EventoFlusso& evento) {
        evento = {};
        spazi();
        if (!a('{')) return salta(1);
        evento.evento = true;
        return membri([&](std::string_view chiave) {
            if (chiave == "type") return forse_testo(evento.tipo);
            if (chiave == "message") return oggetto_messaggio(evento);
            if (chiave == "delta") return oggetto_delta(evento);
            return salta(2);
        });
    }

    bool oggetto_messaggio(EventoFlusso& evento) {
        evento.id_messaggio.reset();
        spazi();
        if (!a('{')) return salta(2);
        return membri([&](std::string_view chiave) { return chiave == "id" ? forse_testo(evento.id_messaggio) : salta(3); });
    }

    bool oggetto_delta(EventoFlusso& evento) {
        evento.tipo_delta.reset();
        evento.testo.reset();
        evento.delta = false;
        spazi();
        if (!a('{')) return salta(2);
        evento.delta = true;
        return membri([&](std::string_view chiave) {
            if (chiave == "type") return forse_testo(evento.tipo_delta);
            if (chiave == "text") return forse_testo(evento.testo);
            return salta(3);
        });
    }

    // An object's members, from its "{" on; `membro` reads the value of each key.
    template <class Membro>
    bool membri(Membro&& membro) {
        spazi();
        if (!prendi('{')) return false;
        spazi();
        if (prendi('}')) return true;
        for (;;) {
            spazi();
            std::string tampone;
            const auto chiave = leggi_chiave(tampone);
            if (!chiave) return false;
            spazi();
            if (!prendi(':')) return false;
            if (!membro(*chiave)) return false;
            spazi();
            if (prendi(',')) continue;
            return prendi('}');
        }
    }

    // A key: a view of the line itself when it holds no escape, else its text in `tampone`.
    std::optional<std::string_view> leggi_chiave(std::string& tampone) {
        const auto inizio = m_pos + 1;
        const auto fine_semplice = m_testo.find_first_of("\\\"", inizio);
        if (a('"') && fine_semplice != std::string_view::npos && m_testo[fine_semplice] == '"') {
            const auto chiave = m_testo.substr(inizio, fine_semplice - inizio);
            for (const char c : chiave)
                if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            m_pos = fine_semplice + 1;
            return chiave;
        }
        if (!stringa(&tampone)) return std::nullopt;
        return std::string_view(tampone);
    }

    // A text value is kept; a value of another type is skipped and counts as absent.
    bool forse_testo(std::optional<std::string>& destinazione) {
        spazi();
        if (!a('"')) {
            destinazione.reset();
            return salta(3);
        }
        std::string valore;
        if (!stringa(&valore)) return false;
        destinazione = std::move(valore);
        return true;
    }

    bool salta(int profondita) {
        if (profondita > profondita_massima) return false;
        spazi();
        if (m_pos >= m_testo.size()) return false;
        switch (m_testo[m_pos]) {
        case '"': return stringa(nullptr);
        case '{': return membri([&](std::string_view) { return salta(profondita + 1); });
        case '[': return lista(profondita);
        case 't': return letterale("true");
        case 'f': return letterale("false");
        case 'n': return letterale("null");
        default: return numero();
        }
    }

    bool lista(int profondita) {
        ++m_pos;
        spazi();
        if (prendi(']')) return true;
        for (;;) {
            if (!salta(profondita + 1)) return false;
            spazi();
            if (prendi(',')) continue;
            return prendi(']');
        }
    }

    bool letterale(std::string_view parola) {
        if (m_testo.substr(m_pos, parola.size()) != parola) return false;
        m_pos += parola.size();
        return true;
    }

    bool cifre() {
        const auto inizio = m_pos;
        while (m_pos < m_testo.size() && testo::e_cifra(m_testo[m_pos])) ++m_pos;
        return m_pos > inizio;
    }

    bool numero() {
        prendi('-');
        if (prendi('0')) {
            // No leading zeros.
        } else if (!cifre()) {
            return false;
        }
        if (prendi('.') && !cifre()) return false;
        if (prendi('e') || prendi('E')) {
            if (!prendi('+')) prendi('-');
            if (!cifre()) return false;
        }
        return true;
    }

    std::optional<unsigned> quattro_esadecimali() {
        if (m_pos + 4 > m_testo.size()) return std::nullopt;
        unsigned valore = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_testo[m_pos++];
            valore <<= 4;
            if (c >= '0' && c <= '9') valore |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') valore |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') valore |= static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
        }
        return valore;
    }

    // A string from its opening quote; its text goes to `uscita` when there is one. The line is
    // valid UTF-8 already (the reader made it so).
    bool stringa(std::string* uscita) {
        if (!prendi('"')) return false;
        for (;;) {
            const auto inizio = m_pos;
            while (m_pos < m_testo.size() && m_testo[m_pos] != '"' && m_testo[m_pos] != '\\' &&
                   static_cast<unsigned char>(m_testo[m_pos]) >= 0x20)
                ++m_pos;
            if (uscita) uscita->append(m_testo.substr(inizio, m_pos - inizio));
            if (m_pos >= m_testo.size() || static_cast<unsigned char>(m_testo[m_pos]) < 0x20) return false;
            if (m_testo[m_pos++] == '"') return true;
            if (m_pos >= m_testo.size()) return false;
            const char fuga = m_testo[m_pos++];
            char semplice = 0;
            switch (fuga) {
            case '"': semplice = '"'; break;
            case '\\': semplice = '\\'; break;
            case '/': semplice = '/'; break;
            case 'b': semplice = '\b'; break;
            case 'f': semplice = '\f'; break;
            case 'n': semplice = '\n'; break;
            case 'r': semplice = '\r'; break;
            case 't': semplice = '\t'; break;
            case 'u': break;
            default: return false;
            }
            if (semplice) {
                if (uscita) uscita->push_back(semplice);
                continue;
            }
            auto unita = quattro_esadecimali();
            if (!unita || (*unita >= 0xDC00 && *unita <= 0xDFFF)) return false;
            char32_t carattere = *unita;
            if (*unita >= 0xD800 && *unita <= 0xDBFF) {
                if (!letterale("\\u")) return false;
                const auto bassa = quattro_esadecimali();
                if (!bassa || *bassa < 0xDC00 || *bassa > 0xDFFF) return false;
                carattere = 0x10000 + ((*unita - 0xD800) << 10) + (*bassa - 0xDC00);
            }
            if (uscita) testo::aggiungi_carattere(*uscita, carattere);
        }
    }

    void spazi() {
        while (m_pos < m_testo.size()) {
            const char c = m_testo[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++m_pos;
        }
    }
    bool a(char c) const { return m_pos < m_testo.size() && m_testo[m_pos] == c; }
    bool prendi(char c) {
        if (!a(c)) return false;
        ++m_pos;
        return true;
    }
    bool fine() {
        spazi();
        return m_pos == m_testo.size();
    }

    std::string_view m_testo;
    std::size_t m_pos = 0;
};

}  // namespace

std::optional<RigaLeggera> leggi_riga_leggera(std::string_view riga) {
    // The kinds whose handling reads the whole message.
    static constexpr std::string_view con_documento[] = {"stream_event", "assistant", "user", "result", "control_request",
                                                         "control_cancel_request"};
    RigaLeggera letta;
    Scansione scansione(riga);
    if (!scansione.leggera(letta)) return std::nullopt;
    for (const auto tipo : con_documento)
        if (letta.tipo == tipo) return std::nullopt;
    return letta;
}

std::optional<CampiSuperficie> leggi_superficie(std::string_view riga) {
    CampiSuperficie campi;
    Scansione scansione(riga);
    if (!scansione.superficie(campi)) return std::nullopt;
    return campi;
}

std::optional<EventoFlusso> leggi_evento_flusso(std::string_view riga) {
    EventoFlusso evento;
    bool flusso = false;
    Scansione scansione(riga);
    if (!scansione.oggetto_principale(evento, flusso) || !flusso) return std::nullopt;
    return evento;
}

}  // namespace vrk::chat::interno
