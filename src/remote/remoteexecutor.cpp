/*
 * Carries out requests that reach the running program from outside and answers each with an exit
 * code and a text, or with JSON data for list and status. execute checks the argument count and
 * hands over to the method for the command, which reads the store's state, acts through the engine
 * or the services and answers at once. Hotkeys and combos take a longer path: triggerNow refuses
 * what it can straight away, and queueFire passes the rest to the fire queue, whose job checks
 * again, fires and then replies. Separately, the constructor watches the store and announces deck
 * changes in bundles through deckChanged.
 */
#include "remote/remoteexecutor.h"

#include "state/services.h"

#include "engine/engine.h"
#include "engine/hotkeyengine.h"
#include "engine/schedulerunner.h"
#include "state/appstore.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <variant>

namespace kumopad::remote {

namespace {

// The id under which the perma loop appears in runningSchedules. It shares that set with the
// schedules, so code that lists running cycles has to leave it out.
const QLatin1String permaId("__perma");

// The fields a change of which is a change of the deck as `list` shows it.
constexpr Fields deckFields = Field::CurrentModelId | Field::Instances | Field::Hotkeys |
                              Field::Combos | Field::Schedules | Field::PermaLoop |
                              Field::RunningSchedules | Field::Scanning;

// Position of `id` in a stored order; ids that are not in it go last, in their own order.
qsizetype orderPosition(const QStringList &order, const QString &id) {
    // indexOf gives -1 for a missing id, which would sort it first; order.size() is one past the
    // last real position and sorts it last.
    const qsizetype i = order.indexOf(id);
    return i < 0 ? order.size() : i;
}

// Returns the items sorted by a stored order, as pointers into `items`: they hold only while that
// list lives and is not changed. With the order [b, a] and the items a, x, b the positions are 1,
// 2 and 0, so the result is b, a, x.
template <typename T> QList<const T *> ordered(const QList<T> &items, const QStringList &order) {
    QList<const T *> out;
    for (const T &item : items)
        out << &item;
    // Ids missing from the order all compare equal, and only a stable sort keeps those in the
    // sequence they had in `items`.
    std::stable_sort(out.begin(), out.end(), [&](const T *a, const T *b) {
        return orderPosition(order, a->id) < orderPosition(order, b->id);
    });
    return out;
}

// The cycles the actions column shows (the perma loop and looping schedules are not listed).
bool isCycle(const Schedule &s) { return s.playMode == QLatin1String("times"); }

// Keeps "no value" apart from an empty string in the JSON: the first becomes null, the second "".
Json nullable(const std::optional<QString> &s) { return s ? Json(toStd(*s)) : Json(nullptr); }

// An item without a name is shown by its id, so that the message still says which one is meant.
QString quoted(const Candidate &c) {
    return QStringLiteral("%1 \"%2\"").arg(kindName(c.kind), c.name.isEmpty() ? c.id : c.name);
}

// hotkeyId holds a combo's id when the kind is "combo"; any other kind is looked up as a hotkey.
// If the item is no longer in the state, the bare id stands in for its name.
QString nameOf(const State &state, const Condition &condition) {
    if (condition.kind == QLatin1String("combo")) {
        const Combo *combo = state.combo(condition.hotkeyId);
        return QStringLiteral("combo \"%1\"").arg(combo ? combo->name : condition.hotkeyId);
    }
    const HotkeyEntry *hotkey = state.hotkey(condition.hotkeyId);
    return QStringLiteral("hotkey \"%1\"").arg(hotkey ? hotkey->name : condition.hotkeyId);
}

// Why a hotkey is refused, in words: which rule, and for a condition which one.
Response refusalAnswer(const State &state, const Candidate &item, FireOutcome outcome,
                       qint64 nowMs) {
    switch (outcome) {
    case FireOutcome::Locked:
        return answer(ExitCode::Locked, QStringLiteral("Refused: %1 is locked.").arg(quoted(item)));
    case FireOutcome::Cooling: {
        const HotkeyEntry *h = state.hotkey(item.id);
        // Both times are in milliseconds: a cooldown until 5000 asked about at 2500 gives "2.5 s
        // left". The clock is read after the refusal was decided, so the difference can already be
        // negative; the text below then shows 0.0.
        const double left =
            h && h->cooldownUntil ? double(*h->cooldownUntil - nowMs) / 1000.0 : 0.0;
        return answer(ExitCode::Cooling,
                      QStringLiteral("Refused: %1 is cooling down (%2 s left).")
                          .arg(quoted(item), QString::number(std::max(0.0, left), 'f', 1)));
    }
    case FireOutcome::ConditionsUnmet: {
        // Stays empty when no unmet condition is found, for example because the state has changed
        // since the refusal; the sentence below then ends without a reason.
        QString which;
        if (const HotkeyEntry *h = state.hotkey(item.id))
            for (const Condition &c : h->conditions)
                if (!conditionHolds(state, c)) {
                    // Names the first unmet condition in the hotkey's own order; further ones are
                    // not mentioned.
                    which = QStringLiteral(": %1 must be %2").arg(nameOf(state, c), c.state);
                    break;
                }
        return answer(
            ExitCode::ConditionsUnmet,
            QStringLiteral("Refused: a condition of %1 does not hold%2.").arg(quoted(item), which));
    }
    case FireOutcome::Unknown:
        return answer(ExitCode::UnknownName,
                      QStringLiteral("%1 is no longer in the deck.").arg(quoted(item)));
    case FireOutcome::NotDelivered:
        return answer(ExitCode::NotDelivered,
                      QStringLiteral("%1 was sent, but no VTube Studio instance accepted it.")
                          .arg(quoted(item)));
    // queueFire handles Fired itself before it comes here, so the empty Ok answer after the switch
    // mainly completes the function for the compiler.
    case FireOutcome::Fired:
        break;
    }
    return answer(ExitCode::Ok, {});
}

// Shared by the check before queueing and the checks inside the queued job, so that the caller
// gets the same code and text wherever the missing connection is noticed.
Response notConnected() {
    return answer(ExitCode::NotConnected,
                  QStringLiteral("No VTube Studio instance is connected; nothing was sent."));
}

Response usage(const QString &text) { return answer(ExitCode::Usage, text); }

// "Nothing named X", with the close names, or the whole list when it is short.
QString unknownText(const QString &what, const QString &name, const QList<Candidate> &close,
                    const QList<Candidate> &all) {
    // The longest list printed in full when nothing comes close: a deck of 12 items is written
    // out, one of 13 only gets the hint to use list.
    constexpr qsizetype shortList = 12;
    QString text = QStringLiteral("%1 named \"%2\" in the deck.").arg(what, name);
    if (!close.isEmpty())
        return text + QStringLiteral(" Close names:\n") + candidateLines(close);
    if (all.size() <= shortList)
        return text + QStringLiteral(" It has:\n") + candidateLines(all);
    return text + QStringLiteral(" 'kumopad list' shows all %1 of its items.").arg(all.size());
}

} // namespace

// Builds the list that names are matched against, in the order messages show it: hotkeys, then
// combos, then cycles. Combos and cycles share actionOrder but are sorted separately, so they are
// not interleaved here. The entries are copies and stay valid when the state changes.
QList<Candidate> deckCandidates(const State &state) {
    QList<Candidate> out;
    for (const HotkeyEntry *h : ordered(state.hotkeys, state.hotkeyOrder))
        out << Candidate{Candidate::Kind::Hotkey, h->id, h->name};
    for (const Combo *c : ordered(state.combos, state.actionOrder))
        out << Candidate{Candidate::Kind::Combo, c->id, c->name};
    for (const Schedule *s : ordered(state.schedules, state.actionOrder))
        if (isCycle(*s))
            out << Candidate{Candidate::Kind::Cycle, s->id, s->name};
    return out;
}

// Builds the data for `list` from one state; nowMs is used only to tell whether a hotkey is still
// cooling. Combos and cycles may have no lock value at all, which is written as false.
Json deckJson(const State &state, qint64 nowMs) {
    Json model = nullptr;
    if (state.currentModelId) {
        // Taken from the first instance that has the current model loaded and knows its name. If
        // there is none, the model is still written, with its id and an empty name.
        QString name;
        for (const auto &inst : state.instances)
            if (inst.modelId == state.currentModelId && inst.modelName) {
                name = *inst.modelName;
                break;
            }
        model = Json{{"id", toStd(*state.currentModelId)}, {"name", toStd(name)}};
    }
    // A hotkey keeps its category's id; people and scripts know the category by its name.
    const auto categoryName = [&](const std::optional<QString> &id) -> Json {
        if (!id)
            return nullptr;
        for (const Category &c : state.categories)
            if (c.id == *id)
                return toStd(c.name);
        // The id points to a category that is not in the list: pass the id on instead of hiding
        // that there is one.
        return toStd(*id);
    };
    // Starts as an explicit array so that an empty deck is written as []; a plain Json value would
    // stay null if nothing were pushed. The other lists here do the same.
    Json hotkeys = Json::array();
    for (const HotkeyEntry *h : ordered(state.hotkeys, state.hotkeyOrder))
        hotkeys.push_back(Json{{"id", toStd(h->id)},
                               {"name", toStd(h->name)},
                               {"type", toStd(h->type)},
                               {"category", categoryName(h->cat)},
                               {"on", h->enabled},
                               {"locked", h->locked},
                               {"cooling", isCooling(*h, nowMs)},
                               {"cooldownSeconds", numberJson(h->cooldown)},
                               {"autorevertSeconds", numberJson(h->autorevert)},
                               {"conditions", int(h->conditions.size())}});
    Json combos = Json::array();
    for (const Combo *c : ordered(state.combos, state.actionOrder)) {
        Json members = Json::array();
        for (const QString &m : c->members)
            members.push_back(toStd(m));
        combos.push_back(Json{{"id", toStd(c->id)},
                              {"name", toStd(c->name)},
                              {"mode", toStd(c->mode)},
                              {"on", c->active},
                              {"locked", c->locked.value_or(false)},
                              {"members", members}});
    }
    Json cycles = Json::array();
    // Filtered by isCycle like deckCandidates, so the cycles listed are the ones a command can
    // name.
    for (const Schedule *s : ordered(state.schedules, state.actionOrder))
        if (isCycle(*s))
            cycles.push_back(Json{{"id", toStd(s->id)},
                                  {"name", toStd(s->name)},
                                  {"running", state.runningSchedules.contains(s->id)},
                                  {"locked", s->locked.value_or(false)},
                                  {"steps", int(s->steps.size())},
                                  {"times", numberJson(s->times)}});
    // Written even when no loop is set up, with 0 steps, so readers find the same keys in either
    // case.
    const Json loop{{"steps", state.permaLoop ? int(state.permaLoop->steps.size()) : 0},
                    {"running", state.runningSchedules.contains(permaId)}};
    Json instances = Json::array();
    for (const auto &inst : state.instances)
        instances.push_back(Json{{"id", toStd(inst.config.id)},
                                 {"label", toStd(inst.config.label)},
                                 {"port", inst.config.port},
                                 {"status", toStd(sessionStatusName(inst.status))},
                                 {"model", nullable(inst.modelName)}});
    return Json{{"format", 1},
                {"model", model},
                {"hotkeys", hotkeys},
                {"combos", combos},
                {"cycles", cycles},
                {"loop", loop},
                {"scanning", state.scanning},
                {"instances", instances}};
}

// Builds the data for `status`: counts where deckJson writes out whole items.
Json statusJson(const State &state) {
    int connected = 0;
    for (const auto &inst : state.instances)
        connected += inst.status == SessionStatus::Connected ? 1 : 0;
    int hotkeysOn = 0;
    for (const auto &h : state.hotkeys)
        hotkeysOn += h.enabled ? 1 : 0;
    int combosOn = 0;
    for (const auto &c : state.combos)
        combosOn += c.active ? 1 : 0;
    // Holds ids, not names, as they stand in runningSchedules. The loop is taken out because
    // loopRunning reports it below.
    Json running = Json::array();
    for (const QString &id : state.runningSchedules)
        if (id != permaId)
            running.push_back(toStd(id));
    // Comes from the current instance, whereas deckJson starts from currentModelId. It stays null
    // when there is no current instance or that one has no model.
    Json model = nullptr;
    if (const InstanceState *current = state.currentInstance(); current && current->modelId)
        model = Json{{"id", toStd(*current->modelId)},
                     {"name", toStd(current->modelName.value_or(QString()))}};
    return Json{{"format", 1},
                {"version", KUMOPAD_VERSION},
                {"instances", int(state.instances.size())},
                {"connected", connected},
                {"model", model},
                {"hotkeys", int(state.hotkeys.size())},
                {"hotkeysOn", hotkeysOn},
                {"combos", int(state.combos.size())},
                {"combosOn", combosOn},
                {"runningCycles", running},
                {"loopRunning", state.runningSchedules.contains(permaId)},
                {"scanning", state.scanning},
                {"compact", state.compactOpen}};
}

RemoteExecutor::RemoteExecutor(Services &services, Engine &engine, Window window,
                               FireQueue::Limits limits, QObject *parent)
    : QObject(parent), m_services(services), m_store(services.store()), m_engine(engine),
      m_window(std::move(window)), m_queue(limits) {
    // Turns a burst of store changes into one signal. The first change that touches deckFields
    // sets the flag and queues a call; later ones see the flag and return. Three changes made
    // before control gets back to the event loop thus give one deckChanged, sent when all three
    // are in the state.
    m_subscription = m_store.subscribe([this](const State &, const State &, Fields changed) {
        if (!(changed & deckFields) || m_deckChangePending)
            return;
        m_deckChangePending = true;
        // Passing `this` as the context ties the queued call to the object: Qt drops it if the
        // executor is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal goes out, so that a deck change made by a receiver
                // queues another signal instead of being swallowed.
                m_deckChangePending = false;
                Q_EMIT deckChanged();
            },
            Qt::QueuedConnection);
    });
}

