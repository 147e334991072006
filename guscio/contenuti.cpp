#include "guscio/contenuti.hpp"

#include "guscio/configurazione.hpp"
#include "piattaforma/testo.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vrk::guscio {

namespace {

int valore_esadecimale(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" followed by two hex digits is one byte; a "%" that is not is kept as it stands.
std::string decodifica_percentuale(std::string_view testo) {
    std::string uscita;
    uscita.reserve(testo.size());
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (testo[i] == '%' && i + 2 < testo.size()) {
            const int alto = valore_esadecimale(testo[i + 1]);
            const int basso = valore_esadecimale(testo[i + 2]);
            if (alto >= 0 && basso >= 0) {
                uscita.push_back(static_cast<char>(alto * 16 + basso));
                i += 2;
                continue;
            }
        }
        uscita.push_back(testo[i]);
    }
    return uscita;
}

struct Segnatura {
    std::size_t posizione;
    std::string_view byte;
    std::string_view tipo;
};
constexpr auto segnature = std::to_array<Segnatura>({
    {0, "wOF2", "application/font-woff"},
    {0, "wOFF", "application/font-woff"},
    {4, "ftyp", "video/mp4"},
    {0, "\xFF\xD8\xFF", "image/jpeg"},
});

struct Estensione {
    std::string_view estensione;
    std::string_view tipo;
};
constexpr auto estensioni = std::to_array<Estensione>({
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".woff2", "application/font-woff"},
    {".mp4", "video/mp4"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    // Not among the shipped files, but a front-end change may bring them.
    {".json", "application/json"},
    {".png", "image/png"},
});

const FileIncorporato* trova(const Tabella& tabella, std::string_view chiave) noexcept {
    const auto it = std::lower_bound(tabella.file.begin(), tabella.file.end(), chiave,
                                     [](const FileIncorporato& f, std::string_view c) { return f.chiave < c; });
    if (it == tabella.file.end() || it->chiave != chiave) return nullptr;
    return &*it;
}

}  // namespace

std::string_view percorso_indirizzo(std::string_view indirizzo) noexcept {
    if (const auto schema = indirizzo.find("://"); schema != std::string_view::npos) {
        indirizzo.remove_prefix(schema + 3);
        const auto inizio = indirizzo.find_first_of("/?#");
        indirizzo.remove_prefix(inizio == std::string_view::npos ? indirizzo.size() : inizio);
    }
    return indirizzo.substr(0, indirizzo.find_first_of("?#"));
}

std::string chiave_richiesta(std::string_view percorso) {
    if (percorso.ends_with('/')) percorso.remove_suffix(1);
    std::string chiave = testo::utf8_sostituisci(decodifica_percentuale(percorso));
    if (chiave.empty()) return "index.html";
    if (chiave.front() == '/') chiave.erase(0, 1);
    return chiave;
}

std::optional<std::string> decomprimi(std::string_view compresso) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> stato(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!stato) return std::nullopt;

    std::string uscita(std::max<std::size_t>(compresso.size(), 64), '\0');
    std::size_t disponibili_in = compresso.size();
    auto* prossimo_in = reinterpret_cast<const uint8_t*>(compresso.data());
    std::size_t scritti = 0;
    for (;;) {
        std::size_t disponibili_out = uscita.size() - scritti;
        auto* prossimo_out = reinterpret_cast<uint8_t*>(uscita.data() + scritti);
        const auto esito = BrotliDecoderDecompressStream(stato.get(), &disponibili_in, &prossimo_in,
                                                         &disponibili_out, &prossimo_out, nullptr);
        scritti = uscita.size() - disponibili_out;
        if (esito == BROTLI_DECODER_RESULT_SUCCESS) {
            // Bytes after the end of the stream mean the table entry is not what was stored.
            if (disponibili_in != 0) return std::nullopt;
            uscita.resize(scritti);
            return uscita;
        }
        if (esito == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            uscita.resize(uscita.size() * 2);
            continue;
        }
        return std::nullopt;  // malformed, or the stream ends early
    }
}

Tabella tabella_incorporata() noexcept { return {file_incorporati(), impronte_script()}; }

std::optional<std::string> cerca_file(const Tabella& tabella, std::string_view chiave) {
    const FileIncorporato* file = trova(tabella, chiave);
    if (!file) return std::nullopt;
    return decomprimi(file->compresso);
}

std::string_view tipo_contenuto(std::string_view chiave, std::string_view dati) noexcept {
    // An SVG is text and carries no signature of its own.
    if (!chiave.ends_with(".svg")) {
        for (const auto& s : segnature)
            if (dati.size() >= s.posizione + s.byte.size() && dati.substr(s.posizione, s.byte.size()) == s.byte)
                return s.tipo;
    }
    for (const auto& e : estensioni)
        if (chiave.ends_with(e.estensione)) return e.tipo;
    return "application/octet-stream";
}

std::string politica_documento(const Tabella& tabella) {
    std::string politica;
    for (const auto& d : configurazione::politica) {
        politica.append(d.nome).append(" ").append(d.fonti).append("; ");
    }
    politica.append("script-src 'self'");
    for (const auto& impronta : tabella.impronte) politica.append(" ").append(impronta);
    return politica;
}

RispostaHttp rispondi(const Tabella& tabella, std::string_view percorso) {
    const std::string chiave = "/" + chiave_richiesta(percorso);
    const std::array<std::string, 4> tentativi{chiave, chiave + ".html", chiave + "/index.html", "/index.html"};

    RispostaHttp risposta;
    risposta.intestazioni.emplace_back("Access-Control-Allow-Origin", std::string(configurazione::origine));
    for (const auto& tentativo : tentativi) {
        auto dati = cerca_file(tabella, tentativo);
        if (!dati) continue;
        risposta.tipo = tipo_contenuto(tentativo, *dati);
        if (tentativo.ends_with(".html"))
            risposta.intestazioni.emplace_back("Content-Security-Policy", politica_documento(tabella));
        risposta.corpo = *std::move(dati);
        return risposta;
    }
    risposta.stato = 500;
    risposta.tipo = "text/plain";
    risposta.corpo = "asset not found: " + chiave.substr(1);
    return risposta;
}

}  // namespace vrk::guscio
