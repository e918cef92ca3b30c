/*
 * Runs the interface's commands by name and supplies the two that read and write text files. A
 * call is first checked against the signature table, then its handler is looked up and awaited, so
 * handlers can use their declared string arguments without checking them again. Failures come back
 * as error texts in the result. A declared command that has no handler yet is answered as not
 * available.
 */
#include "host/commandtable.h"

#include "host/modellookup.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace kumopad {

bool CommandTable::setHandler(const QString &command, Handler handler) {
    if (!findCommandSignature(command) || !handler)
        return false;
    m_handlers[command] = std::move(handler);
    return true;
}

bool CommandTable::setSyncHandler(const QString &command, SyncHandler handler) {
    // Checked before wrapping, because the lambda below is never empty itself and setHandler could
    // not notice a missing function inside it.
    if (!handler)
        return false;
    // The task runs to completion inside the call, so the closure outlives the coroutine.
    return setHandler(command, [fn = std::move(handler)](Json args) -> QCoro::Task<Result<Json>> {
        co_return fn(args);
    });
}

bool CommandTable::hasHandler(const QString &command) const {
    return m_handlers.find(command) != m_handlers.end();
}

void CommandTable::registerFileCommands() {
    setSyncHandler(QStringLiteral("read_text_file"), [](const Json &args) {
        // Relies on the check in invoke: operator[] on a const Json is undefined for a missing
        // key.
        Result<QString> text = readTextFile(toQt(args["path"].get<std::string>()));
        if (!text)
            return Result<Json>::failure(text.error());
        return Result<Json>::success(Json(toStd(text.value())));
    });
    setSyncHandler(QStringLiteral("write_text_file"), [](const Json &args) {
        Status written = writeTextFile(toQt(args["path"].get<std::string>()),
                                       toQt(args["contents"].get<std::string>()));
        if (!written)
            return Result<Json>::failure(written.error());
        return Result<Json>::success(Json(nullptr));
    });
}

// Name and arguments are taken by value, as the coroutine may be suspended after the caller's own
// objects are gone.
QCoro::Task<Result<Json>> CommandTable::invoke(QString command, Json args) const {
    if (std::optional<QString> error = commandCallError(command, args))
        co_return Result<Json>::failure(*error);
    auto it = m_handlers.find(command);
    if (it == m_handlers.end())
        co_return Result<Json>::failure(QStringLiteral("command %1 is not available").arg(command));
    // A copy, so replacing the handler while this call awaits cannot destroy its closure.
    Handler handler = it->second;
    co_return co_await handler(std::move(args));
}

bool hasJsonExtension(const QString &path) {
    // Both separators count on every platform. "d\Save.JSON" leaves "Save.JSON", whose dot at 4
    // gives "JSON" and passes; "a.json/x" leaves "x" and fails; ".json" has its dot at 0, so no
    // stem, and fails.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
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
    // readAll can return the bytes it got before an error, so a partial read is caught here and
    // not passed on as the whole file.
    if (file.error() != QFileDevice::NoError)
        return Result<QString>::failure(file.errorString());
    // Stateless turns a character cut off at the end of the file into an error. The decoding runs
    // when the result becomes a QString, so hasError must be asked after that.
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
        // The text is saved first, since cancelWriting sets an error of its own.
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

Json modelNotFoundResult() { return toJson(ModelLookupResult{}); }

} // namespace kumopad
