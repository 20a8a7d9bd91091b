#pragma once
// The digits of an identity fingerprint as two centred, selectable lines of three groups each,
// in figures of one width so that the groups of two screens line up when compared.

#include <QLabel>
#include <QStringList>

namespace kiveta {

class FingerprintDigits : public QLabel
{
    Q_OBJECT
public:
    // fingerprint: groups of five digits separated by blanks.
    explicit FingerprintDigits(const QString &fingerprint, QWidget *parent = nullptr);

    // The first three groups and the rest, the groups of each line two blanks apart.
    static QStringList linesOf(const QString &fingerprint);
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace kiveta
