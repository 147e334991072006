#include "piattaforma/privato.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vrk::privato {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;

unsigned modo(const fs::path& p) {
    struct stat info{};
    return ::lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
}

// A POSIX ACL in its extended-attribute form: version 2, then (tag, permissions, id) entries.
std::vector<char> acl(std::initializer_list<std::array<std::uint32_t, 3>> voci) {
    std::vector<char> dati(4);
    const std::uint32_t versione = 2;
    std::memcpy(dati.data(), &versione, 4);
    for (const auto& [tag, permessi, id] : voci) {
        const auto t = static_cast<std::uint16_t>(tag), p = static_cast<std::uint16_t>(permessi);
        const auto base = dati.size();
        dati.resize(base + 8);
        std::memcpy(dati.data() + base, &t, 2);
        std::memcpy(dati.data() + base + 2, &p, 2);
        std::memcpy(dati.data() + base + 4, &id, 4);
    }
    return dati;
}

constexpr std::uint32_t utente_proprietario = 0x01, utente = 0x02, gruppo_proprietario = 0x04, maschera = 0x10,
                        altri = 0x20, nessuno = 0xFFFFFFFF;

TEST(CreaFilePrivato, NuovoSoltanto) {
    CartellaTemporanea c;
    const auto umask_vecchia = ::umask(0);
    auto fd = crea_file_privato((c / "segreto").string());
    ::umask(umask_vecchia);
    ASSERT_TRUE(fd);
    EXPECT_EQ(modo(c / "segreto"), 0600u);

    auto di_nuovo = crea_file_privato((c / "segreto").string());
    ASSERT_FALSE(di_nuovo);
    EXPECT_EQ(di_nuovo.error().codice, EEXIST);

    fs::create_symlink(c / "altrove", c / "link");
    EXPECT_FALSE(crea_file_privato((c / "link").string()));
    EXPECT_FALSE(fs::exists(c / "altrove"));
}

TEST(ScriviFilePrivato, SostituisceTuttoIlFile) {
    CartellaTemporanea c;
    const auto file = c / "dati.json";
    prova::scrivi_file(file, "vecchio e più lungo");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(scrivi_file_privato(file.string(), "nuovo"));
    EXPECT_EQ(prova::leggi_file(file), "nuovo");
    EXPECT_EQ(modo(file), 0600u);
    std::size_t voci = 0;
    for ([[maybe_unused]] const auto& voce : fs::directory_iterator(c.percorso())) ++voci;
    EXPECT_EQ(voci, 1u);  // no temporary file left
}

TEST(ScriviFilePrivato, TemporaneoVecchioOLink) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "fuori", "intatto");
    fs::create_symlink(c / "fuori", c / ".tmp");
    ASSERT_TRUE(scrivi_file_privato((c / "dati").string(), "x", (c / ".tmp").string()));
    EXPECT_EQ(prova::leggi_file(c / "dati"), "x");
    EXPECT_EQ(prova::leggi_file(c / "fuori"), "intatto");
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / ".tmp")));
}

TEST(ScriviFilePrivato, RinominaFallitaLasciaIlTemporaneo) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "bersaglio" / "dentro", "");
    const auto esito = scrivi_file_privato((c / "bersaglio").string(), "x", (c / "t.tmp").string());
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo, TipoErrore::Sistema);
    EXPECT_EQ(prova::leggi_file(c / "t.tmp"), "x");
}

// A pid that no process has: a child that has ended and been reaped.
pid_t pid_morto() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int stato = 0;
    ::waitpid(pid, &stato, 0);
    return pid;
}

TEST(ScriviFilePrivato, TogliITemporaneiDiScrittoriMorti) {
    CartellaTemporanea c;
    const auto morto = std::to_string(pid_morto());
    const std::string del_morto = ".dati.json." + morto + ".tmp";
    const std::string di_altri[] = {
        ".dati.json.1.tmp",              // a process that runs
        ".dati.json.abc.tmp",            // not a writer's name
        ".altro.json." + morto + ".tmp",  // another file's
        "dati.json.tmp",                 // a fixed temporary, which its own writer handles
    };
    prova::scrivi_file(c / del_morto, "resto");
    for (const auto& nome : di_altri) prova::scrivi_file(c / nome, "resto");
    ASSERT_TRUE(scrivi_file_privato((c / "dati.json").string(), "x"));
    EXPECT_FALSE(fs::exists(c / del_morto));
    for (const auto& nome : di_altri) EXPECT_TRUE(fs::exists(c / nome)) << nome;
}

TEST(ScriviFilePrivato, CartellaMancante) {
    CartellaTemporanea c;
    const auto esito = scrivi_file_privato((c / "manca" / "dati").string(), "x");
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().codice, ENOENT);
}

