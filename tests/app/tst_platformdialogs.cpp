// Which dialogs are the desktop's own, and how the others are drawn in the program's theme.

#include "host/app/platformdialogs.h"
#include "resources/qml/themeobject.h"

#include "testmain.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

using namespace kumopad;

// Checks how a dialog gets its look, from the decision down to the finished widget. Two tables of
// cases cover the platform theme to ask for and whether a kind of dialog is left to the desktop. A
// third builds palettes from a theme and an accent and measures their contrast, and the last test
// themes real dialogs and reads back what they carry. That last test changes the process-wide
// ThemeObject, so it has to put the old settings back. The enums are declared as metatypes so that
// they can be columns in the tables.
Q_DECLARE_METATYPE(kumopad::DesktopOs)
Q_DECLARE_METATYPE(kumopad::DialogKind)
Q_DECLARE_METATYPE(kumopad::ThemeName)

namespace {

double contrast(const QColor &a, const QColor &b) {
    return contrastRatio(relativeLuminance(a), relativeLuminance(b));
}

// Restores the theme the process had when a test changed it.
struct ThemeRestorer {
    // Both settings are read by the member initialisers, so the object must be created before the
    // first setTheme or setAccent of a test; created later, it would save the changed values.
    QString theme = ThemeObject::instance()->theme();
    QString accent = ThemeObject::instance()->accentSetting();
    // The destructor does the work because a failed QVERIFY or QCOMPARE returns from the test
    // function at once, and statements at the end of the test would then be skipped.
    ~ThemeRestorer() {
        ThemeObject::instance()->setTheme(theme);
        ThemeObject::instance()->setAccent(accent);
    }
};

} // namespace

class PlatformDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first row meets all conditions and gets the portal theme. Each later row changes one
    // input of it and expects an empty request, so a failing row names the condition that is no
    // longer looked at.
    void platformThemeRequest_data() {
        QTest::addColumn<DesktopOs>("os");
        QTest::addColumn<QString>("userTheme");
        QTest::addColumn<bool>("sessionBus");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<QString>("request");
        const DesktopOs linux = DesktopOs::Linux;
        QTest::newRow("linux desktop") << linux << "" << true << true << "xdgdesktopportal";
        QTest::newRow("user's own theme kept") << linux << "kde" << true << true << "";
        QTest::newRow("no session bus") << linux << "" << false << true << "";
        QTest::newRow("no portal plugin") << linux << "" << true << false << "";
        QTest::newRow("windows") << DesktopOs::Windows << "" << true << true << "";
        QTest::newRow("macos") << DesktopOs::MacOS << "" << true << true << "";
    }
    void platformThemeRequest() {
        QFETCH(DesktopOs, os);
        QFETCH(QString, userTheme);
        QFETCH(bool, sessionBus);
        QFETCH(bool, plugin);
        QFETCH(QString, request);
        QCOMPARE(kumopad::platformThemeRequest(os, userTheme, sessionBus, plugin), request);
    }

    // For files on Linux both the theme and the portal count: xdgdesktopportal gives a native
    // dialog with the portal and a themed one without it, and an empty theme is not enough even
    // with the portal. Windows and macOS use their own file dialog although portal is false there.
    // Colour is native on macOS alone among its rows, and the message rows are themed throughout.
    void nativeOrThemed_data() {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<DesktopOs>("os");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("native");
        const DialogKind file = DialogKind::File, colour = DialogKind::Colour,
                         message = DialogKind::Message;
        const DesktopOs linux = DesktopOs::Linux, windows = DesktopOs::Windows,
                        mac = DesktopOs::MacOS;
        QTest::newRow("file, portal theme, portal")
            << file << linux << "xdgdesktopportal" << true << true;
        QTest::newRow("file, portal theme, no portal")
            << file << linux << "xdgdesktopportal" << false << false;
        QTest::newRow("file, gtk3, portal") << file << linux << "gtk3" << true << true;
        // The theme may be a colon-separated list; this one counts as native although no entry is
        // the portal theme itself.
        QTest::newRow("file, list of themes") << file << linux << "KDE:gtk3" << true << true;
        QTest::newRow("file, no theme, portal") << file << linux << "" << true << false;
        QTest::newRow("file, qt5ct, portal") << file << linux << "qt6ct" << true << false;
        QTest::newRow("file, windows") << file << windows << "" << false << true;
        QTest::newRow("file, macos") << file << mac << "" << false << true;
        // An unlisted system gets the themed dialog even when a portal is reported.
        QTest::newRow("file, other") << file << DesktopOs::Other << "" << true << false;
        QTest::newRow("colour, linux portal")
            << colour << linux << "xdgdesktopportal" << true << false;
        QTest::newRow("colour, windows") << colour << windows << "" << false << false;
        QTest::newRow("colour, macos") << colour << mac << "" << false << true;
        QTest::newRow("message, linux") << message << linux << "xdgdesktopportal" << true << false;
        QTest::newRow("message, windows") << message << windows << "" << false << false;
    }
    void nativeOrThemed() {
        QFETCH(DialogKind, kind);
        QFETCH(DesktopOs, os);
        QFETCH(QString, theme);
        QFETCH(bool, portal);
        QFETCH(bool, native);
        QCOMPARE(useNativeDialog(kind, DialogPlatform{os, theme, portal}), native);
    }

    // The palette of a theme: dark surfaces in the dark theme, legible text on them, the
    // accent as the selection, and disabled text dimmer than enabled text.
    void paletteFollowsTheTheme_data() {
        QTest::addColumn<ThemeName>("theme");
        QTest::addColumn<QString>("accent");
        QTest::newRow("light") << ThemeName::Light << "#c4b5ff";
        QTest::newRow("dark") << ThemeName::Dark << "#c4b5ff";
        // The two extra accents stress the text on a selection from both ends. By the WCAG formula
        // white has a contrast of about 13 on #202a6b but only about 1.2 on #f3f04a, while black
        // has about 1.6 and 17, so neither white nor black can serve both.
        QTest::newRow("dark, navy accent") << ThemeName::Dark << "#202a6b";
        QTest::newRow("light, yellow accent") << ThemeName::Light << "#f3f04a";
    }
    void paletteFollowsTheTheme() {
        QFETCH(ThemeName, theme);
        QFETCH(QString, accent);
        const ThemeTokens t = themeTokens(theme, accent);
        const QPalette p = dialogPalette(t);
        const bool dark = theme == ThemeName::Dark;
        for (const QPalette::ColorRole surface :
             {QPalette::Window, QPalette::Base, QPalette::Button}) {
            // Comparing the result with dark tests both directions: dark surfaces must lie below a
            // luminance of 0.2 and light ones at 0.2 or above.
            QCOMPARE(relativeLuminance(p.color(surface)) < 0.2, dark);
            // A surface that is not fully opaque would mix with what lies behind it, and the
            // contrasts measured below would not be the ones seen.
            QCOMPARE(p.color(surface).alpha(), 255);
        }
        // Each text role is measured against the surface it is drawn on, and a failure prints the
        // numbers of the two roles.
        for (const auto &[text, behind] :
             {std::pair{QPalette::WindowText, QPalette::Window},
              std::pair{QPalette::Text, QPalette::Base},
              std::pair{QPalette::ButtonText, QPalette::Button},
              std::pair{QPalette::HighlightedText, QPalette::Highlight},
              std::pair{QPalette::ToolTipText, QPalette::ToolTipBase}})
            QVERIFY2(contrast(p.color(text), p.color(behind)) >= kTextContrast,
                     qPrintable(QStringLiteral("%1 on %2").arg(text).arg(behind)));
        QVERIFY(contrast(p.color(QPalette::Link), p.color(QPalette::Window)) >= kTextContrast);
        // The selection must be exactly the accent token, so legibility there has to come from the
        // choice of HighlightedText.
        QCOMPARE(p.color(QPalette::Highlight), t.accent);
        // Both groups are measured against the same surface, so only the text colour can make the
        // difference.
        QVERIFY(contrast(p.color(QPalette::Disabled, QPalette::Text), t.surface) <
                contrast(p.color(QPalette::Active, QPalette::Text), t.surface));
    }

    // What opens is what was themed: the widget dialogs take the current theme's palette, the
    // body typeface first, and are marked not native.
    void themesWidgetDialogs_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("accent");
        QTest::newRow("dark") << "dark"
                              << "#202a6b";
        QTest::newRow("light") << "light"
                               << "#f3f04a";
    }
    void themesWidgetDialogs() {
        QFETCH(QString, theme);
        QFETCH(QString, accent);
        ThemeRestorer restore;
        ThemeObject::instance()->setTheme(theme);
        ThemeObject::instance()->setAccent(accent);
        // Taken after both setters, since the tokens depend on the theme and on the accent.
        const QPalette expected = dialogPalette(ThemeObject::instance()->tokens());

        QFileDialog file(nullptr, QString(), QDir::tempPath(), QStringLiteral("JSON (*.json)"));
        QColorDialog colour(QColor(0x20, 0x2a, 0x6b));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kumopad"),
                        QStringLiteral("The settings file could not be read."), QMessageBox::Ok);
        // The explicit list type is needed because the three pointers have different types and
        // only share the base QWidget.
        for (QWidget *dialog : std::initializer_list<QWidget *>{&file, &colour, &box}) {
            themeWidgetDialog(dialog);
            QCOMPARE(dialog->palette().color(QPalette::Window), expected.color(QPalette::Window));
            QCOMPARE(dialog->palette().color(QPalette::Text), expected.color(QPalette::Text));
            // Only the first family is compared, so fallback families may follow the body
            // typeface.
            QCOMPARE(dialog->font().families().value(0), ThemeObject::instance()->bodyFont());
            QVERIFY(dialog->style());
            // Fusion draws its controls from the palette, whereas a desktop's own style may paint
            // them in its own colours and leave the palette without effect.
            QCOMPARE(dialog->style()->name().toLower(), QStringLiteral("fusion"));
            // A child label the dialog made itself draws from the same palette.
            const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
            // Without this check a dialog that had built no labels would pass, as the loop below
            // would have nothing to compare.
            QVERIFY(!labels.isEmpty());
            for (QLabel *label : labels)
                QCOMPARE(label->palette().color(QPalette::WindowText),
                         expected.color(QPalette::WindowText));
        }
        // Palette and font reach only Qt's own widgets, so these options must be set or the
        // desktop's dialog could open in place of the one themed here.
        QVERIFY(file.testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(colour.testOption(QColorDialog::DontUseNativeDialog));

        // Pictures to look at, with $KUMOPAD_RENDER_DIR.
        const QString dir = qEnvironmentVariable("KUMOPAD_RENDER_DIR");
        // An ordinary run leaves the variable unset and skips this. With it set, the two rows
        // write three pictures each, such as dialog-file-dark.png and dialog-message-light.png.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            for (const auto &[dialog, name] : {std::pair<QWidget *, const char *>{&file, "file"},
                                               {&colour, "colour"},
                                               {&box, "message"}}) {
                dialog->show();
                // The window has to be on screen before it is grabbed, so that its layout is done.
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                dialog->grab().save(QDir(dir).filePath(
                    QStringLiteral("dialog-%1-%2.png").arg(QLatin1String(name), theme)));
                dialog->hide();
            }
        }
    }
};

// The class with Q_OBJECT lives in this source file and not in a header, so the moc output has to
// be included after it.
KUMOPAD_TEST(PlatformDialogsTest)
#include "tst_platformdialogs.moc"
