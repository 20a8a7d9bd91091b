// The reference program: a bare Qt application that opens one empty window and reports its first
// painted frame the same way kiveta does.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_reported)
            return;
        m_reported = true;
        QTimer::singleShot(0, qApp, [] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool m_reported = false;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
