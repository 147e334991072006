// The single instance on Windows: the session's named mutex as the lock and the user's named pipe
// as the channel, driven as two starts would drive them (the second from another thread: a named
// mutex opened again in the same process is a second start all the same).
#include "guscio/istanza.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <future>

namespace vrk::guscio {
namespace {

constexpr std::string_view id = "eu.esempio.prova";

bool bussato(const IstanzaUnica& istanza, DWORD limite_ms) {
    return ::WaitForSingleObject(istanza.evento(), limite_ms) == WAIT_OBJECT_0;
}

std::future<Esito<std::optional<IstanzaUnica>>> seconda_partenza(const std::string& cartella,
                                                                 Richiamo richiamo) {
    return std::async(std::launch::async,
                      [cartella, richiamo] { return IstanzaUnica::prendi(cartella, id, richiamo); });
}

TEST(IstanzaUnica, OgniSecondaPartenzaPassaLaManoEFinisce) {
    prova::CartellaTemporanea cartella;
    auto prima = IstanzaUnica::prendi(cartella.testo(), id, {});
    ASSERT_TRUE(prima) << prima.error().messaggio;
    ASSERT_TRUE(prima->has_value());
    EXPECT_FALSE(bussato(**prima, 0));

    // Twice: after a knock the pipe waits for the next one.
    const Richiamo richiami[] = {{{"--qualcosa", "altro"}, "C:\\Users\\anna\\qui"}, {{}, "D:\\là"}};
    for (const auto& atteso : richiami) {
        SCOPED_TRACE(atteso.cartella);
        auto seconda = seconda_partenza(cartella.testo(), atteso);
        ASSERT_TRUE(bussato(**prima, 5000));
        const auto richiamo = (*prima)->accetta();
        ASSERT_TRUE(richiamo);
        EXPECT_EQ(richiamo->argomenti, atteso.argomenti);
        EXPECT_EQ(richiamo->cartella, atteso.cartella);
        const auto esito = seconda.get();
        ASSERT_TRUE(esito) << esito.error().messaggio;
        EXPECT_FALSE(esito->has_value());
    }
    // Nothing more is waiting: a stray call takes nothing.
    EXPECT_FALSE((*prima)->accetta());
}

TEST(IstanzaUnica, IlPostoSiLiberaQuandoLaPrimaFinisceEOgniCartellaHaIlSuo) {
    prova::CartellaTemporanea cartella, altra;
    {
        auto prima = IstanzaUnica::prendi(cartella.testo(), id, {});
        ASSERT_TRUE(prima && prima->has_value());
        auto indipendente = IstanzaUnica::prendi(altra.testo(), id, {});
        ASSERT_TRUE(indipendente) << indipendente.error().messaggio;
        EXPECT_TRUE(indipendente->has_value());
    }
    // The mutex went with its only handle, so the next start is the first again.
    auto di_nuovo = IstanzaUnica::prendi(cartella.testo(), id, {});
    ASSERT_TRUE(di_nuovo) << di_nuovo.error().messaggio;
    EXPECT_TRUE(di_nuovo->has_value());
}

} // namespace
} // namespace vrk::guscio
