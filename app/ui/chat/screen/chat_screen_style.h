#pragma once
// Sizes of the chat screen's frame: its bar, the banners above and below the messages, the reply
// and edit bars, the link-preview strip and the composer row. Text sizes named `...Pixels` are
// logical pixels.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct ChatAppBarStyle
{
    int height;
    int paddingX;
    int avatarSize;
    int badgeSize; // the nested screen's round mark and the unavailable person's
    double badgePixels;
    int titleGap;
    int titleLines;
    double titleLineHeight; // times the font's pixel size
    double titlePixels;
    double subtitlePixels;
    int actionGap;
    int iconSize;
    int outlineWidth;
};

struct ChatBannerStyle
{
    int paddingX;
    int paddingY;
    int iconSize;
    int iconGap;
    int warningTint; // per cent of the error colour behind a warning
};

struct ContextBarStyle
{
    int paddingX;
    int paddingY;
    int accentWidth;
    int accentHeight;
    int accentGap;
    int thumbnailSize;
    int thumbnailRadius;
    int thumbnailGap;
    int titleIcon;
    int titleIconGap;
    int textLines;
    double lineHeight; // times the font's pixel size
    int iconSize;
};

struct LinkStripStyle
{
    int paddingX;
    int paddingY;
    int ringSize;
    double ringStroke;
    int ringGap;
    int iconSize;
};

struct ComposerRowStyle
{
    int paddingX;
    int paddingY;
    int buttonGap;
    int buttonSize;
    int buttonIcon;
    int ringSize;
    double ringStroke;
    int tonalTint; // per cent of the accent behind the add button
    double disabledOpacity;
    int maxLength;
    int outlineWidth;
};

struct ChatScreenStyle
{
    ChatAppBarStyle appBar;
    ChatBannerStyle banner;
    ContextBarStyle contextBar;
    LinkStripStyle linkStrip;
    ComposerRowStyle composer;
    int latestButtonMargin;
};

constexpr ChatScreenStyle chatScreenStyle(const BaseStyle &base)
{
    ChatScreenStyle s{};
    s.appBar = {.height = 64,
                .paddingX = 16,
                .avatarSize = 40,
                .badgeSize = 20,
                .badgePixels = 12,
                .titleGap = base.spacing.regular,
                .titleLines = 2,
                .titleLineHeight = 1.25,
                .titlePixels = 16,
                .subtitlePixels = 12,
                .actionGap = base.spacing.small,
                .iconSize = 20,
                .outlineWidth = base.outlineWidth};
    s.banner = {.paddingX = 16, .paddingY = 10, .iconSize = 18, .iconGap = 10, .warningTint = 10};
    s.contextBar = {.paddingX = 16,
                    .paddingY = 8,
                    .accentWidth = 3,
                    .accentHeight = 34,
                    .accentGap = 10,
                    .thumbnailSize = 34,
                    .thumbnailRadius = 4,
                    .thumbnailGap = 8,
                    .titleIcon = 14,
                    .titleIconGap = 6,
                    .textLines = 2,
                    .lineHeight = 1.3,
                    .iconSize = 18};
    s.linkStrip = {.paddingX = 16,
                   .paddingY = 6,
                   .ringSize = 14,
                   .ringStroke = 2,
                   .ringGap = 8,
                   .iconSize = 18};
    s.composer = {.paddingX = 12,
                  .paddingY = 8,
                  .buttonGap = 8,
                  .buttonSize = 40,
                  .buttonIcon = 20,
                  .ringSize = 20,
                  .ringStroke = 2.2,
                  .tonalTint = 16,
                  .disabledOpacity = 0.5,
                  .maxLength = 10000,
                  .outlineWidth = base.outlineWidth};
    s.latestButtonMargin = 12;
    return s;
}

inline constexpr ChatScreenStyle kChatScreen = chatScreenStyle(kBase);

} // namespace kiveta::style