RemoteExecutor::~RemoteExecutor() = default;

// Calls `reply` once on each path through the dispatch. For trigger that may happen after execute
// has returned, or still during the call if the fire completes at once, so callers must be ready
// for both. The request itself is read only during the call.
void RemoteExecutor::execute(const Request &request, Reply reply) {
    const QString &command = request.command;
    const QStringList &args = request.args;
    const auto arity = [&](qsizetype n) { return args.size() == n; };
    const auto needs = [&](const QString &form) {
        return usage(QStringLiteral("Usage: kumopad %1").arg(form));
    };

    if (command == u"trigger") {
        // As in the branches below, the count is checked before args.at(), which must not be given
        // an index outside the list.
        if (!arity(1))
            return reply(needs(QStringLiteral("trigger NAME|ID")));
        return trigger(args.at(0), std::move(reply));
    }
    if (command == u"cycle")
        return reply(arity(2) ? cycle(args.at(0), args.at(1))
                              : needs(QStringLiteral("cycle start|stop NAME|ID")));
    if (command == u"loop")
        return reply(arity(1) ? loop(args.at(0)) : needs(QStringLiteral("loop start|stop")));
    if (command == u"scan")
        return reply(arity(1) ? scan(args.at(0)) : needs(QStringLiteral("scan start|stop")));
    if (command == u"reset")
        return reply(arity(0) ? reset() : needs(QStringLiteral("reset")));
    if (command == u"compact" || command == u"expand" || command == u"show")
        return reply(arity(0) ? window(command) : needs(command));
    if (command == u"list" || command == u"status") {
        if (!arity(0))
            return reply(needs(command));
        // The text stays empty: for these two commands the answer is in `data`, and turning it
        // into text or JSON is left to the receiving side.
        Response r = answer(ExitCode::Ok, {});
        r.data = command == u"list" ? deckJson(m_store.state(), m_services.clock().wallMs())
                                    : statusJson(m_store.state());
        return reply(std::move(r));
    }
    // An unknown word gets Malformed, while a known command with the wrong number of arguments
    // gets Usage.
    reply(answer(ExitCode::Malformed, QStringLiteral("Unknown command \"%1\".").arg(command)));
}

