/*
 * Checks which paths count as .json files and how such files are read and written as a whole. The
 * extension rule is tested on path text alone, while the other tests work on real files in a
 * temporary folder. Results are read back as raw bytes through readBytes, independently of the
 * functions under test. Failures must come with an error text, leave the disk as it was and not
 * repeat the file's contents.
 */
#include "host/textfiles.h"

#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

namespace {

// The marker text keeps a missing file apart from an empty one, which would read as an empty
// array.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TextFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jsonExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << "/tmp/a.json" << true;
        QTest::newRow("upper case") << "a.JSON" << true;
        QTest::newRow("mixed case") << "C:\\Users\\me\\backup.JsOn" << true;
        QTest::newRow("two dots") << "a.b.json" << true;
        QTest::newRow("jsonl") << "a.jsonl" << false;
        // Nothing stands before the dot, so .json is the whole name and not an extension.
        QTest::newRow("hidden name only") << "/tmp/.json" << false;
        QTest::newRow("bare json") << "json" << false;
        QTest::newRow("dot-dot") << "/tmp/.." << false;
        // Only the last part of the path decides, not a folder on the way to it.
        QTest::newRow("folder named like json") << "/tmp/x.json/notes" << false;
        QTest::newRow("trailing slash") << "/tmp/x.json/" << false;
        QTest::newRow("trailing dot") << "a.json." << false;
        QTest::newRow("empty") << "" << false;
    }
    void jsonExtension() {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(hasJsonExtension(path), allowed);
    }

    void readAndWriteWholeFiles() {
        QTemporaryDir dir;
        // A file name and a text outside ASCII show that both survive the trip to disk.
        const QString path = dir.filePath("备份.json");
        const QString text = QStringLiteral("{\"label\": \"主鏡頭 Main\"}\n");

        const Status w = writeTextFile(path, text);
        QVERIFY2(w.ok(), qPrintable(w.error()));
        // Comparing bytes would also reveal a byte order mark or a changed line ending.
        QCOMPARE(readBytes(path), text.toUtf8());
        // The export carries the plugin tokens: only its owner may read it, also when an
        // existing, wider-open file is replaced.
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        // Opens the file up to everybody, so that the next write has wider permissions to take
        // away.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | others));

        // A shorter text replaces the whole previous content.
        QVERIFY(writeTextFile(path, QStringLiteral("{}")).ok());
        QCOMPARE(readBytes(path), QByteArray("{}"));
        // Masking with the four bits leaves only forbidden ones, so an empty set means that
        // neither group nor others have access.
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());

        const Result<QString> r = readTextFile(path);
        QVERIFY(r.ok());
        QCOMPARE(r.value(), QStringLiteral("{}"));
    }

    void readAndWriteFailures_data() {
        QTest::addColumn<QString>("name");        // inside the temporary folder
        QTest::addColumn<QByteArray>("existing"); // written first unless empty
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("error"); // expected part of the error text

        // An empty expected text matches any error, so this row only requires that there is one.
        QTest::newRow("read missing file") << "none.json" << QByteArray() << false << "";
        // The bytes ff and fe cannot occur in valid UTF-8, so the read has to fail and not put
        // replacement characters in their place.
        QTest::newRow("read invalid UTF-8")
            << "bad.json" << QByteArray("{\"a\":\"\xff\xfe\"}") << false << "UTF-8";
        QTest::newRow("read other extension")
            << "notes.txt" << QByteArray("secret") << false << "Only .json files are allowed";
        QTest::newRow("write other extension")
            << "notes.txt" << QByteArray("keep") << true << "Only .json files are allowed";
        // The missing folders are not created on the way.
        QTest::newRow("write into missing folder")
            << "no/such/dir/a.json" << QByteArray() << true << "";
    }
    void readAndWriteFailures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, existing);
        QFETCH(bool, writing);
        QFETCH(QString, error);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Empty means that no file is made beforehand, so a row cannot ask for an existing empty
        // file. Leaving the block closes the file and flushes it before the tested function opens
        // it.
        if (!existing.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(existing);
        }
        QString got;
        if (writing) {
            Status s = writeTextFile(path, QStringLiteral("new"));
            QVERIFY(!s.ok());
            got = s.error();
        } else {
            Result<QString> r = readTextFile(path);
            QVERIFY(!r.ok());
            got = r.error();
        }
        QVERIFY(!got.isEmpty());
        QVERIFY2(got.contains(error), qPrintable(got));
        // The row with notes.txt puts this word into the file, so finding it in the error would
        // mean that contents leaked.
        QVERIFY2(!got.contains("secret"), "file contents must not appear in errors");
        // Nothing was touched.
        QCOMPARE(readBytes(path), existing.isEmpty() ? QByteArray("<missing>") : existing);
    }
};

// The moc output has to follow the class, because Q_OBJECT is used in a .cpp file.
KUMOPAD_TEST(TextFilesTest)
#include "tst_textfiles.moc"
