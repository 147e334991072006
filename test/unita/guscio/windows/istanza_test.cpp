// The single instance on Windows: the session's named mutex as the lock and the user's named pipe
// as the channel, driven as two starts would drive them (the second from another thread: a named
// mutex opened again in the same process is a second start all the same).
#include "guscio/istanza.hpp"
#include "guscio/windows/istanza.hpp"
#include "supporto/supporto.hpp"
#include "supporto/windows/utente.hpp"

#include <windows.h>
// After windows.h, whose types they use.
#include <aclapi.h>
#include <sddl.h>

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

TEST(IstanzaUnica, IlLucchettoEDelSoloUtente) {
    // Every account signed in to the session shares its namespace: the lock carries the user in its
    // name and lets nobody else at it, as the channel does.
    prova::CartellaTemporanea cartella;
    auto prima = IstanzaUnica::prendi(cartella.testo(), id, {});
    ASSERT_TRUE(prima && prima->has_value());
    const auto nomi = win::nomi_istanza(cartella.testo(), id);
    ASSERT_TRUE(nomi) << nomi.error().messaggio;
    const auto io = prova::sid_utente_testo();
    ASSERT_FALSE(io.empty());
    EXPECT_TRUE(nomi->mutex.starts_with(L"Local\\"));
    EXPECT_TRUE(nomi->mutex.ends_with(L"." + io));

    const HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, nomi->mutex.c_str());
    ASSERT_NE(mutex, nullptr);
    PACL lista = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    ASSERT_EQ(::GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &lista, nullptr,
                                &descrittore),
              static_cast<DWORD>(ERROR_SUCCESS));
    wchar_t* testo = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(descrittore, SDDL_REVISION_1,
                                                                       DACL_SECURITY_INFORMATION, &testo, nullptr));
    // Protected, and only the user and the local system, with every right.
    EXPECT_EQ(std::wstring(testo), L"D:P(A;;FA;;;" + io + L")(A;;FA;;;SY)");
    ::LocalFree(testo);
    ::LocalFree(descrittore);
    ::CloseHandle(mutex);
}

} // namespace
} // namespace vrk::guscio
