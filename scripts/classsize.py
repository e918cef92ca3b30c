#!/usr/bin/env python3
"""Public-method counts of the biggest classes and the longest source files.

    scripts/classsize.py [ROOT] [--min N] [--lines N] [--class NAME ...]

ROOT is a checkout (this one by default). A class's public methods are the functions declared
in its public sections (public:, public Q_SLOTS:, a struct's opening part) plus every
Q_INVOKABLE; constructors, destructors and deleted functions do not count, nested types are
classes of their own. The settings table's X-macros are expanded, so a setter written once per
setting counts once per setting. Prints every class with at least --min methods (default 15)
and each one named with --class, then the source files over --lines lines (default 700).
"""

import argparse
import os
import re
import sys

ACCESS = re.compile(
    r"^(public|protected|private)\s*(Q_SLOTS|slots)?\s*:|^(Q_SIGNALS|signals)\s*:")
NOT_METHODS = ("Q_PROPERTY", "Q_OBJECT", "Q_GADGET", "Q_ENUM", "Q_FLAG", "Q_DECLARE", "QML_",
               "using ", "typedef ", "friend ", "static_assert", "enum ", "struct ", "class ",
               "union ", "template <class", "Q_DISABLE_COPY")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    # Character and string literals may hold braces and semicolons.
    text = re.sub(r"'(\\.|[^'\\])'", "' '", text)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    return text


def macro_table(root):
    """The settings rows of storage/settingslist.h, as argument lists."""
    path = os.path.join(root, "src", "storage", "settingslist.h")
    if not os.path.exists(path):
        return {}
    text = open(path, encoding="utf-8").read().replace("\\\n", " ")
    tables = {}
    for m in re.finditer(r"#define\s+(\w+)\(X\)(.*)", text):
        rows = []
        for row in re.finditer(r"\bX\(([^()]*(?:\([^()]*\)[^()]*)*)\)", m.group(2)):
            rows.append(split_args(row.group(1)))
        tables[m.group(1)] = rows
    return tables


def split_args(text):
    args, depth, cur = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
            continue
        depth += ch in "(<{"
        depth -= ch in ")>}"
        cur += ch
    args.append(cur.strip())
    return args


def expand_macros(text, tables):
    """Expands TABLE(MACRO) where MACRO is #defined in the same text; drops other directives."""
    text = text.replace("\\\n", " ")
    defines = {}
    out = []
    for line in text.split("\n"):
        s = line.strip()
        m = re.match(r"#define\s+(\w+)\(([^)]*)\)(.*)", s)
        if m:
            defines[m.group(1)] = ([p.strip() for p in m.group(2).split(",")], m.group(3))
            out.append("")
            continue
        if s.startswith("#"):
            out.append("")
            continue
        m = re.match(r"(\w+)\((\w+)\)\s*$", s)
        if m and m.group(1) in tables and m.group(2) in defines:
            params, body = defines[m.group(2)]
            expanded = []
            for row in tables[m.group(1)]:
                b = body
                for p, a in zip(params, row):
                    b = re.sub(r"#\s*" + p + r"\b", '""', b) if "#" + p in b else b
                    b = re.sub(r"\b" + p + r"\b", a, b)
                expanded.append(b.replace("##", ""))
            out.append(" ".join(expanded))
            continue
        out.append(line)
    return "\n".join(out)


def classes_in(text):
    """(name, kind, body) of every class or struct with a body, nested ones included."""
    found = []
    for m in re.finditer(r"\b(class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{",
                         text):
        start = m.end()
        depth, i = 1, start
        while i < len(text) and depth:
            depth += text[i] == "{"
            depth -= text[i] == "}"
            i += 1
        found.append((m.group(2), m.group(1), text[start:i - 1]))
    return found


