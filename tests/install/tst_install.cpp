// Installs the build into a temporary prefix, as a package would lay it out, and checks what a
// desktop needs of it: the menu entry, the icons, the metainfo and a program that starts.

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// The menu entry, the metainfo and the icons all carry this id in their file names, so the paths
// below are built from it.
const QString appId = QStringLiteral("com.tokinoyastudio.kumopad");

// Gives a null string on failure; callers notice it by checking the text or the values taken from
// it.
QString readText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The value of `key` in the [Desktop Entry] group, or a null string when it is not there.
QString desktopValue(const QString &text, const QString &key) {
    // The action groups have Exec lines of their own, so a match counts only while the last header
    // seen was the main one. The = must follow the key directly, which also leaves out translated
    // keys such as Name[de]. For Exec, "Exec=kumopad" is cut after five characters and gives
    // "kumopad".
    bool inMainGroup = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'['))
            inMainGroup = line == u"[Desktop Entry]";
        else if (inMainGroup && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

// initTestCase fills the prefix once and the other tests read from it, so none of them may change
// the installed tree. Qt Test runs that slot first and leaves out the rest when it fails or skips.
// The folder is deleted together with this object.
class InstallTest : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;

    QString installed(const QString &relative) const {
        return QDir(prefix.path()).filePath(relative);
    }

private Q_SLOTS:
    void initTestCase() {
#ifdef Q_OS_WIN
        QSKIP("checks the freedesktop layout of the Unix build");
#endif
        QVERIFY(prefix.isValid());
        QProcess install;
        // Merged so that the failure message below shows error output along with normal output.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // The command and the build folder are compiled in as string literals. --prefix replaces
        // the install prefix chosen when the build was configured.
        install.start(QStringLiteral(KUMOPAD_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(KUMOPAD_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        // A crashed process has no meaningful exit code, so the exit status is checked along with
        // it.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void installedFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("iconSize"); // 0: not a bitmap icon

        QTest::newRow("program") << u"bin/kumopad"_s << 0;
        QTest::newRow("menu entry") << u"share/applications/%1.desktop"_s.arg(appId) << 0;
        QTest::newRow("metainfo") << u"share/metainfo/%1.metainfo.xml"_s.arg(appId) << 0;
        QTest::newRow("scalable icon")
            << u"share/icons/hicolor/scalable/apps/%1.svg"_s.arg(appId) << 0;
        QTest::newRow("licence") << u"share/doc/kumopad/copyright"_s << 0;
#if KUMOPAD_DBUS_INTERFACE
        // The row exists only in builds that have the interface, since other builds do not install
        // the file.
        QTest::newRow("session-bus interface")
            << u"share/dbus-1/interfaces/%1.Remote.xml"_s.arg(appId) << 0;
#endif
        // Both %1 take the size and %2 the id, so size 16 looks in hicolor/16x16/apps.
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("icon %d", size)
                << u"share/icons/hicolor/%1x%1/apps/%2.png"_s.arg(size).arg(appId) << size;
    }
    void installedFiles() {
        QFETCH(QString, path);
        QFETCH(int, iconSize);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        QVERIFY(info.size() > 0);
        if (path.startsWith(u"bin/"))
            QVERIFY(info.isExecutable());
        if (iconSize > 0) {
            // A size folder must hold a picture of that size, or desktops scale the wrong one.
            const QImage image(info.filePath());
            // A picture that cannot be decoded has size 0 x 0, so a broken file fails here as
            // well.
            QCOMPARE(image.size(), QSize(iconSize, iconSize));
        }
    }

    // The menu entry, the metainfo and the icon theme have to agree on one name, and that name is
    // the one the running program reports (QGuiApplication::desktopFileName), or docks and
    // software centres cannot match the window to its entry.
    void namesAgree() {
        const QString desktop = readText(installed(u"share/applications/%1.desktop"_s.arg(appId)));
        QVERIFY(!desktop.isEmpty());
        QCOMPARE(desktopValue(desktop, u"Type"_s), u"Application"_s);
        QCOMPARE(desktopValue(desktop, u"Icon"_s), appId);
        // Exec may carry arguments after the program, so only the first word is taken and looked
        // up in bin.
        const QString exec = desktopValue(desktop, u"Exec"_s).section(u' ', 0, 0);
        QVERIFY(QFileInfo(installed(u"bin/"_s + exec)).isExecutable());

        QFile metainfo(installed(u"share/metainfo/%1.metainfo.xml"_s.arg(appId)));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&metainfo);
        QString id, launchable, binary;
        // readElementText moves the reader on to the closing tag. Nesting is not looked at, so the
        // last element of a given name wins.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"id")
                id = xml.readElementText();
            else if (xml.name() == u"launchable")
                launchable = xml.readElementText();
            else if (xml.name() == u"binary")
                binary = xml.readElementText();
        }
        // atEnd() also turns true on a parse error, so only this check tells a complete document
        // from a broken one.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, appId);
        QCOMPARE(launchable, appId + u".desktop"_s);
        QCOMPARE(binary, exec);
    }

    // The desktop's own checkers, where installed (scripts/deps.sh installs them).
    void validators_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("menu entry")
            << u"desktop-file-validate"_s
            << QStringList{installed(u"share/applications/%1.desktop"_s.arg(appId))};
        // --no-net keeps the check from following the links in the metainfo, so it works without a
        // network.
        QTest::newRow("metainfo") << u"appstreamcli"_s
                                  << QStringList{
                                         u"validate"_s, u"--no-net"_s,
                                         installed(u"share/metainfo/%1.metainfo.xml"_s.arg(appId))};
    }
    void validators() {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        // A machine without the checker skips the row and does not fail it.
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QSKIP(qPrintable(tool + u" is not installed"_s));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(program, arguments);
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }

    // The installed copy, not the one in the build folder, comes up to its first frame and keeps
    // its settings in the XDG data folder.
    void installedProgramStarts() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString runtime = home.filePath(u"run"_s);
        const QString data = home.filePath(u"data"_s);
        QVERIFY(QDir().mkpath(runtime));
        // The XDG rules require the runtime folder to be accessible to its owner only.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These would point the program at the real user's folders even with a changed HOME. Once
        // they are removed, the XDG defaults fall under the temporary one.
        for (const char *name :
             {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "KUMOPAD_TEST_CHILD",
              "DBUS_SESSION_BUS_ADDRESS"}) // never the user's own session bus
            env.remove(QString::fromLatin1(name));
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"XDG_DATA_HOME"_s, data);
        // Lets Qt run without a display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.setWorkingDirectory(home.path());
        app.start(installed(u"bin/kumopad"_s), {});
        QVERIFY(app.waitForStarted(10000));
        QByteArray output;
        // Each call drains what has arrived so far, so the text is collected in output and not
        // searched piece by piece. An early exit also ends the wait, which saves the full minute;
        // the next check then tells it from success.
        auto sawFirstFrame = [&] {
            output += app.readAll();
            return output.contains("[frames] first frame shown") ||
                   app.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sawFirstFrame(), 60000);
        QVERIFY2(app.state() == QProcess::Running, output.constData());
        QVERIFY2(output.contains("Kumopad " KUMOPAD_VERSION), output.constData());

        const QString folder = QDir(data).filePath(u"Tokinoya Studio/Kumopad"_s);
        const QFileInfo store(QDir(folder).filePath(u"kumopad.sqlite3"_s));
        QVERIFY2(store.isFile(), qPrintable(store.filePath()));
        // Only the two forbidden bits are looked at, so the owner's own permissions do not matter.
        QCOMPARE(store.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY(QFileInfo(QDir(folder).filePath(u"kumopad.log"_s)).isFile());

        // The menu entry's actions are commands to the copy that runs, and they work on it.
        const QString desktop = readText(installed(u"share/applications/%1.desktop"_s.arg(appId)));
        // Desktop lists usually end in a semicolon, which would otherwise leave an empty last
        // action.
        const QStringList actions =
            desktopValue(desktop, u"Actions"_s).split(u';', Qt::SkipEmptyParts);
        QCOMPARE(actions, (QStringList{u"reset"_s, u"compact"_s, u"show"_s}));
        for (const QString &action : actions) {
            const QString group = u"[Desktop Action %1]"_s.arg(action);
            const qsizetype at = desktop.indexOf(group);
            QVERIFY2(at >= 0, qPrintable(group));
            // Takes the first Exec line after the group's header, up to the end of that line. If
            // the group had none, the line of a later group would be picked up, and the comparison
            // with the action's name would fail.
            const QString exec = desktop.mid(at).section(u"\nExec="_s, 1).section(u'\n', 0, 0);
            QCOMPARE(exec, u"kumopad "_s + action);
            // Uses the same environment as the running copy, so both share the temporary home,
            // runtime and data folders.
            QProcess command;
            command.setProcessEnvironment(env);
            // Everything after the first space is passed as one argument, which suits actions of a
            // single word.
            command.start(installed(u"bin/"_s + exec.section(u' ', 0, 0)), {exec.section(u' ', 1)});
            QVERIFY(command.waitForFinished(30000));
            QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());
        }

        // Asks the program to quit and kills it only after ten seconds. If a check above fails,
        // this is not reached; app is then destroyed before home, and its destructor ends the
        // process before the folder is deleted.
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
};

// Stands before the moc include, which needs the complete class above it.
KUMOPAD_TEST(InstallTest)
#include "tst_install.moc"
