// ToneLevels statistics: quintiles, stored midpoints, populated levels and
// the low-contrast test.
#include "tone/tone_levels.h"

namespace zuzuviz {

int ToneLevels::IsLowContrast() { return 0; }
std::uint16_t ToneLevels::GetPopulatedLevelsBlue() { return 0; }
std::uint16_t ToneLevels::GetPopulatedLevelsGreen() { return 0; }
std::uint16_t ToneLevels::GetPopulatedLevelsRed() { return 0; }
std::uint16_t ToneLevels::GetPopulatedLevelsCombined() { return 0; }
std::int16_t ToneLevels::GetLowerQuintileBlue() { return 0; }
std::int16_t ToneLevels::GetLowerQuintileGreen() { return 0; }
std::int16_t ToneLevels::GetLowerQuintileRed() { return 0; }
std::int16_t ToneLevels::GetLowerQuintileCombined() { return 0; }
std::int16_t ToneLevels::GetUpperQuintileBlue() { return 0; }
std::int16_t ToneLevels::GetUpperQuintileGreen() { return 0; }
std::int16_t ToneLevels::GetUpperQuintileRed() { return 0; }
std::int16_t ToneLevels::GetUpperQuintileCombined() { return 0; }
std::uint8_t ToneLevels::GetMidpointCombined() { return 0; }
std::uint8_t ToneLevels::GetMidpointGreen() { return 0; }
std::uint8_t ToneLevels::GetMidpointBlue() { return 0; }
std::uint8_t ToneLevels::GetMidpointRed() { return 0; }
std::uint16_t ToneLevels::CountPopulatedLevels(std::int16_t) { return 0; }

}  // namespace zuzuviz
