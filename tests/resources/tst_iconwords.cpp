/*
 * Checks iconWords(), which turns an icon id into words that can be read out in a chosen language.
 * One test pins single readings and the fallbacks, the other walks the whole icon set in each
 * language to make sure that no two icons read alike. They depend on the same word choices, so a
 * changed keyword can break the reading of another icon.
 */
#include "resources/icons.h"
#include "resources/iconwords.h"
#include "resources/texts.h"

#include "testmain.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace kumopad;

class IconWordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAnIconAsWords_data() {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("words");
        QTest::newRow("English") << "f-smile"
                                 << "English"
                                 << "smile";
        QTest::newRow("Chinese") << "f-smile"
                                 << "中文"
                                 << "笑";
        QTest::newRow("Japanese") << "f-smile"
                                  << "日本語"
                                  << "えがお";
        QTest::newRow("other language reads English") << "f-smile"
                                                      << "Klingon"
                                                      << "smile";
        // f-dizzy keeps its own word; the x-eyes face, whose first English keyword is
        // "dizzy" too, reads its next one.
        QTest::newRow("own id word first") << "f-dizzy"
                                           << "English"
                                           << "dizzy";
        QTest::newRow("taken word skipped") << "f-xeyes"
                                            << "English"
                                            << "x eyes";
        // An id that is not in the set still gives words: the letter prefix goes and the hyphen
        // becomes a space.
        QTest::newRow("unknown id") << "z-paper-plane"
                                    << "English"
                                    << "paper plane";
    }
    void readsAnIconAsWords() {
        QFETCH(QString, icon);
        QFETCH(QString, language);
        QFETCH(QString, words);
        QCOMPARE(iconWords(icon, language), words);
    }

    // A reader tells every icon of the picker apart, in every language, and hears no id.
    void picker_data() {
        QTest::addColumn<QString>("language");
        // The literals are UTF-8, so they serve as row names as they are and are converted for the
        // column.
        for (const char *language : {"English", "中文", "日本語"})
            QTest::newRow(language) << QString::fromUtf8(language);
    }
    void picker() {
        QFETCH(QString, language);
        // Finds a family prefix such as the f- of f-smile, the sign of a raw id. The reading "x
        // eyes" passes because a space follows the letter.
        static const QRegularExpression id(QStringLiteral("^[a-z]-"));
        // Maps each reading to the icon that took it, so that a clash can name both icons.
        QHash<QString, QString> seen;
        // Covers the whole set, interface icons included, and not only the icons offered in the
        // picker.
        for (const QString &icon : icons::iconIds()) {
            const QString words = iconWords(icon, language);
            QVERIFY2(!words.isEmpty() && !id.match(words).hasMatch(), qPrintable(icon));
            QVERIFY2(
                !seen.contains(words),
                qPrintable(
                    QStringLiteral("%1 and %2 both read %3").arg(seen.value(words), icon, words)));
            seen.insert(words, icon);
        }
    }
};

KUMOPAD_TEST(IconWordsTest)
#include "tst_iconwords.moc"
