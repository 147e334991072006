#include "piattaforma/tempo.hpp"

#include <cstdio>
#include <cstdlib>

namespace vrk::tempo {

namespace {

struct Data {
    std::int64_t anno;
    unsigned mese, giorno;
};

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar, counting from 1 March of
// year 0 in 400-year cycles of 146097 days, so that the leap day falls at the end of a year.
Data data_da_giorni(std::int64_t giorni) {
    const std::int64_t z = giorni + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned giorno = doy - (153 * mp + 2) / 5 + 1;
    const unsigned mese = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (mese <= 2 ? 1 : 0), mese, giorno};
}

}  // namespace

std::string formatta(std::int64_t secondi_1970, int scarto_minuti, int formato) {
    const std::int64_t locali = secondi_1970 + static_cast<std::int64_t>(scarto_minuti) * 60;
    std::int64_t giorni = locali / 86400;
    std::int64_t del_giorno = locali % 86400;
    if (del_giorno < 0) {
        del_giorno += 86400;
        --giorni;
    }
    const Data d = data_da_giorni(giorni);
    const auto ore = static_cast<int>(del_giorno / 3600);
    const auto minuti = static_cast<int>(del_giorno / 60 % 60);
    const auto secondi = static_cast<int>(del_giorno % 60);
    const long long anno = d.anno;
    const unsigned mese = d.mese, giorno = d.giorno;
    const int assoluto = std::abs(scarto_minuti);
    const char segno = scarto_minuti >= 0 ? '+' : '-';

    char buffer[64];
    switch (formato) {
    case 1:
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d", anno, mese, giorno, ore, minuti);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d", anno, mese, giorno, ore, minuti,
                      secondi);
        break;
    case 3:
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d%c%02d%02d", anno, mese, giorno, ore,
                      minuti, secondi, segno, assoluto / 60, assoluto % 60);
        break;
    case 4:
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u-%02d%02d", anno, mese, giorno, ore, minuti);
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", anno, mese, giorno);
        break;
    }
    return buffer;
}

int scarto_da_bias(int bias, int bias_standard, int bias_legale, StatoFuso stato) noexcept {
    int totale = bias;
    if (stato == StatoFuso::Legale) totale += bias_legale;
    if (stato == StatoFuso::Standard) totale += bias_standard;
    return -totale;
}

}  // namespace vrk::tempo
