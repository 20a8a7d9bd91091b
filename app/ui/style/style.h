#pragma once
// Sizes and spacings of the application's own painting, in logical pixels (point sizes where
// named so, durations in milliseconds).

namespace kiveta::style {

inline constexpr int kPageMargin = 24;
inline constexpr int kFrameMinWidth = 752; // from this width pages sit in a card
inline constexpr int kFrameMaxWidth = 720;
inline constexpr int kFrameMargin = 16;
inline constexpr int kFrameRadius = 16;
inline constexpr int kWideDesktopWidth = 960; // from this width the feed may be a column
inline constexpr int kFeedColumnWidth = 800;
inline constexpr int kButtonMinWidth = 64;
inline constexpr int kButtonMinHeight = 44;
inline constexpr int kButtonRadius = 22;
inline constexpr int kButtonPadding = 20;
inline constexpr int kHeadingPointSize = 18;
inline constexpr int kTitlePointSize = 22;
inline constexpr int kBodyPointSize = 11;
inline constexpr int kSmallPointSize = 9;
inline constexpr int kSpacing = 12;
inline constexpr int kSmallSpacing = 4;
inline constexpr int kOutlineWidth = 1;

// States of controls, as opacity of their ink and percentages of QColor::darker and lighter.
inline constexpr float kDisabledOpacity = 0.45f;
inline constexpr int kPressedDarker = 115;
inline constexpr int kHoverLighter = 108;

// Glyphs are drawn on a 24 by 24 grid scaled to their box.
inline constexpr double kGlyphGrid = 24.0;
inline constexpr double kGlyphStroke = 1.9;
inline constexpr int kIconSize = 24;

// Forms.
inline constexpr int kFormMaxWidth = 420;
inline constexpr int kLogoSize = 72;
inline constexpr int kLogoRadius = 18;
inline constexpr double kVersionLineFactor = 1.6;
inline constexpr double kSubtitleLineHeight = 1.4;
inline constexpr int kFieldHeight = 44;
inline constexpr int kFieldRadius = 8;
inline constexpr int kFieldPadding = 12;
inline constexpr int kFieldLabelGap = 4;
inline constexpr int kFieldIconButton = 36;
inline constexpr int kErrorBoxRadius = 10;
inline constexpr int kErrorBoxPadding = 12;
inline constexpr int kSpinnerSize = 20;
inline constexpr int kSpinnerStroke = 2;
inline constexpr int kSpinnerStepMs = 16;
inline constexpr int kSpinnerArcDegrees = 270;
inline constexpr int kSpinnerTurnMs = 1000;

// The session-end notice.
inline constexpr int kNoticeRadius = 12;
inline constexpr int kNoticePadding = 12;
inline constexpr int kNoticeIconSize = 20;
inline constexpr int kNoticeCloseIconSize = 18;
inline constexpr double kNoticeLineHeight = 1.4;

// Dialogs, modal pages, notices, bubbles and menu rows.
inline constexpr int kDialogMaxWidth = 420;
inline constexpr double kDialogMaxHeightFactor = 0.8;
inline constexpr int kDialogPadding = 8;
inline constexpr int kSnackDurationMs = 4000;
inline constexpr int kSnackRadius = 8;
inline constexpr int kSnackPadding = 14;
inline constexpr int kSnackMargin = 16;
inline constexpr int kSnackMaxWidth = 560;
inline constexpr int kBubbleEdge = 24;
inline constexpr int kBubbleGap = 8;
inline constexpr int kBubbleMaxWidth = 420;
inline constexpr int kBubblePadding = 16;
inline constexpr int kBubbleRadius = 12;
inline constexpr int kBubbleDepth = 6;
inline constexpr double kBubbleBelowFactor = 0.6;
inline constexpr int kMenuRowGap = 12;
inline constexpr int kMenuRowPadding = 12;
inline constexpr int kMenuRowLines = 2;

} // namespace kiveta::style