void RemoteExecutor::trigger(const QString &name, Reply reply) {
    // A Response means the matter is settled; a Candidate means a hotkey or combo that passed the
    // first checks and still has to fire. Cycles come back as a Response, so they do not take up
    // slots in the queue.
    std::variant<Response, Candidate> now = triggerNow(name);
    if (auto *fire = std::get_if<Candidate>(&now))
        queueFire(*fire, std::move(reply));
    else
        reply(std::get<Response>(std::move(now)));
}

// Does the part of a trigger that needs no waiting: finds the item, switches a cycle, or refuses.
std::variant<Response, Candidate> RemoteExecutor::triggerNow(const QString &name) {
    const State &state = m_store.state();
    const QList<Candidate> items = deckCandidates(state);
    const NameMatch match = matchName(items, name);
    if (match.result == NameMatch::Result::Ambiguous)
        return answer(ExitCode::Ambiguous,
                      QStringLiteral("\"%1\" names %2 items; give the id of one:\n%3")
                          .arg(name)
                          .arg(match.candidates.size())
                          .arg(candidateLines(match.candidates)));
    if (match.result == NameMatch::Result::Unknown) {
        // Told apart from a wrong name, because with an empty deck there are no names to suggest.
        if (items.isEmpty())
            return answer(ExitCode::UnknownName,
                          QStringLiteral("Nothing named \"%1\": the deck is empty (is a model "
                                         "loaded in VTube Studio?).")
                              .arg(name));
        return answer(ExitCode::UnknownName,
                      unknownText(QStringLiteral("Nothing"), name, match.candidates, items));
    }
    // Found means exactly one candidate, so first() is valid. The copy is used after the engine
    // calls, when the state may have changed.
    const Candidate item = match.candidates.first();
    if (item.kind == Candidate::Kind::Cycle) {
        // As a click on the cycle's row: a running one stops (unless locked), else it starts.
        const Schedule *s = nullptr;
        for (const auto &sc : state.schedules)
            if (sc.id == item.id)
                s = &sc;
        // A running cycle that is locked does not stop here; it goes on to the start below, where
        // triggerSchedule decides the outcome.
        if (s && state.runningSchedules.contains(item.id) && !s->locked.value_or(false)) {
            m_engine.schedules().stopSchedule(item.id);
            return answer(ExitCode::Ok, QStringLiteral("Stopped %1.").arg(quoted(item)));
        }
        // Hands on the id rather than the name that was typed: the search runs again in there, and
        // the id is the first level it tries.
        return cycle(QStringLiteral("start"), item.id);
    }

    // Refused now: answered now, nothing queued. What passes is checked again when its turn
    // comes, since the fires before it may change the answer (a cooldown, a group, a condition).
    const std::optional<FireOutcome> refused = item.kind == Candidate::Kind::Hotkey
                                                   ? m_engine.hotkeys().refusal(item.id)
                                                   : comboRefusal(state, item.id);
    // Comes before the connection check, so a locked item is reported as locked even when no
    // instance is connected.
    if (refused)
        return refusalAnswer(state, item, *refused, m_services.clock().wallMs());
    if (m_services.instances().connectedSessions().isEmpty())
        return notConnected();
    return item; // to the fire queue
}

