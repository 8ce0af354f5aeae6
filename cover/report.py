#!/usr/bin/env python3
"""Reads gcovr's JSON report of a coverage run (./k729 cover) and prints what
a reader of the figures needs: lines and branches per area (runtime/, each
gauges/<instrument>/, each host/<library>/), and every branch of the chosen
areas that the run never took, with the source line, which in this code base
usually reads as the rule.

Branches that no run can take (a compile-time constant, a defensive check)
are listed in cover/unreachable.txt, each with its reason; they are counted
and shown apart, never hidden, and an entry that no longer names an untaken
branch is reported stale so that the list stays true.
"""

import argparse
import json
import os
import sys
from collections import OrderedDict


def area_of(path):
    """runtime/, gauges/<instrument>/, host/<library>/, or the first folder."""
    parts = path.split("/")
    if parts[0] in ("gauges", "host") and len(parts) > 2:
        return parts[0] + "/" + parts[1] + "/"
    return parts[0] + "/"


def read_unreachable(path):
    """{(file, line): (how many of its untaken branches, or None for all; reason)}."""
    known = OrderedDict()
    if not path or not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.strip()
            if not text or text.startswith("#"):
                continue
            where, _, reason = text.partition(" ")
            parts = where.split(":")
            if len(parts) not in (2, 3) or not all(p.isdigit() for p in parts[1:]) \
                    or not reason.strip():
                sys.exit(f"{path}:{number}: expected FILE:LINE[:BRANCHES] REASON, not {text!r}")
            count = int(parts[2]) if len(parts) == 3 else None
            known[(parts[0], int(parts[1]))] = (count, reason.strip())
    return known


class Source:
    """The text of the sources, read once each."""

    def __init__(self, root):
        self.root = root
        self.cache = {}

    def line(self, file, number):
        if file not in self.cache:
            try:
                with open(os.path.join(self.root, file), encoding="utf-8", errors="replace") as f:
                    self.cache[file] = f.read().split("\n")
            except OSError:
                self.cache[file] = []
        lines = self.cache[file]
        text = lines[number - 1].strip() if 0 < number <= len(lines) else ""
        return text if len(text) <= 100 else text[:97] + "..."


