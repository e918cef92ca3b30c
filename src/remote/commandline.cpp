/*
 * Turns the arguments of a start into an action, and the answer to a request into the text to
 * print. Parsing looks for help and version first, then steps over window system options, matches
 * the command against the table of forms, and sorts what is left into flags and positional
 * arguments whose number the form fixes. Bad usage comes back as an Invalid action carrying a
 * message, so nothing is printed here. Once a request has been answered, formatAnswer() picks
 * between the plain message, the raw JSON and the two text layouts for list and status.
 */
#include "remote/commandline.h"

#include <QSet>

namespace kumopad::remote {

namespace {

// Options QGuiApplication reads itself, with whether they take a value; a start with only these
// is a plain start. Qt accepts them with one dash or two.
struct WindowSystemOption {
    QLatin1String name;
    bool takesValue;
};
constexpr WindowSystemOption windowSystemOptions[] = {
    {QLatin1String("platform"), true},
    {QLatin1String("platformpluginpath"), true},
    {QLatin1String("platformtheme"), true},
    {QLatin1String("plugin"), true},
    {QLatin1String("qwindowgeometry"), true},
    {QLatin1String("qwindowicon"), true},
    {QLatin1String("qwindowtitle"), true},
    {QLatin1String("display"), true},
    {QLatin1String("geometry"), true},
    {QLatin1String("session"), true},
    {QLatin1String("name"), true},
    {QLatin1String("title"), true},
    {QLatin1String("visual"), true},
    {QLatin1String("style"), true},
    {QLatin1String("stylesheet"), true},
    {QLatin1String("reverse"), false},
    {QLatin1String("nograb"), false},
    {QLatin1String("dograb"), false},
    {QLatin1String("sync"), false},
    {QLatin1String("widgetcount"), false},
};

// Gives the table entry whose name equals the argument without its dashes, or nullptr, which ends
// the caller's skipping.
const WindowSystemOption *windowSystemOption(const QString &arg) {
    if (!arg.startsWith(u'-'))
        return nullptr;
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    // The debugger option carries its value inside the same argument, so it borrows an entry that
    // takes none and only one argument is skipped.
    if (name.startsWith(QLatin1String("qmljsdebugger=")))
        name = QStringLiteral("widgetcount"); // a value of its own, after '='
    for (const auto &o : windowSystemOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// One accepted command shape. The parser counts arguments by it and formText() writes the usage
// shown in errors from it, so both stay in step.
struct Form {
    QLatin1String command;
    int args;  // arguments after the command (and after the verb, for verbs)
    bool verb; // the first argument is start or stop
    bool json; // --json is allowed
};
constexpr Form forms[] = {
    {QLatin1String("trigger"), 1, false, false}, {QLatin1String("cycle"), 1, true, false},
    {QLatin1String("loop"), 0, true, false},     {QLatin1String("scan"), 0, true, false},
    {QLatin1String("reset"), 0, false, false},   {QLatin1String("compact"), 0, false, false},
    {QLatin1String("expand"), 0, false, false},  {QLatin1String("show"), 0, false, false},
    {QLatin1String("list"), 0, false, true},     {QLatin1String("status"), 0, false, true},
};

// For cycle this gives "kumopad cycle start|stop NAME|ID", for list "kumopad list [--json]".
QString formText(const Form &f) {
    QString text = QStringLiteral("kumopad ") + f.command;
    if (f.verb)
        text += QStringLiteral(" start|stop");
    if (f.command == u"trigger")
        text += QStringLiteral(" NAME|ID");
    else if (f.command == u"cycle")
        text += QStringLiteral(" NAME|ID");
    if (f.json)
        text += QStringLiteral(" [--json]");
    return text;
}

CommandLine invalid(QString error) {
    CommandLine c;
    c.action = CommandLine::Action::Invalid;
    c.error = std::move(error);
    return c;
}

// The trailing blank makes both words three characters wide, so the names after them line up.
QString onOff(bool on) { return on ? QStringLiteral("on ") : QStringLiteral("off"); }

QString str(const Json &j, const char *key) {
    return toQt(stringMember(j, key).value_or(std::string()));
}

// Lays out the data of a list answer: the model line first, then one block for each section
// present, each set off by a blank line.
QString listText(const Json &d) {
    QStringList out;
    const Json *model = member(d, "model");
    // The id stands in for a model that has no name.
    out << (model && model->is_object()
                ? QStringLiteral("Model: %1")
                      .arg(str(*model, "name").isEmpty() ? str(*model, "id") : str(*model, "name"))
                : QStringLiteral("Model: none loaded"));
    const auto section = [&](const char *key, const QString &title, auto &&line) {
        // A missing or mistyped member drops the whole block, while an empty array still prints
        // its heading with (0).
        const Json *items = member(d, key);
        if (!items || !items->is_array())
            return;
        out << QString() << QStringLiteral("%1 (%2)").arg(title).arg(items->size());
        for (const Json &item : *items)
            out << line(item);
    };
    const auto flags = [](const Json &item,
                          std::initializer_list<std::pair<const char *, const char *>> names) {
        QStringList f;
        // Only members that are true add their label: locked and cooling together give "  [locked,
        // cooling]", none gives nothing, not even the brackets.
        for (const auto &[key, label] : names)
            if (boolMember(item, key))
                f << QString::fromLatin1(label);
        return f.isEmpty() ? QString()
                           : QStringLiteral("  [") + f.join(QStringLiteral(", ")) + u']';
    };
    section("hotkeys", QStringLiteral("Hotkeys"), [&](const Json &h) {
        // Passing the texts in a single arg() call fills the places in one pass, so a name that
        // contains "%1" is printed as it is.
        return QStringLiteral("  %1  %2  (%3)%4")
            .arg(onOff(boolMember(h, "on")), str(h, "name"), str(h, "id"),
                 flags(h, {{"locked", "locked"}, {"cooling", "cooling"}}));
    });
    section("combos", QStringLiteral("Combos"), [&](const Json &c) {
        return QStringLiteral("  %1  %2  (%3)%4")
            .arg(onOff(boolMember(c, "on")), str(c, "name"), str(c, "id"),
                 flags(c, {{"locked", "locked"}}));
    });
    section("cycles", QStringLiteral("Cycles"), [&](const Json &s) {
        // Three blanks for a stopped cycle keep the columns even with "run".
        return QStringLiteral("  %1  %2  (%3)%4")
            .arg(boolMember(s, "running") ? QStringLiteral("run") : QStringLiteral("   "),
                 str(s, "name"), str(s, "id"), flags(s, {{"locked", "locked"}}));
    });
    if (const Json *loop = member(d, "loop"); loop && loop->is_object())
        out << QString()
            << QStringLiteral("Loop: %1 steps, %2")
                   .arg(int(numberMember(*loop, "steps")))
                   .arg(boolMember(*loop, "running") ? QStringLiteral("running")
                                                     : QStringLiteral("stopped"));
    section("instances", QStringLiteral("Instances"), [&](const Json &i) {
        const QString model = str(i, "model");
        // Label and model bring their own leading blanks, so an instance without them leaves no
        // gap.
        return QStringLiteral("  port %1  %2%3%4")
            .arg(int(numberMember(i, "port")))
            .arg(str(i, "status"))
            .arg(str(i, "label").isEmpty() ? QString() : QStringLiteral("  ") + str(i, "label"))
            .arg(model.isEmpty() ? QString() : QStringLiteral("  model ") + model);
    });
    return out.join(u'\n');
}

QString statusText(const Json &d) {
    const Json *model = member(d, "model");
    QStringList cycles;
    // Entries that are not strings are passed over; with none left the line says "none".
    if (const Json *running = member(d, "runningCycles"); running && running->is_array())
        for (const Json &id : *running)
            if (id.is_string())
                cycles << toQt(id.get<std::string>());
    const auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return QStringList{
        QStringLiteral("Kumopad %1").arg(str(d, "version")),
        QStringLiteral("Connected: %1 of %2 instances")
            .arg(int(numberMember(d, "connected")))
            .arg(int(numberMember(d, "instances"))),
        QStringLiteral("Model: %1")
            .arg(model && model->is_object() ? str(*model, "name") : QStringLiteral("none")),
        QStringLiteral("Hotkeys on: %1 of %2")
            .arg(int(numberMember(d, "hotkeysOn")))
            .arg(int(numberMember(d, "hotkeys"))),
        QStringLiteral("Combos on: %1 of %2")
            .arg(int(numberMember(d, "combosOn")))
            .arg(int(numberMember(d, "combos"))),
        QStringLiteral("Cycles running: %1")
            .arg(cycles.isEmpty() ? QStringLiteral("none") : cycles.join(QStringLiteral(", "))),
        QStringLiteral("Loop running: %1").arg(yesNo(boolMember(d, "loopRunning"))),
        QStringLiteral("Scanning: %1").arg(yesNo(boolMember(d, "scanning"))),
        QStringLiteral("Compact window: %1").arg(yesNo(boolMember(d, "compact"))),
    }
        .join(u'\n');
}

} // namespace

CommandLine parseCommandLine(const QStringList &args) {
    // Help and version win wherever they stand, as users expect; after "--" they are names.
    const qsizetype dashes = args.indexOf(QStringLiteral("--"));
    for (qsizetype i = 0; i < (dashes < 0 ? args.size() : dashes); ++i) {
        const QString &a = args.at(i);
        // The bare word help counts only in first place; "trigger help" is still a request for the
        // name help.
        if (a == u"-h" || a == u"--help" || a == u"-?" || (i == 0 && a == u"help")) {
            CommandLine c;
            c.action = CommandLine::Action::Help;
            return c;
        }
        if (a == u"-v" || a == u"--version") {
            CommandLine c;
            c.action = CommandLine::Action::Version;
            return c;
        }
    }

    // The window system's own options only: a plain start, which Qt reads them for.
    qsizetype i = 0;
    // "-platform xcb list" steps over two arguments and stops at list. Only leading options are
    // skipped; after the command they are refused like other unknown ones.
    while (i < args.size()) {
        const WindowSystemOption *o = windowSystemOption(args.at(i));
        if (!o)
            break;
        i += o->takesValue ? 2 : 1;
    }
    // Holds with no arguments, with window system options alone, and when the last of them lacks
    // its value, since the step of two runs past the end.
    if (i >= args.size())
        return {};

    const QString command = args.at(i);
    const Form *form = nullptr;
    for (const auto &f : forms)
        if (command == f.command)
            form = &f;
    // A leading dash only changes the wording; both cases are Invalid.
    if (!form) {
        if (command.startsWith(u'-'))
            return invalid(QStringLiteral("unknown option \"%1\"").arg(command));
        return invalid(QStringLiteral("unknown command \"%1\"").arg(command));
    }

    CommandLine c;
    c.action = CommandLine::Action::Forward;
    c.request.command = command;
    QStringList positional;
    bool onlyNames = false;
    for (qsizetype k = i + 1; k < args.size(); ++k) {
        const QString &a = args.at(k);
        // Only the first "--" is a marker; a second one is taken as a name.
        if (!onlyNames && a == u"--") {
            onlyNames = true;
        } else if (!onlyNames && a == u"--json" && form->json) {
            // For a command without JSON output the flag falls through to the unknown option
            // error.
            c.json = true;
        } else if (!onlyNames && a.startsWith(u'-') && a.size() > 1) {
            // A single "-" does not come here; it counts as a name.
            return invalid(
                QStringLiteral("unknown option \"%1\" for %2 (a name that starts with '-' goes "
                               "after --)")
                    .arg(a, command));
        } else {
            positional << a;
        }
    }
    // The verb is counted with the names: 2 for cycle, 1 for trigger, loop and scan, 0 for the
    // rest.
    const int wanted = form->args + (form->verb ? 1 : 0);
    // Checked before the count, so "loop now please" complains of the wrong verb, not of too many
    // arguments.
    if (form->verb && !positional.isEmpty() && positional.first() != u"start" &&
        positional.first() != u"stop")
        return invalid(
            QStringLiteral("%1 takes start or stop, not \"%2\"").arg(command, positional.first()));
    if (positional.size() < wanted)
        return invalid(
            QStringLiteral("missing argument for %1 (usage: %2)").arg(command, formText(*form)));
    if (positional.size() > wanted)
        return invalid(
            QStringLiteral("too many arguments for %1 (usage: %2)").arg(command, formText(*form)));
    // The count alone would let a quoted empty argument through, as in trigger "".
    for (const QString &p : std::as_const(positional))
        if (p.isEmpty())
            return invalid(QStringLiteral("an empty name names nothing"));
    // For commands with a verb the first entry is start or stop and the name, if the form has one,
    // comes second.
    c.request.args = positional;
    return c;
}

// The two literals are joined at compile time, so KUMOPAD_VERSION has to be a string literal
// itself.
QString versionText() { return QStringLiteral("kumopad " KUMOPAD_VERSION); }

// This text is written out by hand and not built from forms, so a new command or flag has to be
// entered in both places.
QString helpText() {
    return QStringLiteral(
        "Usage: kumopad [COMMAND [ARGUMENTS]]\n"
        "\n"
        "Without a command, starts Kumopad, or shows its window when it runs already.\n"
        "A command goes to the Kumopad that runs for this user and acts there exactly as\n"
        "in its window, with every lock, cooldown, condition and group. It never starts\n"
        "Kumopad: when none runs, it says so and ends with code 3.\n"
        "\n"
        "Commands:\n"
        "  trigger NAME|ID         fire a hotkey, switch a combo, start or stop a cycle\n"
        "  cycle start|stop NAME   start (or restart) or stop a cycle\n"
        "  loop start|stop         start or stop the loop\n"
        "  scan start|stop         start or stop the scan\n"
        "  reset                   reset all: stop every run, switch everything off\n"
        "  compact                 show the compact window\n"
        "  expand                  show the full window\n"
        "  show                    show the window\n"
        "  list [--json]           the deck: hotkeys, combos, cycles, instances\n"
        "  status [--json]         connections, model, what is on and running\n"
        "\n"
        "Options:\n"
        "  -h, --help              this text\n"
        "  -v, --version           the version\n"
        "  --                      what follows is a name, even when it starts with '-'\n"
        "\n"
        "Names are matched by id first, then exactly, then ignoring case. Quote names\n"
        "with spaces: kumopad trigger \"Happy face\".\n"
        "\n"
        "Exit codes:\n"
        "  0  done            6  unknown name       11  busy, too many fires waiting\n"
        "  1  failed          7  ambiguous name     12  malformed request\n"
        "  2  bad usage       8  locked             13  no answer from Kumopad\n"
        "  3  not running     9  cooling down       14  nothing to play\n"
        "  4  not connected  10  condition unmet\n"
        "  5  not delivered (no VTube Studio instance accepted it)\n");
}

QString formatAnswer(const CommandLine &line, const Response &response) {
    const QString &command = line.request.command;
    // A failed list or status has no layout to fill and shows its message, as other commands do.
    const bool printsData =
        response.code == ExitCode::Ok && (command == u"list" || command == u"status");
    if (!printsData)
        return response.message;
    // The JSON goes out whole, indented by two, including members the text layouts leave out.
    if (line.json)
        return toQt(response.data.dump(2));
    return command == u"list" ? listText(response.data) : statusText(response.data);
}

} // namespace kumopad::remote
