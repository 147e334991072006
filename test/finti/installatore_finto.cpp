// A tiny Windows installer for the update tests: a valid PE32+ image whose version resource
// states the product version asked for, ready to be signed with osslsigncode.
//
//     installatore_finto FILE VERSIONE [BYTE]
//
// VERSIONE "-" leaves the version resource out; BYTE pads the image with a section of zeros so
// that the file is at least that large before signing.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Byte = std::string;

void metti(Byte& b, std::size_t pos, std::uint64_t valore, int n) {
    if (b.size() < pos + static_cast<std::size_t>(n)) b.resize(pos + static_cast<std::size_t>(n), '\0');
    for (int i = 0; i < n; ++i) b[pos + static_cast<std::size_t>(i)] = static_cast<char>((valore >> (8 * i)) & 0xFF);
}
void aggiungi(Byte& b, std::uint64_t valore, int n) { metti(b, b.size(), valore, n); }
void allinea(Byte& b, std::size_t a) {
    while (b.size() % a) b.push_back('\0');
}
Byte utf16(const std::string& ascii) {
    Byte b;
    for (char c : ascii) aggiungi(b, static_cast<unsigned char>(c), 2);
    aggiungi(b, 0, 2);
    return b;
}

// One node of a version resource: header, key, value and children, each 4-byte aligned.
Byte nodo(const std::string& chiave, const Byte& valore, std::uint16_t tipo, std::uint16_t lunghezza_valore,
          const std::vector<Byte>& figli) {
    Byte b(6, '\0');
    b += utf16(chiave);
    allinea(b, 4);
    b += valore;
    for (const auto& figlio : figli) {
        allinea(b, 4);
        b += figlio;
    }
    metti(b, 0, b.size(), 2);
    metti(b, 2, lunghezza_valore, 2);
    metti(b, 4, tipo, 2);
    return b;
}

Byte risorsa_versione(const std::string& versione) {
    Byte fisso;
    aggiungi(fisso, 0xFEEF04BD, 4);
    aggiungi(fisso, 0x00010000, 4);
    fisso.resize(52, '\0');
    const Byte valore = utf16(versione);
    const auto stringa = [](const std::string& chiave, const Byte& v) {
        return nodo(chiave, v, 1, static_cast<std::uint16_t>(v.size() / 2), {});
    };
    const Byte tabella = nodo("040904b0", {}, 1, 0,
                              {stringa("CompanyName", utf16("Prova")), stringa("FileVersion", valore),
                               stringa("ProductVersion", valore)});
    return nodo("VS_VERSION_INFO", fisso, 0, 52, {nodo("StringFileInfo", {}, 1, 0, {tabella})});
}

// The resource section at address 0x2000: type 16, name 1, language 0x409, then the data.
Byte sezione_risorse(const Byte& versione) {
    Byte b;
    const auto cartella = [&](std::uint32_t id, std::uint32_t dati) {
        b.resize(b.size() + 12, '\0');
        aggiungi(b, 0, 2);  // named entries
        aggiungi(b, 1, 2);  // id entries
        aggiungi(b, id, 4);
        aggiungi(b, dati, 4);
    };
    cartella(16, 0x80000000u | 24);
    cartella(1, 0x80000000u | 48);
    cartella(0x409, 72);
    aggiungi(b, 0x2000 + 88, 4);
    aggiungi(b, versione.size(), 4);
    aggiungi(b, 0, 8);
    b += versione;
    return b;
}

Byte immagine(const std::string& versione, std::size_t byte) {
    const bool con_versione = versione != "-";
    const Byte risorse = con_versione ? sezione_risorse(risorsa_versione(versione)) : Byte();
    std::size_t grezzo_risorse = (risorse.size() + 0x1FF) & ~std::size_t{0x1FF};
    std::size_t riempimento = byte > 0x400 + grezzo_risorse ? byte - 0x400 - grezzo_risorse : 0;
    riempimento = (riempimento + 0x1FF) & ~std::size_t{0x1FF};
    const std::uint16_t sezioni = static_cast<std::uint16_t>(1 + (con_versione ? 1 : 0) + (riempimento ? 1 : 0));

    Byte b(0x200, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    metti(b, 0x3C, 0x40, 4);
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    metti(b, 0x44, 0x8664, 2);
    metti(b, 0x46, sezioni, 2);
    metti(b, 0x54, 240, 2);
    metti(b, 0x56, 0x0022, 2);
    const std::size_t o = 0x58;
    const std::uint32_t immagine_fine = static_cast<std::uint32_t>(0x3000 + ((riempimento + 0xFFF) & ~std::size_t{0xFFF}));
    metti(b, o + 0, 0x20B, 2);
    metti(b, o + 2, 14, 1);
    metti(b, o + 4, 0x200, 4);
    metti(b, o + 8, grezzo_risorse + riempimento, 4);
    metti(b, o + 16, 0x1000, 4);
    metti(b, o + 20, 0x1000, 4);
    metti(b, o + 24, 0x140000000ull, 8);
    metti(b, o + 32, 0x1000, 4);
    metti(b, o + 36, 0x200, 4);
    metti(b, o + 40, 6, 2);
    metti(b, o + 48, 6, 2);
    metti(b, o + 56, immagine_fine, 4);
    metti(b, o + 60, 0x200, 4);
    metti(b, o + 68, 3, 2);
    metti(b, o + 70, 0x8160, 2);
    metti(b, o + 72, 0x100000, 8);
    metti(b, o + 80, 0x1000, 8);
    metti(b, o + 88, 0x100000, 8);
    metti(b, o + 96, 0x1000, 8);
    metti(b, o + 108, 16, 4);
    if (con_versione) {
        metti(b, o + 112 + 16, 0x2000, 4);
        metti(b, o + 112 + 20, risorse.size(), 4);
    }
    std::size_t tabella = o + 240;
    const auto sezione = [&](const char* nome, std::uint32_t virtuale, std::uint32_t indirizzo, std::uint32_t grezza,
                             std::uint32_t posizione, std::uint32_t caratteri) {
        for (int i = 0; nome[i] && i < 8; ++i) b[tabella + static_cast<std::size_t>(i)] = nome[i];
        metti(b, tabella + 8, virtuale, 4);
        metti(b, tabella + 12, indirizzo, 4);
        metti(b, tabella + 16, grezza, 4);
        metti(b, tabella + 20, posizione, 4);
        metti(b, tabella + 36, caratteri, 4);
        tabella += 40;
    };
    sezione(".text", 0x10, 0x1000, 0x200, 0x200, 0x60000020);
    std::uint32_t posizione = 0x400;
    if (con_versione) {
        sezione(".rsrc", static_cast<std::uint32_t>(risorse.size()), 0x2000, static_cast<std::uint32_t>(grezzo_risorse), posizione,
                0x40000040);
        posizione += static_cast<std::uint32_t>(grezzo_risorse);
    }
    if (riempimento)
        sezione(".data", static_cast<std::uint32_t>(riempimento), 0x3000, static_cast<std::uint32_t>(riempimento), posizione,
                0xC0000040);

    Byte codice(0x200, '\0');
    codice[0] = static_cast<char>(0xC3);  // ret
    b += codice;
    if (con_versione) {
        Byte r = risorse;
        r.resize(grezzo_risorse, '\0');
        b += r;
    }
    b += Byte(riempimento, '\0');
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "uso: installatore_finto FILE VERSIONE [BYTE]\n";
        return 2;
    }
    const std::size_t byte = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    const Byte dati = immagine(argv[2], byte);
    file.write(dati.data(), static_cast<std::streamsize>(dati.size()));
    return file ? 0 : 1;
}
