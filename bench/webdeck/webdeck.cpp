/*
 * Builds one self-contained HTML page from a deck model, with the stylesheet and script inlined so
 * that it asks for no other resource. The hotkeys are read once and sorted into tiles by category,
 * then the categories are turned into tabs and headed groups, and last everything is put into a
 * page template. The script then runs in the browser, where it measures the names and logs the two
 * timings.
 */
#include "webdeck.h"

#include <QRegularExpression>
#include <QStringList>

namespace kumopad::bench {

namespace {

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// At 1440 px wide the deck column gets 1440 - 32 padding - 48 gaps - 84 - 240 - 256 = 780 px. The
// min-height: 0 on .deck and .grid lets them shrink below their content, so the tiles scroll
// inside .grid; without it they would run past the window and be cut off, as body hides overflow.
const char *const kStyle = R"(
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; background: #f3f2f5; color: #18171c;
  font: 13px "Noto Sans", "Noto Sans CJK SC", sans-serif; overflow: hidden; }
.shell { display: grid; grid-template-columns: 84px 240px 1fr 256px; grid-template-rows: 132px 1fr;
  gap: 16px; height: 100%; padding: 16px; }
.top { grid-column: 1 / 5; display: flex; align-items: center; gap: 16px; }
.avatar { width: 120px; height: 120px; border-radius: 60px; background: #ece8f8; }
.title h1 { margin: 0; font-size: 28px; }
.status { color: #6d6a77; }
.search { margin-left: auto; width: 230px; height: 36px; border: 1px solid #dddae3; border-radius: 12px;
  background: #fff; padding: 8px 12px; color: #9a97a3; }
.rail { display: flex; flex-direction: column; justify-content: flex-end; gap: 12px; }
.rail button { height: 60px; border-radius: 14px; border: 1px solid #dddae3; background: #fff; }
.card { background: #fff; border: 1px solid #e4e1ea; border-radius: 20px; padding: 20px;
  box-shadow: 0 2px 10px rgba(20, 10, 40, 0.06); }
.aside { display: flex; flex-direction: column; gap: 16px; }
.live .count { font-size: 56px; font-weight: 700; }
.live button { width: 100%; height: 38px; border-radius: 10px; background: #111; color: #fff; border: 0; }
.deck { display: flex; flex-direction: column; min-height: 0; }
.tabs { display: flex; gap: 6px; overflow: hidden; white-space: nowrap; margin: 10px 0; }
.tab { border: 1px solid #dddae3; border-radius: 10px; padding: 4px 10px; }
.tab.on { background: #111; color: #fff; }
.grid { overflow-y: auto; min-height: 0; flex: 1; }
.head { margin: 12px 0 8px; font-weight: 700; color: #6d6a77; }
.tiles { display: grid; grid-template-columns: repeat(auto-fill, 112px); gap: 8px; }
.tile { height: 116px; border: 1px solid #e4e1ea; border-radius: 14px; background: #f7f6f9;
  display: flex; flex-direction: column; align-items: center; padding: 10px; transition: transform 0.15s; }
.tile:hover { transform: scale(1.02); }
.icon { width: 26px; height: 26px; margin: 14px 0 8px; border-radius: 6px; border: 2px solid #18171c; }
.name { width: 92px; overflow: hidden; white-space: nowrap; font-weight: 600; }
.name span { display: inline-block; }
.tile:hover .name span { animation: scroll 4.8s ease-in-out 0.25s infinite; }
@keyframes scroll { 0%, 100% { transform: translateX(0); }
  50% { transform: translateX(calc(-1 * var(--overflow, 0px))); } }
.key { color: #9a97a3; font-size: 12px; }
.actions h2, .deck h2 { margin: 0; font-size: 15px; }
)";

// This runs in the head, before the tiles are parsed, so measuring waits for DOMContentLoaded. A
// name 140 px wide in its 92 px box gets --overflow 48px, the distance the hover animation moves
// it; one that fits gets 0 and stays still. The buffered flag also delivers a paint that came
// before the observer. The second nested frame callback runs only after the frame holding the
// tiles has been handled.
const char *const kScript = R"(
new PerformanceObserver((list) => {
  for (const e of list.getEntries())
    if (e.name === 'first-paint')
      console.log('kumopad-webdeck first-paint ' + Math.round(performance.timeOrigin + e.startTime));
}).observe({type: 'paint', buffered: true});
window.addEventListener('DOMContentLoaded', () => {
  for (const n of document.querySelectorAll('.name span'))
    n.style.setProperty('--overflow', Math.max(0, n.scrollWidth - n.parentNode.clientWidth) + 'px');
  requestAnimationFrame(() => requestAnimationFrame(() =>
    console.log('kumopad-webdeck deck ' + Date.now())));
});
)";

} // namespace

QString webDeckPage(const Json &model) {
    // Categories as the program reads them: the 【...】 prefix of the name.
    static const QRegularExpression prefix(QStringLiteral("^【([^】]*)】\\s*"));
    // Keeps categories in the order they first appear, since QHash has no stable order to iterate
    // in.
    QStringList order;
    QHash<QString, QStringList> tiles;
    // A named object, because the reference below may bind to it and must stay valid to the end of
    // the function.
    const Json empty = Json::array();
    const Json &hotkeys = model.contains("hotkeys") ? model["hotkeys"] : empty;
    for (const Json &h : hotkeys) {
        const QString name = QString::fromStdString(h.value("name", std::string()));
        const QRegularExpressionMatch m = prefix.match(name);
        // "【Face】 Smile" gives "Face". A name without the prefix and one with empty brackets both
        // give an empty category and share a group.
        const QString category = m.hasMatch() ? m.captured(1) : QString();
        // Must come before the append below, because tiles[category] creates the entry and the
        // category would then never reach the order list.
        if (!tiles.contains(category))
            order << category;
        // The tile shows the full name, prefix included.
        tiles[category] << QStringLiteral("<div class=\"tile\"><div class=\"icon\"></div>"
                                          "<div class=\"name\"><span>%1</span></div>"
                                          "<div class=\"key\">—</div></div>")
                               .arg(escaped(name));
    }
    // The tabs are only drawn: "All" stays selected, as the script handles no clicks.
    QString tabs = QStringLiteral("<span class=\"tab on\">All</span>");
    QString groups;
    for (const QString &c : order) {
        tabs +=
            QStringLiteral("<span class=\"tab\">%1 %2</span>").arg(escaped(c)).arg(tiles[c].size());
        groups += QStringLiteral("<div class=\"head\">%1</div><div class=\"tiles\">%2</div>")
                      .arg(escaped(c), tiles[c].join(QString()));
    }
    const QString title = QString::fromStdString(model.value("modelName", std::string()));
    // The first arg call fills %1 to %3, the next both places of %4, the last %5 and %6. Later
    // calls scan the text already inserted, so a percent sign followed by a digit in the
    // stylesheet or script would be taken for a place marker. Both must also stay within Latin-1.
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>Web deck</title>"
               "<style>%1</style><script>%2</script></head><body><div class=\"shell\">"
               "<div class=\"top\"><div class=\"avatar\"></div><div class=\"title\"><h1>%3</h1>"
               "<div class=\"status\">1/1 connected · %4 hotkeys</div></div>"
               "<div class=\"search\">Search hotkeys</div></div>"
               "<div class=\"rail\"><button>Scan</button><button>Timer</button></div>"
               "<div class=\"aside\"><div class=\"card live\"><div>Live status</div>"
               "<div class=\"count\">0</div><div>buttons on</div><button>Reset all</button></div>"
               "<div class=\"card\">Instances<br>VTS :8001 Main</div></div>"
               "<div class=\"card deck\"><h2>Hotkeys %4</h2><div class=\"tabs\">%5</div>"
               "<div class=\"grid\">%6</div></div>"
               "<div class=\"card actions\"><h2>Actions</h2></div></div></body></html>")
        .arg(QString::fromLatin1(kStyle), QString::fromLatin1(kScript), escaped(title))
        .arg(hotkeys.size())
        .arg(tabs, groups);
}

} // namespace kumopad::bench
