// The stamp that a Kit client carries: the server it talks to and whether it is a test client.
#include "app/pannello/pannello.hpp"

#include <gtest/gtest.h>

namespace vrk::pannello {
namespace {

TEST(Timbro, Letture) {
    struct Caso {
        std::string nome, testo;
        std::optional<std::string> server;
        bool prova;
    };
    const Caso casi[] = {
        {"slash and prova", "x\nconst TIMBRO = {\"server\":\"https://k.esempio.it/api//\",\"prova\":true};\n", "https://k.esempio.it/api", true},
        {"no prova", "const TIMBRO = {\"server\":\"https://k.esempio.it\"}", "https://k.esempio.it", false},
        {"prova not a boolean", "const TIMBRO = {\"server\":\"s\",\"prova\":\"true\"};", "s", false},
        {"two semicolons and blanks", "const TIMBRO = {\"server\":\"s\"};;  \t", "s", false},
        {"a blank between the semicolons", "const TIMBRO = {\"server\":\"s\"}; ;", std::nullopt, false},
        {"server a number", "const TIMBRO = {\"server\":3};", std::nullopt, false},
        {"not an object", "const TIMBRO = [\"s\"];", std::nullopt, false},
        {"only the first stamp line counts", "const TIMBRO = 1;\nconst TIMBRO = {\"server\":\"s\"};", std::nullopt, false},
        {"indented", "  const TIMBRO = {\"server\":\"s\"};", std::nullopt, false},
        {"none", "console.log(1);\n", std::nullopt, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto timbro = leggi_timbro(caso.testo);
        ASSERT_EQ(timbro.has_value(), caso.server.has_value());
        if (!timbro) continue;
        EXPECT_EQ(timbro->server, *caso.server);
        EXPECT_EQ(timbro->prova, caso.prova);
    }
}

}  // namespace
}  // namespace vrk::pannello
