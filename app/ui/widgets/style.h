#pragma once
// Sizes and spacings of the application's own painting, in logical pixels.

namespace kiveta::style {

inline constexpr int kPageMargin = 24;
inline constexpr int kFrameMinWidth = 752;  // from this width pages sit in a card
inline constexpr int kFrameMaxWidth = 720;
inline constexpr int kFrameMargin = 16;
inline constexpr int kFrameRadius = 12;
inline constexpr int kButtonMinWidth = 64;
inline constexpr int kButtonMinHeight = 44;
inline constexpr int kHeadingPointSize = 18;
inline constexpr int kBodyPointSize = 11;
inline constexpr int kSpacing = 12;

} // namespace kiveta::style
