#pragma once

#include <array>

namespace quarnix {

// The columns of TraceData: an x/y pair for each trace the plot draws, CH1, CH2, REF1 and REF2.
// An x column holds the sample index of its row, a y column the trace in display units. In X/Y
// mode CH1's pair holds CH1 as x and CH2 as y. ScaledRecord and RawRecord keep each channel in
// the same y column as TraceData, and the annotations are indexed by it too.
namespace TraceColumn {

inline constexpr int Ch1X = 1;
inline constexpr int Ch1Y = 2;
inline constexpr int Ch2X = 3;
inline constexpr int Ch2Y = 4;
inline constexpr int Ref1X = 5;
inline constexpr int Ref1Y = 6;
inline constexpr int Ref2X = 7;
inline constexpr int Ref2Y = 8;
inline constexpr int Count = 8;

// The y column of input channel 1 or 2, and of reference 1 or 2.
constexpr int ChannelY(int channel) { return Ch1Y + 2 * (channel - 1); }
constexpr int RefY(int ref) { return Ref1Y + 2 * (ref - 1); }
// The x column paired with a y column.
constexpr int XOf(int yColumn) { return yColumn - 1; }

inline constexpr std::array<int, 4> AllX{Ch1X, Ch2X, Ref1X, Ref2X};
inline constexpr std::array<int, 2> ChannelsY{Ch1Y, Ch2Y};

}  // namespace TraceColumn

}  // namespace quarnix
