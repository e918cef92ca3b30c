/*
 * Scans line by line without tracking braces, taking the quoted value that follows a "path" key
 * standing first on its line.
 */
#include "host/vdf.h"

#include <QStringView>

namespace kumopad {

QStringList vdfLibraryPaths(const QString &text) {
    static constexpr QStringView key = u"\"path\"";
    QStringList paths;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed(); // also drops the carriage return of CRLF files
        if (!line.startsWith(key))
            continue;
        // The next two quotes bound the value, so tabs or spaces before it do not matter; a line
        // lacking either quote is skipped.
        const QStringView rest = line.mid(key.size());
        const qsizetype open = rest.indexOf(u'"');
        if (open < 0)
            continue;
        const qsizetype close = rest.indexOf(u'"', open + 1);
        if (close < 0)
            continue;
        QString value = rest.mid(open + 1, close - open - 1).toString();
        value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        paths << value;
    }
    return paths;
}

} // namespace kumopad
