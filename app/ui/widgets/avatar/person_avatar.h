#pragma once
// A person's or chat's round avatar: the photo from the avatar cache when there is one, else the
// seed's colour with the name's initial. With the card flag it is a button that asks for the
// person card; without it it takes no clicks and reads as a picture.

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace kiveta {

class AvatarCache;

// What an avatar shows and its loading, for the widgets that paint one: a photo whose bytes do
// not decode leaves the initial for as long as the address stays the same.
class AvatarSubject
{
public:
    // The owner is repainted when the photo becomes ready or fails.
    AvatarSubject(QWidget *owner, AvatarCache *cache);

    void set(const QString &seed, const QString &name, const QString &address);
    const QString &seed() const { return m_seed; }
    const QString &name() const { return m_name; }
    const QString &address() const { return m_address; }
    bool failed() const { return m_failed; }
    // The photo bytes as shown (for the person card): none while not loaded or failed.
    std::optional<QByteArray> shownBytes() const;
    // Paints the circle into box (the photo at the owner's pixel ratio, asked for when missing).
    void paint(QPainter &painter, const QRectF &box, double letterFactor) const;

private:
    QWidget *m_owner;
    QPointer<AvatarCache> m_cache;
    QString m_seed;
    QString m_name;
    QString m_address;
    bool m_failed = false;
};

class PersonAvatar : public QAbstractButton
{
    Q_OBJECT
public:
    PersonAvatar(AvatarCache *cache, qreal radius, bool opensCard, QWidget *parent = nullptr);

    // The accessible name is the name (or "Без имени" when it is empty).
    void setPerson(const QString &seed, const QString &name, const QString &address);
    const AvatarSubject &subject() const { return m_subject; }
    bool opensCard() const { return m_opensCard; }
    QSize sizeHint() const override;

signals:
    // A click with the card flag: the owner shows the person card.
    void cardRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AvatarSubject m_subject;
    qreal m_radius;
    bool m_opensCard;
};

} // namespace kiveta
