/*
 * Runs QtWindowOps against a real QWindow and checks both the returned result and the state the
 * window ends up in. init() and cleanup() give each test a fresh frameless window, so no size,
 * flag or limit carries over. Operations report failure through a result that tests false together
 * with a logged warning. ignoreMessage() has to announce that warning before the call, and the
 * test fails if it does not come.
 */
#include "host/app/qtwindowops.h"

#include "testmain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace kumopad;

// The tray menu is a widget, so the desktop tests run under QApplication.
KUMOPAD_TEST_APPLICATION(QApplication)

class WindowOpsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWindow> window;
    // Made from the window's raw pointer, so it has to go before the window does.
    std::unique_ptr<QtWindowOps> ops;

private Q_SLOTS:
    // Waiting until the window is exposed matters: the tests read geometry and state straight
    // away. The 600 by 400 size and the position (40, 30) are the starting values the tests
    // calculate with.
    void init() {
        window = std::make_unique<QWindow>();
        window->setFlag(Qt::FramelessWindowHint);
        window->setMinimumSize(QSize(300, 200));
        window->setGeometry(40, 30, 600, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ops = std::make_unique<QtWindowOps>(window.get());
    }
    void cleanup() {
        ops.reset();
        window.reset();
    }

    // The window works in logical units, the queries in physical pixels. At a scale of 2, 600 by
    // 400 becomes 1200 by 800. For the position just the distance from the screen's corner is
    // scaled: with the corner at (0, 0), (40, 30) becomes (80, 60), and a move by 10 physical
    // pixels is 5 logical ones.
    void queriesAnswerPhysicalPixels() {
        const double s = window->devicePixelRatio();
        QCOMPARE(ops->scaleFactor().value(), s);
        QCOMPARE(ops->outerSize().value(), QSize(qRound(600 * s), qRound(400 * s)));
        QCOMPARE(ops->outerPosition().value(),
                 window->screen()->geometry().topLeft() +
                     (QPoint(40, 30) - window->screen()->geometry().topLeft()) * s);
        QCOMPARE(ops->isMaximized().value(), false);
        QVERIFY(ops->setPhysicalPosition(ops->outerPosition().value() + QPoint(10, 0)));
        QCOMPARE(window->framePosition(), QPoint(40, 30) + QPoint(qRound(10 / s), 0));
    }

    void settersChangeTheWindow() {
        QVERIFY(ops->setSize(QSize(700, 450)));
        QCOMPARE(window->size(), QSize(700, 450));
        QVERIFY(ops->setPosition(QPoint(5, 6)));
        QCOMPARE(window->framePosition(), QPoint(5, 6));
        QVERIFY(ops->setAlwaysOnTop(true));
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Changing one window flag must leave the others alone, or the window would gain a frame
        // when put on top.
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(ops->setAlwaysOnTop(false));
        QVERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(ops->setSkipTaskbar(true)); // no taskbar offscreen: accepted and remembered
        QVERIFY(ops->skipTaskbar());

        QVERIFY(ops->center());
        const QRect avail = window->screen()->availableGeometry();
        // Centres are whole numbers, so an odd difference between window and screen size can shift
        // them by one.
        QVERIFY(qAbs(window->frameGeometry().center().x() - avail.center().x()) <= 1);
        QVERIFY(qAbs(window->frameGeometry().center().y() - avail.center().y()) <= 1);
    }

    // The compact-mode round trip depends on this order of requests working.
    void resizableAndMinimumSize() {
        QVERIFY(ops->setMinimumSize(QSize(80, 80)));
        // Fixing the size means setting both limits to the current size, 600 by 400, which
        // replaces the 80 by 80 minimum for the time being.
        QVERIFY(ops->setResizable(false));
        QCOMPARE(window->minimumSize(), window->size());
        QCOMPARE(window->maximumSize(), window->size());
        // A fixed window still takes an explicit size; its limits move with it.
        QVERIFY(ops->setSize(QSize(420, 620)));
        QCOMPARE(window->size(), QSize(420, 620));
        QCOMPARE(window->maximumSize(), QSize(420, 620));
        // A minimum set while fixed waits until the window is resizable again.
        QVERIFY(ops->setMinimumSize(QSize(1100, 700)));
        QCOMPARE(window->size(), QSize(420, 620));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^start resize: .*not resizable"));
        QVERIFY(!ops->startSystemResize(ResizeDirection::SouthEast));
        // The waiting minimum takes effect now, so the 420 by 620 window grows to 1100 by 700, and
        // the upper limit is lifted again.
        QVERIFY(ops->setResizable(true));
        QCOMPARE(window->minimumSize(), QSize(1100, 700));
        QCOMPARE(window->size(), QSize(1100, 700)); // grown to the minimum
        QVERIFY(window->maximumSize().width() > 10000);
    }

    void maximizeAndToggle() {
        QVERIFY(ops->maximize());
        // The window state may change some time after the request, so it is polled rather than
        // compared once.
        QTRY_VERIFY(ops->isMaximized().value());
        QVERIFY(ops->toggleMaximize());
        QTRY_VERIFY(!ops->isMaximized().value());
        QVERIFY(ops->toggleMaximize());
        QTRY_VERIFY(ops->isMaximized().value());
        QVERIFY(ops->toggleMaximize());

        // The last toggle took the window back to normal, so the final check shows that the
        // refused request changed nothing.
        QVERIFY(ops->setMaximizable(false));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^maximize: .*not maximizable"));
        QVERIFY(!ops->maximize());
        QVERIFY(!ops->isMaximized().value());
    }

    void resizeNotifications() {
        int a = 0, b = 0;
        const int idA = ops->addResizeListener([&] { ++a; });
        ops->addResizeListener([&] { ++b; });
        QVERIFY(ops->setSize(QSize(650, 420)));
        QTRY_VERIFY(a > 0 && b > 0);
        ops->removeResizeListener(idA);
        // The second listener stays as a witness. Once b has grown, the notification has gone out,
        // and an unchanged a proves the removal worked. Growth is tested rather than exact counts,
        // because one change may notify more than once.
        const int seenA = a, seenB = b;
        QVERIFY(ops->maximize()); // a state change notifies as well
        QTRY_VERIFY(b > seenB);
        QCOMPARE(a, seenA);
    }

    void interactiveMoveAndResizeNeedTheWindowSystem() {
        // The offscreen platform has no window manager to hand the pointer to: both report it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^start move: "));
        QVERIFY(!ops->startSystemMove());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^start resize: "));
        QVERIFY(!ops->startSystemResize(ResizeDirection::North));
    }

    void monitors() {
        const auto current = ops->currentMonitor();
        // Two separate answers: ok() says the query worked, has_value() that the window is on a
        // monitor.
        QVERIFY(current.ok() && current.value().has_value());
        QCOMPARE(*current.value(), QtWindowOps::monitorOf(window->screen()));
        const QRect logical = window->screen()->geometry();
        // Monitor sizes are physical: an 800 by 600 logical screen at a scale of 2 must be
        // reported as 1600 by 1200.
        QCOMPARE(current.value()->geometry.size(),
                 QSize(qRound(logical.width() * window->screen()->devicePixelRatio()),
                       qRound(logical.height() * window->screen()->devicePixelRatio())));
        QCOMPARE(ops->availableMonitors().value().size(), QGuiApplication::screens().size());
    }

    void withoutAWindowEveryOperationFails() {
        QtWindowOps none;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^set size: there is no main window"));
        QVERIFY(!none.setSize(QSize(10, 10)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^outer size: "));
        QVERIFY(!none.outerSize());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^current monitor: "));
        QVERIFY(!none.currentMonitor());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^set size: size must be positive"));
        // This call uses the operations that do have a window, so the refusal comes from the zero
        // width and not from a missing window.
        QVERIFY(!ops->setSize(QSize(0, 10)));
    }
};

KUMOPAD_TEST(WindowOpsTest)
#include "tst_windowops.moc"
