/*
 * Drives the controller as a text field would, through typing, an input method, selection changes
 * and clearing, and checks the spans, selection and composing range it ends up with. Each scenario
 * sets the text before the spans, because setting a text shifts the spans already held.
 */
#include "app/ui/chat/composer/composer_text_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kiveta {
namespace {

using S = FormatStyle;

ComposerEditingValue caretAt(const QString &text, int caret, ComposingRange composing = {})
{
    return {text, {caret, caret}, composing};
}

TEST(ComposerTextController, carriesTheSpansThroughTypingAndAnInputMethod)
{
    ComposerTextController controller;
    controller.setText(QStringLiteral("> цитата"));
    controller.setSpans({{0, 8, S::quote}, {2, 6, S::bold}});
    // Created after the setup, so it counts just the two setValue calls and clearComposing below:
    // three signals.
    QSignalSpy changed(&controller, &ComposerTextController::changed);

    // An input method composes "да" inside the quote, then commits it: the quote grows with
    // each step and the bold span the composition cut into is gone.
    controller.setValue(caretAt(QStringLiteral("> цидтата"), 5, {4, 5}));
    controller.setValue(caretAt(QStringLiteral("> цидатата"), 6, {4, 6}));
    controller.clearComposing();
    EXPECT_EQ(controller.spans(), (QList<FormatSpan>{{0, 10, S::quote}}));
    EXPECT_FALSE(controller.composing().isSet());
    EXPECT_EQ(changed.count(), 3);

    controller.setText(QStringLiteral("> цитата"));
    controller.setSpans({{0, 8, S::quote}});
    // The common prefix is 8, exactly where the quote ends, so the new character falls outside it.
    controller.setValue(caretAt(QStringLiteral("> цитатаX"), 9));
    EXPECT_EQ(controller.spans(), (QList<FormatSpan>{{0, 8, S::quote}}))
        << "a character after the quote's end stays outside it";
}

TEST(ComposerTextController, aSelectionChangeLeavesTheSpansAlone)
{
    ComposerTextController controller;
    controller.setText(QStringLiteral("жирный текст"));
    controller.setSpans({{0, 6, S::bold}});
    // A copy that shares its data with the controller's list; the check below fails if the
    // selection change rebuilds the list, even with equal spans.
    const QList<FormatSpan> before = controller.spans();
    controller.setSelection({0, 6});
    EXPECT_TRUE(controller.spans().isSharedWith(before));
    EXPECT_EQ(controller.selection().start(), 0);
    EXPECT_EQ(controller.selection().end(), 6);
}

TEST(ComposerTextController, refusesASelectionPastTheTextAndDropsAStaleComposition)
{
    ComposerTextController controller;
    controller.setValue(caretAt(QStringLiteral("abcdef"), 6, {4, 6}));
    try {
        controller.setSelection({2, 7});
        FAIL() << "an out-of-range selection was accepted";
    } catch (const std::out_of_range &error) {
        EXPECT_STREQ(error.what(), "invalid text selection: TextSelection(base: 2, extent: 7)");
    }
    // The refused call must leave the earlier caret in place.
    EXPECT_EQ(controller.selection(), (TextSelection{6, 6}));

    controller.setSelection({1, 1});
    // The range ends exactly at the text's length of 6, so it still holds.
    EXPECT_EQ(controller.composing(), (ComposingRange{4, 6}));
    // setValue stores the range 4..6 beside a text of length 2 unchecked; the next setSelection is
    // what drops it.
    controller.setValue(caretAt(QStringLiteral("ab"), 2, {4, 6}));
    controller.setSelection({2, 2});
    EXPECT_FALSE(controller.composing().isSet());
}

TEST(ComposerTextController, clearingEmptiesTextAndSpans)
{
    ComposerTextController controller;
    controller.setText(QStringLiteral("код\nещё"));
    EXPECT_EQ(controller.selection(), (TextSelection{7, 7}));
    // The empty span at the very end lies after the change, so plain clearing keeps it.
    controller.setSpans({{0, 7, S::code}, {0, 3, S::bold}, {7, 0, S::italic}});

    controller.clear();
    EXPECT_TRUE(controller.text().isEmpty());
    EXPECT_EQ(controller.selection(), (TextSelection{0, 0}));
    EXPECT_EQ(controller.spans(), (QList<FormatSpan>{{0, 0, S::italic}}));

    // The text is already empty, so no shift runs here; the leftover empty span goes only because
    // clearAll empties the list itself.
    controller.clearAll();
    EXPECT_TRUE(controller.spans().isEmpty());
}

} // namespace
} // namespace kiveta
