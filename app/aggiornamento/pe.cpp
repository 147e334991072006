// What a Windows installer says about itself: the product version in its version resource and
// the signature in its certificate table. The file is downloaded, so every offset and length in
// it is checked before it is used, and nothing is read beyond a small bound.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/disco.hpp"
#include "piattaforma/testo.hpp"

#include <cstring>

namespace vrk::aggiornamento {

namespace {

constexpr std::uint32_t massima_sezioni = 96;
constexpr std::uint32_t massimo_versione = 65536;
constexpr std::uint32_t massima_firma = 16u << 20;
constexpr std::uint32_t tipo_versione = 16;        // RT_VERSION
constexpr std::uint16_t firma_pkcs = 0x0002;       // WIN_CERT_TYPE_PKCS_SIGNED_DATA
constexpr std::uint32_t voce_risorse = 2;
constexpr std::uint32_t voce_certificati = 4;

// `n` bytes at `posizione`, or nothing when the file has fewer.
std::optional<std::string> leggi_a(int fd, std::uint64_t posizione, std::size_t n) {
    std::string dati(n, '\0');
    const auto letti = disco::leggi_da(fd, dati, posizione);
    if (!letti || *letti != n) return std::nullopt;
    return dati;
}

// Little-endian numbers inside a block, with the block's bounds checked.
struct Blocco {
    std::string_view dati;
    bool contiene(std::size_t pos, std::size_t n) const { return pos <= dati.size() && n <= dati.size() - pos; }
    std::optional<std::uint32_t> numero(std::size_t pos, std::size_t n) const {
        if (!contiene(pos, n)) return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(dati[pos + i])) << (8 * i);
        return v;
    }
    std::optional<std::uint32_t> u16(std::size_t pos) const { return numero(pos, 2); }
    std::optional<std::uint32_t> u32(std::size_t pos) const { return numero(pos, 4); }
};

struct Sezione {
    std::uint32_t indirizzo = 0;
    std::uint32_t dimensione = 0;
    std::uint32_t posizione = 0;
};

struct Intestazioni {
    std::vector<Sezione> sezioni;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> voci;  // the data directory: address and size
};

std::optional<Intestazioni> leggi_intestazioni(int fd) {
    const auto dos = leggi_a(fd, 0, 64);
    if (!dos || !dos->starts_with("MZ")) return std::nullopt;
    const auto pe = *Blocco{*dos}.u32(0x3C);
    const auto testa = leggi_a(fd, pe, 24);
    if (!testa || std::memcmp(testa->data(), "PE\0\0", 4) != 0) return std::nullopt;
    const Blocco coff{*testa};
    const auto sezioni = *coff.u16(6);
    const auto opzionale = *coff.u16(20);
    if (sezioni > massima_sezioni) return std::nullopt;
    const auto facoltativa = leggi_a(fd, pe + 24, opzionale);
    if (!facoltativa) return std::nullopt;
    const Blocco opz{*facoltativa};
    const auto magia = opz.u16(0);
    if (!magia || (*magia != 0x10B && *magia != 0x20B)) return std::nullopt;
    const std::size_t inizio_voci = *magia == 0x20B ? 112 : 96;
    const auto quante = opz.u32(inizio_voci - 4);
    if (!quante) return std::nullopt;

    Intestazioni intestazioni;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(*quante, 16); ++i) {
        const auto indirizzo = opz.u32(inizio_voci + 8 * i);
        const auto dimensione = opz.u32(inizio_voci + 8 * i + 4);
        if (!indirizzo || !dimensione) break;
        intestazioni.voci.emplace_back(*indirizzo, *dimensione);
    }
    const auto tabella = leggi_a(fd, pe + 24 + opzionale, 40u * sezioni);
    if (!tabella) return std::nullopt;
    const Blocco t{*tabella};
    for (std::uint32_t i = 0; i < sezioni; ++i) {
        const std::size_t base = 40u * i;
        const auto virtuale = *t.u32(base + 8), indirizzo = *t.u32(base + 12), grezza = *t.u32(base + 16),
                   posizione = *t.u32(base + 20);
        intestazioni.sezioni.push_back({indirizzo, std::max(virtuale, grezza), posizione});
    }
    return intestazioni;
}

