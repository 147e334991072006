// The user PATH in the registry: the value and its type as the system keeps them, read back
// through the registry's own calls. The value is put back as it was after each test.
#include "piattaforma/path_utente.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vrk {
namespace {

namespace pu = path_utente;

struct Registrato {
    std::wstring testo;
    DWORD tipo;
};

std::optional<Registrato> leggi_registro() {
    DWORD tipo = 0;
    DWORD byte = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path",
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &tipo, nullptr,
                       &byte) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring testo(byte / sizeof(wchar_t), L'\0');
    ::RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path",
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &tipo, testo.data(), &byte);
    testo.resize(byte / sizeof(wchar_t));
    while (!testo.empty() && testo.back() == L'\0')
        testo.pop_back();
    return Registrato{testo, tipo};
}

void imposta_registro(const std::optional<Registrato>& valore) {
    HKEY chiave = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &chiave, nullptr),
              ERROR_SUCCESS);
    if (valore)
        ::RegSetValueExW(chiave, L"Path", 0, valore->tipo,
                         reinterpret_cast<const BYTE*>(valore->testo.c_str()),
                         static_cast<DWORD>((valore->testo.size() + 1) * sizeof(wchar_t)));
    else
        ::RegDeleteValueW(chiave, L"Path");
    ::RegCloseKey(chiave);
}

std::string utf8(const std::wstring& testo) {
    std::string uscita(testo.size() * 3, '\0');
    uscita.resize(static_cast<std::size_t>(
        ::WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), uscita.data(),
                              static_cast<int>(uscita.size()), nullptr, nullptr)));
    return uscita;
}

std::vector<std::string> pezzi(const std::string& testo) {
    std::vector<std::string> uscita;
    for (std::size_t da = 0;;) {
        const auto a = testo.find(';', da);
        uscita.push_back(testo.substr(da, a == std::string::npos ? std::string::npos : a - da));
        if (a == std::string::npos) return uscita;
        da = a + 1;
    }
}

class PathUtenteRegistro : public ::testing::Test {
protected:
    void TearDown() override { imposta_registro(m_prima); }
    std::optional<Registrato> m_prima = leggi_registro();
    percorsi::AmbienteUtente m_ambiente = [] {
        percorsi::AmbienteUtente a;
        a.home = "C:\\Users\\anna";
        a.localappdata = "C:\\Users\\anna\\AppData\\Local";
        return a;
    }();
    pu::PostoPath m_posto{};
};

TEST_F(PathUtenteRegistro, AggiuntaTieneIlTipoETornaComeEra) {
    const std::vector<std::string> candidati{"C:\\Users\\anna\\.local\\bin",
                                             "%LOCALAPPDATA%\\Velandrino\\node"};
    const struct {
        const char* nome;
        std::optional<Registrato> prima;
        std::wstring dopo;
        DWORD tipo_dopo;
    } casi[] = {
        {"assente", std::nullopt, L"C:\\Users\\anna\\.local\\bin;%LOCALAPPDATA%\\Velandrino\\node",
         REG_EXPAND_SZ},
        {"semplice con ; finale", Registrato{L"C:\\strumenti;", REG_SZ},
         L"C:\\strumenti;C:\\Users\\anna\\.local\\bin;%LOCALAPPDATA%\\Velandrino\\node;", REG_SZ},
        {"una già presente, scritta altrimenti",
         Registrato{L"\"c:/users/ANNA/.local/bin/\";D:\\è", REG_EXPAND_SZ},
         L"\"c:/users/ANNA/.local/bin/\";D:\\è;%LOCALAPPDATA%\\Velandrino\\node", REG_EXPAND_SZ},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        imposta_registro(caso.prima);
        // What the application records as its own additions, to take out again at the clean-up.
        const auto aggiunte =
            pu::voci_mancanti(caso.prima ? utf8(caso.prima->testo) : "", candidati, m_ambiente);
        auto aggiunto = pu::aggiungi_al_path_utente(m_posto, m_ambiente, candidati);
        ASSERT_TRUE(aggiunto) << aggiunto.error().messaggio;
        EXPECT_TRUE(*aggiunto);
        const auto dopo = leggi_registro();
        ASSERT_TRUE(dopo);
        EXPECT_EQ(dopo->testo, caso.dopo);
        EXPECT_EQ(dopo->tipo, caso.tipo_dopo);
        EXPECT_FALSE(*pu::aggiungi_al_path_utente(m_posto, m_ambiente, candidati));

        // The clean-up's undo: the recorded additions taken out, the rest written back with its type.
        auto letto = pu::leggi_path_utente(m_posto);
        ASSERT_TRUE(letto && *letto);
        std::string resto;
        const auto voci = pezzi((*letto)->testo);
        const auto tenute = pu::voci_da_tenere(voci, aggiunte, m_ambiente);
        for (std::size_t i = 0; i < tenute.size(); ++i)
            resto += (i ? ";" : "") + tenute[i];
        ASSERT_TRUE(pu::scrivi_path_utente(m_posto, resto, (*letto)->tipo));
        const auto tornato = leggi_registro();
        ASSERT_TRUE(tornato);
        EXPECT_EQ(tornato->testo, caso.prima ? caso.prima->testo : L"");
        EXPECT_EQ(tornato->tipo, caso.prima ? caso.prima->tipo : REG_EXPAND_SZ);
    }
}

TEST_F(PathUtenteRegistro, LetturaComeLaScriveIlSistema) {
    imposta_registro(std::nullopt);
    auto assente = pu::leggi_path_utente(m_posto);
    ASSERT_TRUE(assente);
    EXPECT_FALSE(*assente);
    // A value stored without its NUL, and one with several, read the same.
    for (const std::wstring& grezzo : {std::wstring(L"C:\\a;D:\\ü"), std::wstring(L"C:\\a;D:\\ü\0\0", 11)}) {
        HKEY chiave = nullptr;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_SET_VALUE, &chiave),
                  ERROR_SUCCESS);
        ::RegSetValueExW(chiave, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(grezzo.data()),
                         static_cast<DWORD>(grezzo.size() * sizeof(wchar_t)));
        ::RegCloseKey(chiave);
        auto letto = pu::leggi_path_utente(m_posto);
        ASSERT_TRUE(letto && *letto);
        EXPECT_EQ((*letto)->testo, "C:\\a;D:\\ü");
        EXPECT_EQ((*letto)->tipo, pu::TipoValore::Semplice);
    }
    // A long value (the first read's buffer is too small for it).
    const std::string lungo(5000, 'x');
    ASSERT_TRUE(pu::scrivi_path_utente(m_posto, lungo, pu::TipoValore::Espandibile));
    auto letto = pu::leggi_path_utente(m_posto);
    ASSERT_TRUE(letto && *letto);
    EXPECT_EQ((*letto)->testo, lungo);
}

} // namespace
} // namespace vrk
