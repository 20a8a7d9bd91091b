#pragma once
// The find-a-person screen: a bar with the way back and the title, then a column of the nick
// field ("Ник", an exact match needed, "@" in front), the "Найти" button and one result: the
// failure, the found person's row, or the line that nobody has that nick. The screen tells how
// it closed once: with the chat it started, with the person picked, or with neither.

#include "app/ui/people/find_person_screen_state.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kiveta {

class AvatarCache;
class FilledButton;
class FormField;
class IconButton;

struct FindPersonOutcome
{
    std::optional<GroupRecord> chat{};
    std::optional<UserRecord> person{};
};

class FindPersonScreen : public QWidget
{
    Q_OBJECT
public:
    // With a user id in the setup its lookup starts at once; the cache may be none.
    FindPersonScreen(FindPersonSetup setup, AvatarCache *avatars, QWidget *parent = nullptr);
    ~FindPersonScreen() override;

    FindPersonScreenState &state() const { return *m_state; }
    FormField *nickField() const { return m_nick; }
    FilledButton *searchButton() const { return m_search; }
    IconButton *backButton() const { return m_back; }
    // The result shown under the button, none before the first lookup.
    QWidget *result() const { return m_result; }

    // Answers once the screen has closed (or is gone).
    QCoro::Task<FindPersonOutcome> closed();
    // None while the screen is open.
    const std::optional<FindPersonOutcome> &outcome() const { return m_outcome; }
    // The screen left the page stack: closes with neither, and steps under way change nothing.
    void dispose();

signals:
    // The screen closed; whoever shows it takes it away.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    void showResult();
    void finish(FindPersonOutcome outcome);
    void search();

    FindPersonScreenState *m_state;
    AvatarCache *m_avatars;
    IconButton *m_back = nullptr;
    FormField *m_nick = nullptr;
    FilledButton *m_search = nullptr;
    QVBoxLayout *m_resultBox = nullptr;
    QWidget *m_result = nullptr;
    // What the result shows: the error, the person's id and name, or nobody found.
    QString m_resultKey;
    bool m_fieldHadFocus = false;
    std::optional<FindPersonOutcome> m_outcome;
};

} // namespace kiveta
