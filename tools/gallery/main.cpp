// Renders the gallery pages to PNG files so glyphs and tokens can be looked at without the app.
//
//   kumopad-gallery [--page Name] [--set property=value]... [output folder]
//
// Every *.qml page in this folder is compiled in; each is rendered once with `dark: true` and once
// with `dark: false`, to <folder>/<page name in lower case>-dark.png and -light.png. A page may
// declare `property string picture`: it receives a sample picture as an "img:" icon value.

#include "views/qmlmodules.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

KUMOPAD_IMPORT_QML_MODULES()

namespace {

// A wide picture with a circle in its middle: cover-cropping keeps the circle, and the corners show
// the rounding.
QString samplePicture() {
    QImage image(96, 64, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 96, 64);
    gradient.setColorAt(0, QColor("#ff8fd6"));
    gradient.setColorAt(1, QColor("#8fd0ff"));
    p.fillRect(image.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor("#f3f04a"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(48, 32), 16, 16);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("img:data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QVariant parseValue(const QString &text) {
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number;
    if (text == u"true" || text == u"false")
        return text == u"true";
    return text;
}

bool renderPage(QQmlEngine &engine, const QString &page, bool dark, const QVariantMap &settings,
                const QString &outFile) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/%1.qml").arg(page)));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(page), qPrintable(component.errorString()));
        return false;
    }
    QVariantMap initial = settings;
    initial.insert(QStringLiteral("dark"), dark);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(initial));
    auto *item = qobject_cast<QQuickItem *>(object.get());
    if (!item) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(page), qPrintable(component.errorString()));
        return false;
    }
    if (item->property("picture").isValid())
        item->setProperty("picture", samplePicture());
    QQuickWindow window;
    item->setParentItem(window.contentItem());
    window.resize(qCeil(item->width()), qCeil(item->height()));
    window.show();
    const QImage shot = window.grabWindow();
    if (shot.isNull() || !shot.save(outFile)) {
        std::fprintf(stderr, "%s: could not write %s\n", qPrintable(page), qPrintable(outFile));
        return false;
    }
    std::printf("%s\n", qPrintable(outFile));
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Software rendering works on every machine, including offscreen ones without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("page"), QStringLiteral("Render only this page."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("set"), QStringLiteral("Set a page property."),
                      QStringLiteral("property=value")});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Output folder."));
    parser.process(app);

    QVariantMap settings;
    for (const QString &assignment : parser.values(QStringLiteral("set"))) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0) {
            std::fprintf(stderr, "--set expects property=value\n");
            return 2;
        }
        settings.insert(assignment.first(eq), parseValue(assignment.sliced(eq + 1)));
    }
    const QString folder = parser.positionalArguments().value(0, QStringLiteral("shots"));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    QStringList pages;
    for (const QString &file : QDir(QStringLiteral(":/gallery")).entryList({"*.qml"}))
        pages << file.chopped(4);
    if (parser.isSet(QStringLiteral("page")))
        pages = {parser.value(QStringLiteral("page"))};

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/")); // the Kumopad module lives at qrc:/Kumopad/
    bool ok = true;
    for (const QString &page : pages) {
        for (const bool dark : {true, false}) {
            const QString name =
                QStringLiteral("%1-%2.png").arg(page.toLower(), dark ? "dark" : "light");
            ok = renderPage(engine, page, dark, settings, QDir(folder).filePath(name)) && ok;
        }
    }
    return ok ? 0 : 1;
}