// Queues the fire under the item's id, so two fires of the same item run one after the other while
// different items may overlap.
void RemoteExecutor::queueFire(const Candidate &item, Reply reply) {
    // A hotkey takes one slot, a combo one per member. submit brings the number into range: an
    // empty combo counts as 1, and with 16 slots a combo of 20 members counts as 16 and waits
    // until it can run alone.
    int cost = 1;
    if (item.kind == Candidate::Kind::Combo)
        if (const Combo *c = m_store.state().combo(item.id))
            cost = int(c->members.size());
    // The executor may be destroyed while a fire is under way. The job holds this weak pointer so
    // it can tell, and must not use `this` once it has expired.
    std::weak_ptr<bool> alive = m_alive;
    // The reply is shared: the queue's job and the busy answer below are its only users.
    auto shared = std::make_shared<Reply>(std::move(reply));
    // The job is a coroutine that reads its captures from the lambda object, so that object has to
    // outlive it; FireQueue::run keeps the job in its own frame across the await. With free slots
    // the job already starts inside submit, which is why everything it captures must be ready
    // before this call.
    const bool queued =
        m_queue.submit(item.id, cost, [this, alive, item, shared]() -> QCoro::Task<> {
            if (alive.expired()) {
                (*shared)(answer(ExitCode::Failed, QStringLiteral("Kumopad is closing.")));
                co_return;
            }
            // The instance may have gone while the fire waited.
            if (m_services.instances().connectedSessions().isEmpty()) {
                (*shared)(notConnected());
                co_return;
            }
            const bool hotkey = item.kind == Candidate::Kind::Hotkey;
            // Has to be read before the toggle, since afterwards the state may show the new value.
            // A combo that was on is then reported as switched off. Hotkeys do not use it.
            const bool wasOn = hotkey ? false : [&] {
                const Combo *c = m_store.state().combo(item.id);
                return c && c->active;
            }();
            // The queue keeps this item's slots taken until the job ends, so they stay held
            // through the whole await.
            const FireOutcome outcome = hotkey ? co_await m_engine.hotkeys().triggerHotkey(item.id)
                                               : co_await m_engine.hotkeys().toggleCombo(item.id);
            // Checked again because the executor can go away during the await. The reply still
            // works, since the job shares ownership of it.
            if (alive.expired()) {
                (*shared)(answer(ExitCode::Failed, QStringLiteral("Kumopad is closing.")));
                co_return;
            }
            // Fetched after the await, so the answer describes the deck as the fire left it.
            const State &state = m_store.state();
            // A fire that passed in triggerNow can still be refused here, since earlier fires ran
            // in between. NotDelivered is given the plainer "not connected" answer if the last
            // connection has gone by now.
            if (outcome != FireOutcome::Fired) {
                (*shared)(outcome == FireOutcome::NotDelivered &&
                                  m_services.instances().connectedSessions().isEmpty()
                              ? notConnected()
                              : refusalAnswer(state, item, outcome, m_services.clock().wallMs()));
                co_return;
            }
            if (hotkey) {
                // On or off is read from the state after the fire; a hotkey that has left the deck
                // meanwhile is shown as off.
                const HotkeyEntry *h = state.hotkey(item.id);
                (*shared)(answer(ExitCode::Ok,
                                 QStringLiteral("Fired %1; it shows %2.")
                                     .arg(quoted(item), h && h->enabled ? QStringLiteral("on")
                                                                        : QStringLiteral("off"))));
            } else {
                (*shared)(answer(
                    ExitCode::Ok,
                    QStringLiteral("Switched %1 %2.")
                        .arg(quoted(item), wasOn ? QStringLiteral("off") : QStringLiteral("on"))));
            }
        });
    // submit returned false, so the job will not run and the reply is still unused. The new entry
    // is already out again when the count is read: with room for 32 the message says 32, not 33.
    if (!queued)
        (*shared)(answer(ExitCode::Busy,
                         QStringLiteral("Busy: %1 fires from outside are waiting already; %2 "
                                        "was not fired.")
                             .arg(m_queue.waitingCount())
                             .arg(quoted(item))));
}

