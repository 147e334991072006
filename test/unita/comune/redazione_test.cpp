#include "app/comune/redazione.hpp"
#include "piattaforma/testo.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vrk::comune {
namespace {

TEST(PulisciTesto, Casi) {
    struct Caso {
        std::string ingresso, home, atteso;
    };
    const Caso casi[] = {
        {"errore in C:\\Users\\Mario\\Documenti", "C:\\Users\\Mario", "errore in ~\\Documenti"},
        {"errore in /home/mario/Documenti e /home/mario", "/home/mario", "errore in ~/Documenti e ~"},
        {"errore in /home/Mario/x", "/home/mario", "errore in /home/Mario/x"},
        {"errore in C:\\x", "", "errore in C:\\x"},
        {"errore in C:\\x", "C", "errore in C:\\x"},
        {"Authorization: Bearer abc.def-ghi", "", "Authorization: Bearer [chiave]"},
        {"Bearer\ntoken", "", "Bearer\n[chiave]"},
        {"BEARER, token altro", "", "BEARER, [chiave] altro"},
        {"bearer bearer x", "", "bearer [chiave] [chiave]"},  // the second bearer still counts
        {"Bearerx token", "", "Bearerx token"},
        {"chiave sk-proj-abc e SK-XYZ", "", "chiave [codice] e [codice]"},
        {"ab12cdefghijklmnopqrstuv", "", "[codice]"},       // 24, letters and digits
        {"ab12cdefghijklmnopqrstu", "", "ab12cdefghijklmnopqrstu"},  // 23
        {"abcdefghijklmnopqrstuvwx", "", "abcdefghijklmnopqrstuvwx"},  // 24 letters only
        {"scrivi a mario.rossi@example.com", "", "scrivi a [email]"},
        {"mario@localhost", "", "mario@localhost"},
        {"a@b@c.d", "", "a@b@c.d"},
        {"chiama +39 333-1234567", "", "chiama +39 [numero]"},
        {"12345678 e 2024-01-15 e 123456789", "", "12345678 e 2024-01-15 e [numero]"},
        {"IBAN IT60X0542811101000000123456", "", "IBAN [codice]"},
        {"a\tb\rc\nd\u0085e\x7f" "f", "", "a b c\nd e f"},
        {"perché1234567890", "", "perché[numero]"},
        {"rotto \xff qui", "", "rotto \uFFFD qui"},
        {"", "", ""},
        // Shapes whose separators would split them into harmless-looking words.
        {"secret=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY fine", "", "secret=[codice] fine"},
        {"chiave Xk9+Ab3/Qz7wErT5yU8iOp2LkJ0hGfDs==.", "", "chiave [codice]."},
        {"in ~/Documenti/Progetti/Cliente2024/Fatture/Marzo", "", "in ~/Documenti/Progetti/Cliente2024/Fatture/Marzo"},
        {"src/app/Components/Header2/IndexPage3", "", "src/app/Components/Header2/IndexPage3"},
        {"Authorization: Basic dXNlcjpwYXNz", "", "Authorization: Basic [chiave]"},
        {"un piano basic costa poco", "", "un piano basic costa poco"},
        {"curl https://mario:Segreta1@localhost/x", "", "curl https://[chiave]@localhost/x"},
        {"https://example.com/a:b@c", "", "https://example.com/a:b@c"},
        {"key 0123456789abcdef0123 ok", "", "key [codice] ok"},
        {"commit abcdef1234 ok", "", "commit abcdef1234 ok"},
        {"codice XyZ8-AbCd-9QrS scade", "", "codice [codice] scade"},
        {"end-to-end test-case", "", "end-to-end test-case"},
        {"chiama +39 333 123 4567 oggi", "", "chiama [numero] oggi"},
        {"alle 10 30 e 2024 01 15", "", "alle 10 30 e 2024 01 15"},
        {"bot 12345678:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw0 ok", "", "bot [chiave] ok"},
        {"ore 12:30 e 1234567:corto", "", "ore 12:30 e 1234567:corto"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(pulisci_testo(caso.ingresso, caso.home), caso.atteso);
    }
}

TEST(PulisciTesto, TagliaA600Caratteri) {
    std::string lungo;
    for (int i = 0; i < 400; ++i) lungo += "è ";
    const auto pulito = pulisci_testo(lungo, "");
    EXPECT_EQ(testo::conta_caratteri(pulito), 600u);
    EXPECT_TRUE(testo::utf8_valido(pulito));
    EXPECT_TRUE(pulito.starts_with("è è"));

    // A replacement that crosses the bound is cut like any other text.
    const auto ai_bordi = pulisci_testo(std::string(595, ' ') + "Bearer x", "");
    EXPECT_EQ(ai_bordi, std::string(595, ' ') + "Beare");
    const auto sostituita = pulisci_testo(std::string(597, ' ') + "123456789", "");
    EXPECT_EQ(sostituita, std::string(597, ' ') + "[nu");
}

TEST(OscuraParola, StatoDopoBearer) {
    bool dopo = false;
    EXPECT_EQ(oscura_parola("Bearer", dopo), "Bearer");
    EXPECT_TRUE(dopo);
    EXPECT_EQ(oscura_parola("mario@example.com", dopo), "[chiave]");
    EXPECT_FALSE(dopo);
    EXPECT_EQ(oscura_parola("mario@example.com", dopo), "[email]");
    EXPECT_EQ(oscura_parola("bEaReR", dopo), "bEaReR");
    EXPECT_TRUE(dopo);
}

TEST(MessaggiDaUscita, Casi) {
    struct Caso {
        std::string_view nome;
        std::string uscita;
        std::string maschera, prima;
    };
    const Caso casi[] = {
        {"rifiutato dopo un rapporto", "{\"ok\":false}\nRIFIUTATO: chiave scaduta\n", "chiave scaduta", "chiave scaduta"},
        {"righe Scrivi", "Scrivi il codice\nCodice errato\nRiprova\n", "Riprova", "Codice errato"},
        {"solo vuote e JSON", "\n  \n{\"a\":1}\n\t{\"b\":2}\n", "", ""},
        {"nulla", "", "", ""},
        {"prefisso ripetuto", "RIFIUTATO: RIFIUTATO: no", "no", "no"},
        {"prefisso in minuscolo", "rifiutato: no", "rifiutato: no", "rifiutato: no"},
        {"fine riga Windows", "  prima \r\n  ultima  \r\n", "ultima", "prima"},
        {"Scrivi è l'unica", "Scrivi qui", "Scrivi qui", ""},
        {"pulita", "errore: Bearer abc", "errore: Bearer [chiave]", "errore: Bearer [chiave]"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(maschera_uscita(caso.uscita, ""), caso.maschera);
        EXPECT_EQ(prima_riga_utile(caso.uscita, ""), caso.prima);
    }
}

TEST(MessaggiDaUscita, SegretoEHome) {
    EXPECT_EQ(maschera_uscita("codice abcdefgh errato", "", "abcdefgh"), "codice abcdefgh errato");
    EXPECT_EQ(maschera_uscita("codice abcdefghi errato, abcdefghi", "", "abcdefghi"),
              "codice [nascosto] errato, [nascosto]");
    // The secret goes before the word rules, so one hidden inside a longer word is found too.
    EXPECT_EQ(maschera_uscita("xxabcdefghiyy", "", "abcdefghi"), "xx[nascosto]yy");
    EXPECT_EQ(maschera_uscita("file /home/mario/x", "/home/mario", std::nullopt), "file ~/x");
    EXPECT_EQ(prima_riga_utile("file /home/mario/x\naltro", "/home/mario"), "file ~/x");
}

TEST(MessaggiDaUscita, TagliaA240Caratteri) {
    const std::string lunga(300, 'a');
    EXPECT_EQ(maschera_uscita(lunga + " b", ""), std::string(240, 'a'));
    EXPECT_EQ(prima_riga_utile(lunga, ""), std::string(240, 'a'));
}

}  // namespace
}  // namespace vrk::comune
