#pragma once
// A value that tells its listeners when it changes.

#include <QObject>

namespace kiveta {

class ObservableSignals : public QObject
{
    Q_OBJECT
signals:
    void changed();
};

template <typename T>
class Observable : public ObservableSignals
{
public:
    explicit Observable(T initial)
        : m_value(std::move(initial))
    {
    }
    const T &value() const { return m_value; }
    void set(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        emit changed();
    }

private:
    T m_value;
};

} // namespace kiveta
