#include "guscio/istanza.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <future>

namespace vrk::guscio {
namespace {

constexpr std::string_view id = "eu.esempio.prova";

bool in_attesa(const IstanzaUnica& istanza, int limite_ms) {
    pollfd p{istanza.descrittore(), POLLIN, 0};
    return ::poll(&p, 1, limite_ms) == 1;
}

TEST(IstanzaUnica, LaSecondaPartenzaPassaLaMano) {
    prova::CartellaTemporanea cartella;
    auto prima = IstanzaUnica::prendi(cartella.testo(), id, {});
    ASSERT_TRUE(prima && prima->has_value());

    struct stat info{};
    ASSERT_EQ(::stat((cartella / "eu.esempio.prova.sock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // flock locks belong to the open file, so a second open in this process is a second start.
    auto seconda = std::async(std::launch::async, [&] {
        return IstanzaUnica::prendi(cartella.testo(), id, {{"--qualcosa", "altro"}, "/tmp/qui"});
    });
    ASSERT_TRUE(in_attesa(**prima, 5000));
    const auto richiamo = (*prima)->accetta();
    ASSERT_TRUE(richiamo);
    EXPECT_EQ(richiamo->argomenti, (std::vector<std::string>{"--qualcosa", "altro"}));
    EXPECT_EQ(richiamo->cartella, "/tmp/qui");

    const auto esito = seconda.get();
    ASSERT_TRUE(esito) << esito.error().messaggio;
    EXPECT_FALSE(esito->has_value());
}

TEST(IstanzaUnica, DopoLaFineLaProssimaPartenzaEDiNuovoLaPrima) {
    prova::CartellaTemporanea cartella;
    {
        auto prima = IstanzaUnica::prendi(cartella.testo(), id, {});
        ASSERT_TRUE(prima && prima->has_value());
    }
    // The socket file of the copy that ended is still there; it must not make the next start a second one.
    auto di_nuovo = IstanzaUnica::prendi(cartella.testo(), id, {});
    ASSERT_TRUE(di_nuovo) << di_nuovo.error().messaggio;
    EXPECT_TRUE(di_nuovo->has_value());
}

TEST(IstanzaUnica, UnMessaggioIlleggibileNonERichiamo) {
    prova::CartellaTemporanea cartella;
    auto prima = IstanzaUnica::prendi(cartella.testo(), id, {});
    ASSERT_TRUE(prima && prima->has_value());

    const std::string percorso = (cartella / "eu.esempio.prova.sock").string();
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, percorso.c_str(), percorso.size() + 1);
    for (std::string_view messaggio : {"non json\n", "[1,2]\n", ""}) {
        SCOPED_TRACE(messaggio);
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::send(fd.get(), messaggio.data(), messaggio.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(messaggio.size()));
        ::shutdown(fd.get(), SHUT_WR);
        ASSERT_TRUE(in_attesa(**prima, 5000));
        EXPECT_FALSE((*prima)->accetta());
    }
}

TEST(IstanzaUnica, CartellaDellaSessione) {
    struct Caso {
        std::optional<std::string> runtime, cache;
        std::string attesa;
    };
    const Caso casi[] = {
        {"/run/user/1000", "/cache", "/run/user/1000"},
        {"relativa", "/cache", "/cache"},  // a relative runtime folder is not one
        {std::nullopt, std::nullopt, "/home/anna/.cache"},
    };
    prova::VariabileTemporanea home("HOME", "/home/anna");
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.attesa);
        prova::VariabileTemporanea runtime("XDG_RUNTIME_DIR", caso.runtime);
        prova::VariabileTemporanea cache("XDG_CACHE_HOME", caso.cache);
        EXPECT_EQ(cartella_istanza(), caso.attesa);
    }
}

}  // namespace
}  // namespace vrk::guscio
