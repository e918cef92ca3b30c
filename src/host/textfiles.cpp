/*
 * Moves whole texts between disk and memory as UTF-8, handing failures back as error results. Both
 * directions check the file name before they touch the disk. Reading then loads and decodes
 * strictly, while writing fills a temporary file that takes the target's place only at the commit.
 */
#include "host/textfiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace kumopad {

bool hasJsonExtension(const QString &path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Without a dot the index is -1, and at 0 there is no stem: ".json" is refused, "a.JSON"
    // passes.
    if (dot <= 0 || name == QLatin1String(".."))
        return false;
    return name.mid(dot + 1).compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

namespace {
const QString onlyJsonError = QStringLiteral("Only .json files are allowed");
}

Result<QString> readTextFile(const QString &path) {
    if (!hasJsonExtension(path))
        return Result<QString>::failure(onlyJsonError);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Result<QString>::failure(file.errorString());
    // Stateless makes a character cut off at the end of the file an error. Decoding happens on
    // conversion to QString, so hasError() counts only after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Result<QString>::failure(QStringLiteral("the file is not valid UTF-8 text"));
    return Result<QString>::success(std::move(text));
}

Status writeTextFile(const QString &path, const QString &contents) {
    if (!hasJsonExtension(path))
        return failed(onlyJsonError);
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // An exported configuration holds the VTube Studio tokens: readable by its owner only, set
    // before anything is written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting() sets an error text of its own, so the cause is copied first.
        const QString error = file.errorString();
        file.cancelWriting();
        return failed(error);
    }
    const QByteArray bytes = contents.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return failed(error);
    }
    if (!file.commit())
        return failed(file.errorString());
    return succeeded();
}

} // namespace kumopad