// Starts or stops a cycle by name or id. triggerNow also comes through here, with "start" and an
// id.
Response RemoteExecutor::cycle(const QString &verb, const QString &name) {
    if (verb != u"start" && verb != u"stop")
        return usage(QStringLiteral("Usage: kumopad cycle start|stop NAME|ID"));
    const State &state = m_store.state();
    // Narrowed to cycles before matching, so a hotkey or combo of the same name does not make the
    // name ambiguous.
    QList<Candidate> cycles;
    for (const Candidate &c : deckCandidates(state))
        if (c.kind == Candidate::Kind::Cycle)
            cycles << c;
    const NameMatch match = matchName(cycles, name);
    if (match.result == NameMatch::Result::Ambiguous)
        return answer(ExitCode::Ambiguous,
                      QStringLiteral("\"%1\" names %2 cycles; give the id of one:\n%3")
                          .arg(name)
                          .arg(match.candidates.size())
                          .arg(candidateLines(match.candidates)));
    if (match.result == NameMatch::Result::Unknown)
        return answer(
            ExitCode::UnknownName,
            cycles.isEmpty()
                ? QStringLiteral("No cycle named \"%1\": the deck has no cycles.").arg(name)
                : unknownText(QStringLiteral("No cycle"), name, match.candidates, cycles));
    const Candidate item = match.candidates.first();
    const Schedule *schedule = nullptr;
    for (const auto &s : state.schedules)
        if (s.id == item.id)
            schedule = &s;
    const bool locked = schedule && schedule->locked.value_or(false);
    if (verb == u"stop") {
        // Comes before the lock check: stopping a locked cycle that is not running changes nothing
        // and is answered with Ok.
        if (!state.runningSchedules.contains(item.id))
            return answer(ExitCode::Ok, QStringLiteral("%1 was not running.").arg(quoted(item)));
        // The lock keeps a running cycle from being touched, as in the window.
        if (locked)
            return answer(ExitCode::Locked,
                          QStringLiteral("Refused: %1 is locked.").arg(quoted(item)));
        m_engine.schedules().stopSchedule(item.id);
        return answer(ExitCode::Ok, QStringLiteral("Stopped %1.").arg(quoted(item)));
    }
    // Noted before triggerSchedule, which may change the running set; it decides between
    // "Restarted" and "Started".
    const bool wasRunning = state.runningSchedules.contains(item.id);
    switch (m_engine.schedules().triggerSchedule(item.id)) {
    case FireOutcome::Fired:
        return answer(ExitCode::Ok, wasRunning ? QStringLiteral("Restarted %1.").arg(quoted(item))
                                               : QStringLiteral("Started %1.").arg(quoted(item)));
    case FireOutcome::Locked:
        return answer(ExitCode::Locked, QStringLiteral("Refused: %1 is locked.").arg(quoted(item)));
    // Any outcome other than Fired and Locked is answered as having nothing to play.
    default:
        return answer(ExitCode::NothingToPlay,
                      QStringLiteral("%1 has no steps to play.").arg(quoted(item)));
    }
}

