// Steam's libraryfolders.vdf on arbitrary text.

#include "fuzzsupport.h"
#include "host/vdf.h"

#include <cstddef>
#include <cstdint>

using namespace kumopad;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList paths = vdfLibraryPaths(text);
    // One path at most per line, and a value ends at its closing quote.
    FUZZ_CHECK(paths.size() <= text.count(QLatin1Char('\n')) + 1);
    for (const auto &p : paths) {
        FUZZ_CHECK(!p.contains(QLatin1Char('"')));
        FUZZ_CHECK(!p.contains(QLatin1Char('\n')));
    }
    // Lines are independent: the same text with CRLF line ends gives the same paths.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    FUZZ_CHECK(vdfLibraryPaths(crlf) == paths);
    return 0;
}
