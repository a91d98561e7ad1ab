// What the result texts, the estimates file, the batch and the charts report, shared by the run
// (calc_risk) and its texts (result_texts) without either including the other.
#pragma once

namespace velmora {

inline constexpr double reporting_cut = 5e-05;  // frequencies and probabilities below it are not reported
inline constexpr int confidence_level = 95;     // per cent, for the intervals and the texts

}  // namespace velmora