def statements(body):
    """Top-level statements of a class body; nested braces (bodies, nested types) stay inside."""
    out, cur, depth, paren = [], "", 0, 0
    for ch in body:
        cur += ch
        if ch == "(":
            paren += 1
        elif ch == ")":
            paren -= 1
        elif ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0 and paren == 0:
                # A function body or a nested type ends here unless a ';' follows.
                rest = cur.strip()
                if re.search(r"\)\s*(const\s*)?(override\s*)?(noexcept\s*)?(final\s*)?(->[^{]*)?"
                             r"(:[^{]*)?\{.*\}$", rest, flags=re.S) and not re.match(
                                 r"(struct|class|enum|union)\b", rest):
                    out.append(rest)
                    cur = ""
        elif ch == ";" and depth == 0 and paren == 0:
            out.append(cur.strip())
            cur = ""
        elif ch == ":" and depth == 0 and paren == 0:
            label = cur.strip()
            if ACCESS.match(label.splitlines()[-1].strip() if label else ""):
                out.append(label.splitlines()[-1].strip())
                cur = ""
    return out


def is_method(stmt, cls):
    s = " ".join(stmt.split())
    if not s or any(s.startswith(p) for p in NOT_METHODS):
        return False
    head = re.split(r"\{", s, maxsplit=1)[0]
    while re.search(r"<[^<>]*>", head):  # template arguments may hold function types
        head = re.sub(r"<[^<>]*>", "", head)
    if "(" not in head:
        return False
    before = head.split("(", 1)[0]
    if "=" in before or before.strip() in ("", "Q_EMIT"):
        return False
    if re.search(r"=\s*delete\b", s):
        return False
    name = re.findall(r"[~\w]+|operator\s*\S+", before)
    if not name:
        return False
    last = name[-1]
    if last in (cls, "~" + cls) or last.startswith("~"):
        return False
    if re.search(r"\bexplicit\b", before) and last == cls:
        return False
    return True


def count_public(name, kind, body):
    access = "public" if kind == "struct" else "private"
    n = 0
    for st in statements(body):
        m = ACCESS.match(st)
        if m:
            access = "signals" if m.group(3) else m.group(1)
            continue
        invokable = "Q_INVOKABLE" in st
        if (access == "public" or invokable) and is_method(st.replace("Q_INVOKABLE", ""), name):
            n += 1
    return n


def source_files(root):
    for top in ("src", "tools", "bench", "tests", "fuzz"):
        for d, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if f.endswith((".h", ".cpp", ".qml")):
                    yield os.path.join(d, f)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("root", nargs="?", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    ap.add_argument("--min", type=int, default=15)
    ap.add_argument("--lines", type=int, default=700)
    ap.add_argument("--class", dest="classes", action="append", default=[])
    args = ap.parse_args()

    tables = macro_table(args.root)
    rows = {}
    for path in source_files(args.root):
        if not path.endswith(".h") or not os.sep + "src" + os.sep in path:
            continue
        text = expand_macros(strip_comments(open(path, encoding="utf-8").read()), tables)
        for name, kind, body in classes_in(text):
            n = count_public(name, kind, body)
            rel = os.path.relpath(path, args.root)
            if name not in rows or rows[name][0] < n:
                rows[name] = (n, rel)

    print("| class | public methods | header |")
    print("|---|---:|---|")
    shown = sorted((v[0], k, v[1]) for k, v in rows.items()
                   if v[0] >= args.min or k in args.classes)
    for n, name, rel in sorted(shown, key=lambda r: (-r[0], r[1])):
        print(f"| {name} | {n} | {rel} |")
    missing = [c for c in args.classes if c not in rows]
    for c in missing:
        print(f"| {c} | (not found) | |")

    print()
    print(f"| source file over {args.lines} lines | lines |")
    print("|---|---:|")
    long = []
    for path in source_files(args.root):
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = sum(1 for _ in f)
        if lines > args.lines:
            long.append((lines, os.path.relpath(path, args.root)))
    for lines, rel in sorted(long, reverse=True):
        print(f"| {rel} | {lines} |")
    if not long:
        print("| (none) | |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
