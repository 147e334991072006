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
        {"secret=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY fine", "", "secret=[chiave] fine"},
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

// What a secret is decides, not how many digits a word has: the planted secrets of every shape
// are hidden, and the sentences of an ordinary log (numbers, codes, versions, commands) stay.
TEST(PulisciTesto, SegretiNascostiEFattiTenuti) {
    struct Caso {
        std::string_view ingresso, atteso;
    };
    constexpr Caso casi[] = {
        // Planted secrets.
        {"chiave sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWx012345", "chiave [codice]"},
        {"id AKIAIOSFODNN7EXAMPLE regione eu-south-1", "id [codice] regione eu-south-1"},
        {"aws_secret_access_key wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "aws_secret_access_key [codice]"},
        {"Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic [chiave]"},
        {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abcDEF123", "Authorization: Bearer [chiave]"},
        {"Authorization: Token abc123", "Authorization: Token [chiave]"},
        {"key 0123456789abcdef0123 ok", "key [codice] ok"},
        {"codice XyZ8-AbCd-9QrS scade", "codice [codice] scade"},
        {"chiama +39 333 123 4567 oggi", "chiama [numero] oggi"},
        {"chiama +1 (555) 123-4567 o 02 1234 5678.", "chiama [numero] o [numero]."},
        {"GET https://api.telegram.org/bot7345981234:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw0/sendMessage 403",
         "GET https://api.telegram.org/bot[chiave]/sendMessage 403"},
        {"token ghp_A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8", "token [codice]"},
        {"slack xoxb-123456789012-1234567890123-AbCdEfGhIjKlMnOpQrStUvWx", "slack [codice]"},
        {"stripe rk_live_51AbCdEfGhIjKlMnOpQrSt", "stripe [codice]"},
        {"password=CorrettoCavalloBatteriaGraffetta", "password=[chiave]"},
        {"DB_PASSWORD=hunter2 pwd=x1 secret=y2 BOT_TOKEN=123:abc", "DB_PASSWORD=[chiave] pwd=[chiave] secret=[chiave] BOT_TOKEN=[chiave]"},
        {R"({"token":"a1-b2_c3","password": "x y"})", R"({"token":"[chiave]","password": "[chiave]"})"},
        {"https://esempio.it/api?token=abc&utente=anna", "https://esempio.it/api?token=[chiave]&utente=anna"},
        {"curl https://mario:Segreta1@localhost/x", "curl https://[chiave]@localhost/x"},
        {"IBAN it60x0542811101000000123456", "IBAN [codice]"},
        {"scrivi a mario.rossi@example.com.", "scrivi a [email]."},
        {"vercel: accesso con QwErTyUiOpAsDfGhJkLzXcVb riuscito", "vercel: accesso con [codice] riuscito"},
        {"vercel deploy --token Ab3dE5fG7hJ9kL1mN3pQ5rS7", "vercel deploy --token [chiave]"},
        {"mysql -pCorrettoCavalloBatteria db", "mysql -p[chiave] db"},
        {"- 10:30 · Bash · sudo mysqldump -uroot -pSegreta db", "- 10:30 · Bash · sudo mysqldump -uroot -p[chiave] db"},
        {"sshpass -p Segreta ssh anna@host && curl -u mario:Segreta1 https://x",
         "sshpass -p [chiave] ssh anna@host && curl -u [chiave] https://x"},
        {"echo \u202Egnp.exe e \u2066x\u2069", "echo [U+202E]gnp.exe e [U+2066]x[U+2069]"},
        // Ordinary facts.
        {"errore 404 500 503 in corso", "errore 404 500 503 in corso"},
        {"ho 100 200 300 file, poi 300 200 100", "ho 100 200 300 file, poi 300 200 100"},
        {"versione 2.1.358 di claude-code@2.1.358", "versione 2.1.358 di claude-code@2.1.358"},
        {"node v20.11.1 su Debian 12", "node v20.11.1 su Debian 12"},
        {"fattura FT-2024-0042 del 15/01/2024 di 1.234,56 €", "fattura FT-2024-0042 del 15/01/2024 di 1.234,56 €"},
        {"il 2024-01-15 alle 10:30, ordine 12345678", "il 2024-01-15 alle 10:30, ordine 12345678"},
        {"Errore 500: riprova tra 30 secondi (pagina 3 di 10)", "Errore 500: riprova tra 30 secondi (pagina 3 di 10)"},
        {"abc123abc123abc123abc12 e deadbeefdeadbeefdead", "abc123abc123abc123abc12 e deadbeefdeadbeefdead"},
        {"CorrettoCavalloBatteriaGraffetta e getUserAccountSettingsById", "CorrettoCavalloBatteriaGraffetta e getUserAccountSettingsById"},
        {"Telegram non riconosce questa chiave: copiala di nuovo.", "Telegram non riconosce questa chiave: copiala di nuovo."},
        {"la password è sbagliata; Token scaduto: ricollega", "la password è sbagliata; Token scaduto: ricollega"},
        {"max_tokens=1024 temperature=0.7 passi=3", "max_tokens=1024 temperature=0.7 passi=3"},
        {"mkdir -p cartella && cp -pr a b && mysql -h localhost -u root db", "mkdir -p cartella && cp -pr a b && mysql -h localhost -u root db"},
        {"a/bottone/bot-nuovo e bot 12:30", "a/bottone/bot-nuovo e bot 12:30"},
        {"CAP 20121 Milano, tel. interno 4021", "CAP 20121 Milano, tel. interno 4021"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(pulisci_testo(caso.ingresso, ""), caso.atteso);
        // The report cleans its lines once more: a cleaned text comes back as it is.
        EXPECT_EQ(pulisci_testo(caso.atteso, ""), caso.atteso);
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
