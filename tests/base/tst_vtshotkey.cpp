#include "base/vtshotkey.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;

class VtsHotkeyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A name as VTube Studio reports it, and what the program keeps of it: short names whole,
    // long ones cut to the limit with an ellipsis, never through a surrogate pair.
    void nameIsKeptShort_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        const qsizetype max = VtsHotkey::maxNameLength;
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << QStringLiteral("Happy face") << QStringLiteral("Happy face");
        QTest::newRow("at the limit") << QString(max, u'a') << QString(max, u'a');
        QTest::newRow("one over") << QString(max + 1, u'a') << QString(max - 1, u'a') + ellipsis;
        QTest::newRow("a megabyte")
            << QString(1 << 20, u'b') << QString(max - 1, u'b') + ellipsis;
        // The cut would fall between the halves of U+1F600.
        const QString face = QStringLiteral("\U0001F600");
        QTest::newRow("pair at the cut")
            << QString(max - 2, u'c') + face + QStringLiteral("tail")
            << QString(max - 2, u'c') + ellipsis;
    }
    void nameIsKeptShort() {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        const VtsHotkey h = VtsHotkey::fromJson(
            Json{{"hotkeyID", "h1"}, {"name", toStd(name)}, {"type", "ToggleExpression"}});
        QCOMPARE(h.name, kept);
        QVERIFY(h.name.size() <= VtsHotkey::maxNameLength);
        QCOMPARE(h.hotkeyID, QStringLiteral("h1")); // the id is never touched
    }
};

KUMOPAD_TEST(VtsHotkeyTest)
#include "tst_vtshotkey.moc"