TEST(CreaCartellaPrivata, SoloLeNuoveDiventanoPrivate) {
    CartellaTemporanea c;
    fs::create_directory(c / "esiste");
    fs::permissions(c / "esiste", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(crea_cartella_privata((c / "esiste" / "a" / "b").string()));
    EXPECT_EQ(modo(c / "esiste"), 0750u);
    EXPECT_EQ(modo(c / "esiste" / "a"), 0700u);
    EXPECT_EQ(modo(c / "esiste" / "a" / "b"), 0700u);
    EXPECT_TRUE(crea_cartella_privata((c / "esiste" / "a" / "b" / "").string()));

    fs::create_directory_symlink(c / "esiste", c / "link");
    EXPECT_TRUE(crea_cartella_privata((c / "link").string()));

    prova::scrivi_file(c / "file", "");
    const auto su_file = crea_cartella_privata((c / "file").string());
    ASSERT_FALSE(su_file);
    EXPECT_EQ(su_file.error().codice, ENOTDIR);
    EXPECT_FALSE(crea_cartella_privata((c / "file" / "sotto").string()));
}

TEST(AltriHannoAccesso, PermessiECasiDubbi) {
    CartellaTemporanea c;
    const auto file = c / "segreto";
    prova::scrivi_file(file, "x");
    struct Caso {
        fs::perms permessi;
        bool atteso;
    };
    const Caso casi[] = {
        {fs::perms::owner_read | fs::perms::owner_write, false},
        {fs::perms::owner_read, false},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, true},
        {fs::perms::owner_read | fs::perms::others_exec, true},
        {fs::perms::owner_read | fs::perms::group_write, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(static_cast<unsigned>(caso.permessi));
        fs::permissions(file, caso.permessi);
        EXPECT_EQ(altri_hanno_accesso(file.string()), caso.atteso);
    }
    EXPECT_TRUE(altri_hanno_accesso((c / "manca").string()));
}

TEST(RendiPrivato, FileECartelle) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "file", "x");
    fs::permissions(c / "file", fs::perms::all);
    fs::create_directory(c / "cartella");
    fs::permissions(c / "cartella", fs::perms::all);
    EXPECT_TRUE(altri_hanno_accesso((c / "file").string()));

    ASSERT_TRUE(rendi_privato_file((c / "file").string()));
    ASSERT_TRUE(rendi_privata_cartella((c / "cartella").string()));
    EXPECT_EQ(modo(c / "file"), 0600u);
    EXPECT_EQ(modo(c / "cartella"), 0700u);
    EXPECT_FALSE(altri_hanno_accesso((c / "file").string()));
    EXPECT_FALSE(altri_hanno_accesso((c / "cartella").string()));

    EXPECT_FALSE(rendi_privato_file((c / "manca").string()));
}

TEST(RendiPrivato, NonSegueILink) {
    CartellaTemporanea c;
    prova::scrivi_file(c / "bersaglio", "x");
    fs::permissions(c / "bersaglio", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink(c / "bersaglio", c / "link");
    EXPECT_FALSE(rendi_privato_file((c / "link").string()));
    EXPECT_EQ(modo(c / "bersaglio"), 0604u);
}

TEST(RendiPrivato, TogliLeVociAclInPiu) {
    CartellaTemporanea c;
    const auto file = c / "segreto";
    prova::scrivi_file(file, "x");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const auto estesa = acl({{utente_proprietario, 6, nessuno}, {utente, 4, 12345}, {gruppo_proprietario, 0, nessuno},
                             {maschera, 0, nessuno}, {altri, 0, nessuno}});
    if (::setxattr(file.c_str(), "system.posix_acl_access", estesa.data(), estesa.size(), 0) != 0)
        GTEST_SKIP() << "no POSIX ACLs here: " << std::strerror(errno);
    // An empty mask leaves the group bits clear, so only the named entry tells.
    EXPECT_EQ(modo(file) & 077u, 0u);
    EXPECT_TRUE(altri_hanno_accesso(file.string()));

    ASSERT_TRUE(rendi_privato_file(file.string()));
    EXPECT_EQ(::getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), -1);
    EXPECT_FALSE(altri_hanno_accesso(file.string()));
}

TEST(AltriHannoAccesso, ProprietarioDiverso) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    CartellaTemporanea c;
    prova::scrivi_file(c / "segreto", "x");
    fs::permissions(c / "segreto", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(::chown((c / "segreto").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(altri_hanno_accesso((c / "segreto").string()));
}

}  // namespace
}  // namespace vrk::privato
