#pragma once

// For the fuzz targets on the stored configuration: in-memory stores kept for the whole run
// (opening one per input would dominate the run), emptied for each input.

#include "fuzzsupport.h"
#include "storage/kvstore.h"

#include <memory>

namespace kumopad::fuzz {

// Store 0 or 1, empty.
inline KvStore &freshStore(int which) {
    static std::unique_ptr<KvStore> stores[2] = {KvStore::open(QStringLiteral(":memory:")),
                                                 KvStore::open(QStringLiteral(":memory:"))};
    FUZZ_CHECK(stores[which]);
    KvStore &kv = *stores[which];
    for (const QString &k : kv.keys())
        kv.remove(k);
    return kv;
}

} // namespace kumopad::fuzz