def untaken_of(line, text):
    """What of this line's branches the run never took, in words, or None.

    Which way a branch goes is read from gcc's unoptimised code: of the two
    branches of an `if` or a `?:`, the one that falls through is the
    condition true; of a loop's (tested at the bottom), the one that falls
    through leaves the loop. A condition whose body is on the lines below
    is told by gcovr's decision, from how often the next line ran.
    """
    branches = line["branches"]
    missed = [i for i, b in enumerate(branches) if b["count"] == 0]
    if not missed:
        return None
    if line["count"] == 0:
        return "never reached"
    code = text
    for prefix in ("} else ", "else "):
        if code.startswith(prefix):
            code = code[len(prefix):]
    is_if = code.startswith(("if (", "if constexpr ("))
    is_loop = code.startswith(("for (", "while ("))
    body_below = text.split("//")[0].rstrip().endswith(("{", ")"))
    decision = line.get("gcovr/decision") or {}
    if (is_if or is_loop) and body_below and decision.get("type") == "conditional":
        if decision["count_true"] == 0 and decision["count_false"] > 0:
            return "never true" if is_if else "the loop never ran"
        if decision["count_false"] == 0 and decision["count_true"] > 0:
            return "never false"
    if len(branches) == 2 and len(missed) == 1:
        through = branches[missed[0]]["fallthrough"]
        single = "&&" not in code and "||" not in code
        if single and is_if and code.count("?") == 0:
            return "never true" if through else "never false"
        if single and is_loop:
            return "never false (the loop never ended by its test)" if through else "the loop never ran"
        if single and not is_if and not is_loop and code.count("?") == 1:
            return "never true (the ?: always took its second value)" if through else \
                "never false (the ?: always took its first value)"
    if decision.get("type") == "switch" and decision.get("count") == 0:
        return "this case never taken"
    return f"{len(missed)} of {len(branches)} branches never taken"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="gcovr's --json output")
    parser.add_argument("--root", default=".", help="the source tree the paths are relative to")
    parser.add_argument("--unreachable", help="the annotated list of branches no run can take")
    parser.add_argument("--untaken", nargs="*", default=[], metavar="PREFIX",
                        help="list every untaken branch of the files under these folders")
    parser.add_argument("--untaken-files", nargs="*", default=[], metavar="PREFIX",
                        help="for these folders, list per file the lines never run and the "
                             "lines with untaken branches, in short")
    parser.add_argument("--title", default="coverage")
    args = parser.parse_args()

    with open(args.json, encoding="utf-8") as f:
        report = json.load(f)
    known = read_unreachable(args.unreachable)
    source = Source(args.root)

    # Per area: lines run / lines, branches taken / branches, listed unreachable.
    areas = OrderedDict()
    untaken = OrderedDict()  # area -> [(file, line, what, text, reason or None)]
    missed_lines = OrderedDict()  # file -> [line numbers never run]
    seen_known = set()
    for entry in sorted(report["files"], key=lambda e: e["file"]):
        file = entry["file"]
        area = area_of(file)
        a = areas.setdefault(area, [0, 0, 0, 0, 0])
        for line in entry["lines"]:
            if line.get("gcovr/noncode") or line.get("gcovr/excluded"):
                continue
            a[1] += 1
            if line["count"] > 0:
                a[0] += 1
            else:
                missed_lines.setdefault(file, []).append(line["line_number"])
            branches = line["branches"]
            a[3] += len(branches)
            a[2] += sum(1 for b in branches if b["count"] > 0)
            text = source.line(file, line["line_number"])
            what = untaken_of(line, text)
            if what is None:
                continue
            entry_known = known.get((file, line["line_number"]))
            reason, whole = None, False
            if entry_known is not None:
                count, reason = entry_known
                seen_known.add((file, line["line_number"]))
                untaken_here = sum(1 for b in branches if b["count"] == 0)
                listed = untaken_here if count is None else min(count, untaken_here)
                a[4] += listed
                whole = listed == untaken_here
                if not whole:
                    reason = f"{listed} of them cannot be taken: {reason}"
            untaken.setdefault(area, []).append(
                (file, line["line_number"], what, text, reason, whole))

    def percent(done, total):
        return f"{100.0 * done / total:5.1f}%" if total else "    -"

    print(f"{args.title}: lines and branches by area")
    print(f"  {'area':<28} {'lines':>17} {'branches':>17}  {'branches, listed unreachable apart':>16}")
    totals = [0, 0, 0, 0, 0]
    for area, (lr, lt, bt, bn, bu) in areas.items():
        for i, v in enumerate((lr, lt, bt, bn, bu)):
            totals[i] += v
        apart = f"{percent(bt, bn - bu)} ({bu} listed)" if bu else ""
        print(f"  {area:<28} {percent(lr, lt)} {lr:5}/{lt:<5} {percent(bt, bn)} {bt:5}/{bn:<5}  {apart}")
    # gauges/ and host/ as a whole, where they have several areas.
    groups = OrderedDict()
    for area, figures in areas.items():
        group = area.split("/")[0] + "/"
        if group != area:
            g = groups.setdefault(group, [0, 0, 0, 0, 0])
            for i, v in enumerate(figures):
                g[i] += v
    for group, (lr, lt, bt, bn, bu) in groups.items():
        apart = f"{percent(bt, bn - bu)} ({bu} listed)" if bu else ""
        print(f"  {group + ' (all)':<28} {percent(lr, lt)} {lr:5}/{lt:<5} {percent(bt, bn)} {bt:5}/{bn:<5}  {apart}")
    lr, lt, bt, bn, bu = totals
    print(f"  {'all':<28} {percent(lr, lt)} {lr:5}/{lt:<5} {percent(bt, bn)} {bt:5}/{bn:<5}")

    def chosen(area, prefixes):
        return any(area.startswith(p) for p in prefixes)

    if args.untaken:
        print()
        print(f"{args.title}: branches never taken (file:line: what; the line)")
        for area, items in untaken.items():
            if not chosen(area, args.untaken):
                continue
            open_items = [i for i in items if not i[5]]
            listed = [i for i in items if i[5]]
            print(f"  {area}: {len(open_items)} lines with branches never taken"
                  + (f", {len(listed)} more that no run can take" if listed else ""))
            for file, number, what, text, reason, _ in open_items:
                print(f"    {file}:{number}: {what}: {text}"
                      + (f"  [{reason}]" if reason else ""))
            for file, number, what, text, reason, _ in listed:
                print(f"    {file}:{number}: {what}: {text}  [cannot be taken: {reason}]")
        if not any(chosen(a, args.untaken) for a in untaken):
            print("  none")

    if args.untaken_files:
        print()
        print(f"{args.title}: what was never run, by file (lines never run; lines with untaken branches)")
        files = sorted({f for f in missed_lines} | {i[0] for items in untaken.values() for i in items})
        for file in files:
            if not chosen(area_of(file), args.untaken_files):
                continue
            never = missed_lines.get(file, [])
            partial = [i[1] for items in untaken.values() for i in items
                       if i[0] == file and i[2] != "never reached"]
            print(f"  {file}: lines {ranges(never) or '-'}; branches at {ranges(partial) or '-'}")

    stale = [k for k in known if k not in seen_known]
    if stale:
        print()
        print(f"{args.unreachable}: entries that name no untaken branch (stale: the code moved "
              "or a run takes them now):")
        for file, number in stale:
            print(f"  {file}:{number}: {source.line(file, number)}")


def ranges(numbers):
    """1 2 3 7 9 10 -> '1-3, 7, 9-10'."""
    out = []
    for n in sorted(set(numbers)):
        if out and out[-1][1] == n - 1:
            out[-1][1] = n
        else:
            out.append([n, n])
    return ", ".join(f"{a}-{b}" if a != b else f"{a}" for a, b in out)


if __name__ == "__main__":
    main()