Response RemoteExecutor::loop(const QString &verb) {
    const State &state = m_store.state();
    const bool running = state.runningSchedules.contains(permaId);
    if (verb == u"stop") {
        // Stopping what is already stopped is answered with Ok, so a script can send stop without
        // asking first.
        if (!running)
            return answer(ExitCode::Ok, QStringLiteral("The loop was not running."));
        m_engine.schedules().stopPermaLoop();
        return answer(ExitCode::Ok, QStringLiteral("Stopped the loop."));
    }
    if (verb != u"start")
        return usage(QStringLiteral("Usage: kumopad loop start|stop"));
    // Unlike starting a cycle, starting a running loop leaves it as it is and does not begin it
    // again.
    if (running)
        return answer(ExitCode::Ok, QStringLiteral("The loop is running already."));
    // Ruled out before the start, so that a loop that still does not run afterwards can be put
    // down to the lock.
    if (!state.permaLoop || state.permaLoop->steps.isEmpty())
        return answer(ExitCode::NothingToPlay,
                      QStringLiteral("The loop has no steps; set it up in the window first."));
    m_engine.schedules().startPermaLoop();
    // The outcome is read from the state after the call: the loop's id is in the running set only
    // if the start took effect.
    return m_store.state().runningSchedules.contains(permaId)
               ? answer(ExitCode::Ok, QStringLiteral("Started the loop."))
               : answer(ExitCode::Locked, QStringLiteral("Refused: the loop is locked."));
}

