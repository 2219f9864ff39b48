#pragma once

namespace corvane {

// Bare diameter in millimetres of American wire gauge `gauge`:
// 0.127 * 92^((36 - n) / 39) mm (gauge 36 is 0.127 mm, gauge 22 about 0.6438 mm).
double awgToMm(int gauge);

}  // namespace corvane
