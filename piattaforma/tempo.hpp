// Local time stamps in the system's five fixed formats, computed without a calendar library, and
// the disk space a folder tree takes.
#pragma once

#include <cstdint>
#include <string>

namespace vrk::tempo {

// 0 2026-03-07, 1 2026-03-07T09:05, 2 2026-03-07T09:05:42, 3 2026-03-07T09:05:42+0100,
// 4 2026-03-07-0905 (for file names); any other number is format 0.
enum class Formato : int { Data = 0, Minuti = 1, Secondi = 2, ConFuso = 3, PerFile = 4 };

// The text of a moment: seconds since 1970 (UTC) and the zone's offset east of UTC in minutes.
std::string formatta(std::int64_t secondi_1970, int scarto_minuti, int formato);

// How the zone reports itself: the offset east of UTC is minus the bias, which adds the daylight
// bias in daylight time and the standard bias in standard time.
enum class StatoFuso { Sconosciuto, Standard, Legale };
int scarto_da_bias(int bias, int bias_standard, int bias_legale, StatoFuso stato) noexcept;

// The local time now in `formato`; empty before 1970 or when the zone cannot be read.
std::string adesso_locale(int formato);
inline std::string adesso_locale(Formato formato) { return adesso_locale(static_cast<int>(formato)); }

// Total size in bytes of every file under the folder; linked folders and files add nothing, a
// folder that cannot be listed adds 0, an entry that cannot be read is skipped.
std::uint64_t dimensione_cartella(const std::string& percorso);

}  // namespace vrk::tempo