// The file offset of a relative virtual address, inside the raw data of its section.
std::optional<std::uint64_t> posizione_di(const Intestazioni& intestazioni, std::uint32_t rva) {
    for (const auto& s : intestazioni.sezioni)
        if (rva >= s.indirizzo && rva - s.indirizzo < s.dimensione) return std::uint64_t{s.posizione} + (rva - s.indirizzo);
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> voce(const Intestazioni& intestazioni, std::uint32_t indice) {
    if (indice >= intestazioni.voci.size() || intestazioni.voci[indice].second == 0) return std::nullopt;
    return intestazioni.voci[indice];
}

// The resource directory entry with this id (or the first one when `id` is nothing): its offset
// from the resource section's start and whether it is a further directory.
std::optional<std::pair<std::uint32_t, bool>> entrata(int fd, std::uint64_t base, std::uint32_t cartella,
                                                      std::optional<std::uint32_t> id) {
    const auto testa = leggi_a(fd, base + cartella, 16);
    if (!testa) return std::nullopt;
    const Blocco t{*testa};
    const auto voci = *t.u16(12) + *t.u16(14);
    if (voci == 0 || voci > 4096) return std::nullopt;
    const auto elenco = leggi_a(fd, base + cartella + 16, 8u * voci);
    if (!elenco) return std::nullopt;
    const Blocco e{*elenco};
    for (std::uint32_t i = 0; i < voci; ++i) {
        const auto nome = *e.u32(8 * i), dati = *e.u32(8 * i + 4);
        if (id && nome != *id) continue;
        return std::pair{dati & 0x7FFFFFFFu, (dati & 0x80000000u) != 0};
    }
    return std::nullopt;
}

// UTF-16LE up to the first NUL or the end, as UTF-8.
std::string da_utf16(std::string_view dati) {
    std::string uscita;
    const Blocco b{dati};
    for (std::size_t pos = 0; b.contiene(pos, 2); pos += 2) {
        char32_t c = *b.u16(pos);
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && b.contiene(pos + 2, 2)) {
            const char32_t basso = *b.u16(pos + 2);
            if (basso >= 0xDC00 && basso <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (basso - 0xDC00);
                pos += 2;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        testo::aggiungi_carattere(uscita, c);
    }
    return uscita;
}

std::size_t allinea(std::size_t pos) { return (pos + 3) & ~std::size_t{3}; }

// One node of a version resource: its key, where its value starts, where its children start and
// where it ends (offsets into the blob).
struct Nodo {
    std::string chiave;
    std::size_t valore = 0;
    std::size_t figli = 0;
    std::size_t fine = 0;
    std::uint32_t lunghezza_valore = 0;
    std::uint32_t tipo = 0;
};

std::optional<Nodo> nodo(const Blocco& b, std::size_t pos, std::size_t limite) {
    const auto lunghezza = b.u16(pos), lunghezza_valore = b.u16(pos + 2), tipo = b.u16(pos + 4);
    if (!lunghezza || *lunghezza < 6 || pos + *lunghezza > limite) return std::nullopt;
    Nodo n;
    n.fine = pos + *lunghezza;
    n.lunghezza_valore = *lunghezza_valore;
    n.tipo = *tipo;
    n.chiave = da_utf16(b.dati.substr(pos + 6, n.fine - pos - 6));
    std::size_t dopo_chiave = pos + 6;
    while (dopo_chiave + 2 <= n.fine && *b.u16(dopo_chiave) != 0) dopo_chiave += 2;
    n.valore = allinea(dopo_chiave + 2);
    const std::size_t byte_valore = n.tipo == 1 ? 2u * n.lunghezza_valore : n.lunghezza_valore;
    n.figli = std::min(allinea(n.valore + byte_valore), n.fine);
    return n;
}

template <class Visita>
void figli(const Blocco& b, const Nodo& genitore, Visita visita) {
    for (std::size_t pos = genitore.figli; pos + 6 <= genitore.fine;) {
        const auto n = nodo(b, pos, genitore.fine);
        if (!n) return;
        if (visita(*n)) return;
        pos = allinea(n->fine);
    }
}

std::optional<std::string> prodotto_in(std::string_view blob) {
    const Blocco b{blob};
    const auto radice = nodo(b, 0, blob.size());
    if (!radice || radice->chiave != "VS_VERSION_INFO") return std::nullopt;
    std::optional<std::string> trovata;
    figli(b, *radice, [&](const Nodo& informazioni) {
        if (informazioni.chiave != "StringFileInfo") return false;
        figli(b, informazioni, [&](const Nodo& tabella) {
            figli(b, tabella, [&](const Nodo& voce_testo) {
                if (voce_testo.chiave != "ProductVersion") return false;
                trovata = da_utf16(blob.substr(std::min(voce_testo.valore, voce_testo.fine),
                                               voce_testo.fine - std::min(voce_testo.valore, voce_testo.fine)));
                return true;
            });
            return trovata.has_value();
        });
        return trovata.has_value();
    });
    return trovata;
}

}  // namespace

std::optional<std::string> versione_prodotto_pe(int fd) {
    const auto intestazioni = leggi_intestazioni(fd);
    if (!intestazioni) return std::nullopt;
    const auto risorse = voce(*intestazioni, voce_risorse);
    if (!risorse) return std::nullopt;
    const auto base = posizione_di(*intestazioni, risorse->first);
    if (!base) return std::nullopt;
    // Type, then name, then language: the first of each below the version type.
    const auto tipo = entrata(fd, *base, 0, tipo_versione);
    if (!tipo || !tipo->second) return std::nullopt;
    const auto nome = entrata(fd, *base, tipo->first, std::nullopt);
    if (!nome || !nome->second) return std::nullopt;
    const auto lingua = entrata(fd, *base, nome->first, std::nullopt);
    if (!lingua || lingua->second) return std::nullopt;
    const auto dati = leggi_a(fd, *base + lingua->first, 16);
    if (!dati) return std::nullopt;
    const Blocco d{*dati};
    const auto indirizzo = *d.u32(0), dimensione = *d.u32(4);
    if (dimensione == 0 || dimensione > massimo_versione) return std::nullopt;
    const auto posizione = posizione_di(*intestazioni, indirizzo);
    if (!posizione) return std::nullopt;
    const auto blob = leggi_a(fd, *posizione, dimensione);
    if (!blob) return std::nullopt;
    return prodotto_in(*blob);
}

std::optional<std::string> firma_pe(int fd) {
    const auto intestazioni = leggi_intestazioni(fd);
    if (!intestazioni) return std::nullopt;
    // The certificate table is the one entry given as a file offset, not as an address.
    const auto certificati = voce(*intestazioni, voce_certificati);
    if (!certificati || certificati->second < 8 || certificati->second > massima_firma) return std::nullopt;
    const auto testa = leggi_a(fd, certificati->first, 8);
    if (!testa) return std::nullopt;
    const Blocco t{*testa};
    const auto lunghezza = *t.u32(0);
    if (*t.u16(6) != firma_pkcs || lunghezza <= 8 || lunghezza > certificati->second) return std::nullopt;
    return leggi_a(fd, std::uint64_t{certificati->first} + 8, lunghezza - 8);
}

}  // namespace vrk::aggiornamento