Response RemoteExecutor::scan(const QString &verb) {
    // A copy of the value from before any action; the result of a start is read from the store
    // again below.
    const bool scanning = m_store.state().scanning;
    if (verb == u"stop") {
        if (!scanning)
            return answer(ExitCode::Ok, QStringLiteral("No scan was running."));
        m_engine.scanner().setScanning(false);
        return answer(ExitCode::Ok, QStringLiteral("Stopped the scan."));
    }
    if (verb != u"start")
        return usage(QStringLiteral("Usage: kumopad scan start|stop"));
    if (scanning)
        return answer(ExitCode::Ok, QStringLiteral("The scan is running already."));
    m_engine.scanner().startScan();
    // If the scan did not begin, the state still says so, and that is reported as no hotkey
    // passing the filters.
    return m_store.state().scanning
               ? answer(ExitCode::Ok, QStringLiteral("Started the scan."))
               : answer(ExitCode::NothingToPlay,
                        QStringLiteral("Nothing to scan: no hotkey passes the scan's filters."));
}

Response RemoteExecutor::reset() {
    // Runs before the connection is looked at, so the deck is reset even with no instance; the
    // check below only chooses the wording.
    m_engine.resetAllExpressions();
    if (m_services.instances().connectedSessions().isEmpty())
        return answer(ExitCode::Ok, QStringLiteral("Reset the deck; no VTube Studio instance "
                                                   "is connected, so nothing was sent."));
    return answer(ExitCode::Ok, QStringLiteral("Reset all."));
}

Response RemoteExecutor::window(const QString &command) {
    // The window is shown for all three commands, before the mode is set. The test is needed
    // because calling an empty std::function throws.
    if (m_window.show)
        m_window.show();
    if (command == u"compact") {
        m_services.ui().setCompactOpen(true);
        return answer(ExitCode::Ok, QStringLiteral("Switched to the compact window."));
    }
    if (command == u"expand") {
        m_services.ui().setCompactOpen(false);
        return answer(ExitCode::Ok, QStringLiteral("Switched to the full window."));
    }
    // execute passes only compact, expand and show, so this is show: the window comes up in
    // whichever mode it was in.
    return answer(ExitCode::Ok, QStringLiteral("Showed the window."));
}

} // namespace kumopad::remote
