#!/usr/bin/env python3
"""Times skeindo against the floor program on generated Squish areas.

Run through bench/run.sh, which builds the programs first. For each area
size it links a fresh copy of the area with skeindo and with linkfloor,
alternating, several times (the copy and a sync before each run are not
timed), and reports medians of wall time and peak RSS, the ratio
skeindo/floor, the relink time of an already linked copy (nothing is
written), and the same for a node of many small areas. The 10,000-message
area linked by skeindo is checked against the chain rule by checklinks.
With --jam, the same messages (with reply trees) as a Squish and as a JAM
area are linked by skeindo through one husky configuration, plain and with
-m, and compared; at 10,000 messages the two linked areas must hold the same
threads.
With --msg, the same messages (with reply trees) as a Squish and as a *.MSG
area (a folder of N.MSG files with a high-water mark) are linked the same
way and compared; at 10,000 messages the two must hold the same threads and
the *.MSG area is checked file by file against the rule by checklinks
--msg; with strace on the machine, one run of each is counted by strace -c.
With --fidoconfig (20,000 areas by default), the reading of a husky
configuration of that many areas spread over include files is timed
against the same areas in a Squish-style configuration; no area is linked.

With --trees it compares skeindo -m (reply trees) with skeindo linking by
subject instead, on areas whose messages carry MSGID/REPLY trees (sqgen
--trees), and checks the 10,000-message area against the tree rule.

With --score=SIZES it measures instead how many true parents skeindo -m
finds when no reply carries a REPLY kludge (sqgen --trees --no-reply=100),
by sqscore against the manifest sqgen wrote, in a Squish, a JAM and (up to
60,000 messages) a *.MSG area of the same messages.
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LINK_LENGTH = 15
LINK_RECORD_SIZE = 32  # for the link length above
POINTER_SIZE = 8
MB = 1024 * 1024


def log(text):
    print(text, flush=True)


class Programs:
    def __init__(self, bin_dir):
        self.skeindo = os.path.join(bin_dir, "skeindo")
        self.sqgen = os.path.join(bin_dir, "sqgen")
        self.floor = os.path.join(bin_dir, "linkfloor")
        self.check = os.path.join(bin_dir, "checklinks")
        self.sqdump = os.path.join(bin_dir, "sqdump")
        self.sqscore = os.path.join(bin_dir, "sqscore")
        for path in (self.skeindo, self.sqgen, self.floor, self.check,
                     self.sqdump, self.sqscore):
            if not os.access(path, os.X_OK):
                sys.exit("missing program: " + path)


def run_timed(argv, cwd=None):
    """Runs argv; returns (seconds, peak RSS in bytes, exit status, stdout)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    out = child.stdout.read()
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if err:
        sys.stderr.write(err.decode(errors="replace"))
    return seconds, usage.ru_maxrss * 1024, child.returncode, out.decode()


JAM_EXTENSIONS = (".JHR", ".JDT", ".JDX", ".JLR")


def generate(programs, base, messages, seed, fmt="squish", trees=False,
             extra=()):
    """Writes base.SQD/.SQI (or, fmt "jam", the JAM files; fmt "msg", the
    folder base of a *.MSG area with a high-water mark) with sqgen unless an
    identical one exists. One seed gives the same messages in all."""
    argv = [programs.sqgen, "--count=%d" % messages, "--seed=%d" % seed,
            "--pool=%d" % max(1, messages // 10), "--replies=70",
            "--bogus=30", "--body=512-3072", "--shuffle", "--distinct"]
    if fmt == "jam":
        argv.append("--format=jam")
    if fmt == "msg":
        argv += ["--format=msg", "--high-water"]
    if trees:
        argv.append("--trees")
    argv += list(extra)
    argv.append(base)
    stamp = base + ".cmd"
    wanted = " ".join(argv[1:-1])  # the options, not where the area lies
    first_file = (os.path.join(base, "1.MSG") if fmt == "msg"
                  else base + (".JHR" if fmt == "jam" else ".SQD"))
    if (os.path.exists(stamp) and os.path.exists(first_file)
            and open(stamp).read() == wanted):
        return
    subprocess.run(argv, check=True)
    with open(stamp, "w") as f:
        f.write(wanted)


def copy_area(source, target, fmt="squish"):
    if fmt == "msg":
        remove_area(target, fmt)
        shutil.copytree(source, target)
        return
    for ext in JAM_EXTENSIONS if fmt == "jam" else (".SQD", ".SQI"):
        shutil.copyfile(source + ext, target + ext)


def remove_area(base, fmt="squish"):
    if fmt == "msg":
        shutil.rmtree(base, ignore_errors=True)
        return
    for ext in JAM_EXTENSIONS if fmt == "jam" else (".SQD", ".SQI"):
        if os.path.exists(base + ext):
            os.remove(base + ext)


def write_config(path, areas):
    with open(path, "w") as f:
        for tag, base in areas:
            f.write("EchoArea %s %s\n" % (tag, base))


def settle():
    """Puts dirty pages on disk so that no run pays for another's writes."""
    os.sync()


def median(values):
    return statistics.median(values)


def area_size(base, fmt="squish"):
    if fmt == "msg":
        return sum(e.stat().st_size for e in os.scandir(base))
    exts = JAM_EXTENSIONS if fmt == "jam" else (".SQD", ".SQI")
    return sum(os.path.getsize(base + ext) for ext in exts)


def parse_floor(out):
    fields = dict(part.split("=") for part in out.split())
    return {k: int(v) for k, v in fields.items()}


def bench_area(programs, work, n, runs, check):
    """Measures one area size; returns a result row."""
    source = os.path.join(work, "area%d" % n, "AREA")
    os.makedirs(os.path.dirname(source), exist_ok=True)
    generate(programs, source, n, seed=n % 1000 + 7)
    run_dir = os.path.join(work, "run")
    os.makedirs(run_dir, exist_ok=True)
    copy = os.path.join(run_dir, "AREA")
    config = os.path.join(run_dir, "bench.cfg")
    write_config(config, [("BENCH", copy)])
    skeindo = [programs.skeindo, "-q", "-c" + config]
    floor = [programs.floor, copy]

    sk_times, sk_rss, fl_times, fl_rss = [], [], [], []
    floor_info = None
    for _ in range(runs):
        copy_area(source, copy)
        settle()
        t, rss, status, _ = run_timed(skeindo)
        if status != 1:
            sys.exit("skeindo exit status %d on a fresh area (expected 1)"
                     % status)
        sk_times.append(t)
        sk_rss.append(rss)
        copy_area(source, copy)
        settle()
        t, rss, status, out = run_timed(floor)
        if status != 0:
            sys.exit("linkfloor failed")
        fl_times.append(t)
        fl_rss.append(rss)
        floor_info = parse_floor(out)

    checked = ""
    if check:
        copy_area(source, copy)
        settle()
        run_timed(skeindo)
        result = subprocess.run([programs.check, source, copy],
                                capture_output=True, text=True)
        log("  " + result.stdout.strip())
        if result.returncode != 0:
            sys.exit("the linked area breaks the chain rule")
        checked = "checked"

    # Relink: each program on a copy it has already linked; nothing changes.
    skeindo_linked = os.path.join(run_dir, "SKLINKED")
    floor_linked = os.path.join(run_dir, "FLLINKED")
    copy_area(source, skeindo_linked)
    copy_area(source, floor_linked)
    relink_config = os.path.join(run_dir, "relink.cfg")
    write_config(relink_config, [("BENCH", skeindo_linked)])
    sk_relink_cmd = [programs.skeindo, "-q", "-c" + relink_config]
    fl_relink_cmd = [programs.floor, floor_linked]
    run_timed(sk_relink_cmd)
    run_timed(fl_relink_cmd)
    settle()
    sk_relink, fl_relink = [], []
    for _ in range(runs):
        t, _, status, _ = run_timed(sk_relink_cmd)
        if status != 0:
            sys.exit("skeindo changed an area it had linked")
        sk_relink.append(t)
        t, _, _, out = run_timed(fl_relink_cmd)
        if parse_floor(out)["changed"] != 0:
            sys.exit("linkfloor changed an area it had linked")
        fl_relink.append(t)
    for base in (copy, skeindo_linked, floor_linked):
        for ext in (".SQD", ".SQI"):
            os.remove(base + ext)

    touched = floor_info["touched_pages"] * 4096
    return {
        "n": n,
        "bytes": area_size(source),
        "skeindo": median(sk_times),
        "floor": median(fl_times),
        "skeindo_rss": median(sk_rss),
        "floor_rss": median(fl_rss),
        "rss_bound": n * (LINK_RECORD_SIZE + POINTER_SIZE) + 16 * MB + touched,
        "touched": touched,
        "skeindo_relink": median(sk_relink),
        "floor_relink": median(fl_relink),
        "checked": checked,
        "all_skeindo": sk_times,
        "all_floor": fl_times,
    }


SCORE_FIELDS = ("messages", "replies", "found", "rooted", "wrong",
                "without_reply", "without_found", "without_rooted",
                "without_wrong", "new_topics", "hung", "elsewhere",
                "elsewhere_hung")


def score_trees(programs, work, n):
    """skeindo -m on areas of n messages whose replies carry no REPLY, in
    each format: the true parents found, by sqscore. Returns one row per
    format."""
    seed = n % 1000 + 7
    rows = []
    for fmt in ("squish", "jam", "msg"):
        if fmt == "msg" and n > 60000:
            continue  # *.MSG numbers stop at 65535
        source = os.path.join(work, "score%s%d" % (fmt, n), "AREA")
        manifest = os.path.join(work, "score%d.manifest" % n)
        os.makedirs(os.path.dirname(source), exist_ok=True)
        generate(programs, source, n, seed, fmt, trees=True,
                 extra=("--no-reply=100", "--write-manifest=" + manifest))
        run_dir = os.path.join(work, "score-run")
        os.makedirs(run_dir, exist_ok=True)
        copy = os.path.join(run_dir, fmt.upper())
        config = os.path.join(run_dir, fmt + ".cfg")
        backend = {"squish": "Squish", "jam": "Jam", "msg": "Msg"}[fmt]
        with open(config, "w") as f:
            f.write("EchoArea SCORE %s -b %s\n" % (copy, backend))
        copy_area(source, copy, fmt)
        _, _, status, _ = run_timed([programs.skeindo, "-q", "-m",
                                     "--fidoconfig=" + config])
        if status not in (0, 1):
            sys.exit("skeindo -m exit status %d on the %s area"
                     % (status, fmt))
        result = subprocess.run([programs.sqscore, "-T", manifest, copy],
                                capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("sqscore: " + result.stderr.strip())
        values = [int(v) for v in result.stdout.split("\t")[1:]]
        row = dict(zip(SCORE_FIELDS, values))
        row.update({"n": n, "format": fmt})
        rows.append(row)
        remove_area(copy, fmt)
    return rows


def report_scores(rows):
    log("")
    log("| format | n | replies | parent found | made roots | wrong parent "
        "| new topics | hung | replies to messages not in the area | given "
        "a parent |")
    log("|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        log("| %s | %d | %d | %d (%.1f %%) | %d | %d | %d | %d | %d | %d |" % (
            r["format"], r["n"], r["replies"], r["found"],
            100.0 * r["found"] / max(1, r["replies"]), r["rooted"],
            r["wrong"], r["new_topics"], r["hung"], r["elsewhere"],
            r["elsewhere_hung"]))


def bench_trees(programs, work, n, runs, check):
    """skeindo -m against skeindo by subject on one area with reply trees."""
    source = os.path.join(work, "trees%d" % n, "AREA")
    os.makedirs(os.path.dirname(source), exist_ok=True)
    generate(programs, source, n, seed=n % 1000 + 7, trees=True)
    run_dir = os.path.join(work, "run")
    os.makedirs(run_dir, exist_ok=True)
    copy = os.path.join(run_dir, "AREA")
    config = os.path.join(run_dir, "bench.cfg")
    write_config(config, [("BENCH", copy)])
    subject = [programs.skeindo, "-q", "-c" + config]
    trees = subject + ["-m"]

    times = {"subject": [], "trees": []}
    rss = {"subject": [], "trees": []}
    for _ in range(runs):
        for mode, argv in (("subject", subject), ("trees", trees)):
            copy_area(source, copy)
            settle()
            t, peak, status, _ = run_timed(argv)
            if status != 1:
                sys.exit("skeindo (%s) exit status %d on a fresh area"
                         % (mode, status))
            times[mode].append(t)
            rss[mode].append(peak)

    checked = ""
    if check:
        copy_area(source, copy)
        settle()
        run_timed(trees)
        result = subprocess.run([programs.check, "-m", source, copy],
                                capture_output=True, text=True)
        log("  " + result.stdout.strip())
        if result.returncode != 0:
            sys.exit("the linked area breaks the tree rule")
        checked = "checked"

    # Relink: each mode on a copy it has already linked; nothing changes.
    relink = {}
    for mode, argv in (("subject", subject), ("trees", trees)):
        copy_area(source, copy)
        run_timed(argv)
        settle()
        relink[mode] = []
        for _ in range(runs):
            t, _, status, _ = run_timed(argv)
            if status != 0:
                sys.exit("skeindo (%s) changed an area it had linked" % mode)
            relink[mode].append(t)
    for ext in (".SQD", ".SQI"):
        os.remove(copy + ext)
    return {
        "n": n,
        "bytes": area_size(source),
        "subject": median(times["subject"]),
        "trees": median(times["trees"]),
        "subject_rss": median(rss["subject"]),
        "trees_rss": median(rss["trees"]),
        "subject_relink": median(relink["subject"]),
        "trees_relink": median(relink["trees"]),
        "checked": checked,
        "all_subject": times["subject"],
        "all_trees": times["trees"],
    }


def report_trees(rows):
    log("")
    log("| n | data size | subject median | -m median | ratio | subject peak "
        "RSS | -m peak RSS | relink subject | relink -m | relink ratio |")
    log("|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        log("| %d | %s | %.3f s | %.3f s | %.2f | %s | %s | %.3f s | %.3f s | "
            "%.2f |" % (
                r["n"], mib(r["bytes"]), r["subject"], r["trees"],
                r["trees"] / r["subject"], mib(r["subject_rss"]),
                mib(r["trees_rss"]), r["subject_relink"], r["trees_relink"],
                r["trees_relink"] / r["subject_relink"]))
    log("")
    log("targets:")
    for r in rows:
        ratio = r["trees"] / r["subject"]
        log("  %d messages: -m %.2f x subject linking (limit 1.5): %s" % (
            r["n"], ratio, verdict(ratio <= 1.5)))
    for r in rows:
        log("  runs of %d: subject %s; -m %s" % (
            r["n"], " ".join("%.3f" % t for t in r["all_subject"]),
            " ".join("%.3f" % t for t in r["all_trees"])))


def bench_node(programs, work, areas, per_area, runs):
    node = os.path.join(work, "node%dx%d" % (areas, per_area))
    os.makedirs(node, exist_ok=True)
    sources = []
    for i in range(areas):
        base = os.path.join(node, "A%04d" % i)
        generate(programs, base, per_area, seed=1000 + i)
        sources.append(base)
    run_dir = os.path.join(work, "noderun")
    os.makedirs(run_dir, exist_ok=True)
    copies = [os.path.join(run_dir, "A%04d" % i) for i in range(areas)]
    config = os.path.join(run_dir, "node.cfg")
    write_config(config, [("AREA%04d" % i, c) for i, c in enumerate(copies)])
    skeindo = [programs.skeindo, "-q", "-c" + config]
    floor = [programs.floor] + copies

    def fresh():
        for s, c in zip(sources, copies):
            copy_area(s, c)
        settle()

    sk_times, fl_times, sk_rss, fl_rss = [], [], [], []
    for _ in range(runs):
        fresh()
        t, rss, status, _ = run_timed(skeindo)
        if status != 1:
            sys.exit("skeindo exit status %d on the node (expected 1)" % status)
        sk_times.append(t)
        sk_rss.append(rss)
        fresh()
        t, rss, status, _ = run_timed(floor)
        if status != 0:
            sys.exit("linkfloor failed on the node")
        fl_times.append(t)
        fl_rss.append(rss)
    for c in copies:
        for ext in (".SQD", ".SQI"):
            os.remove(c + ext)
    return {
        "areas": areas,
        "per_area": per_area,
        "bytes": sum(area_size(s) for s in sources),
        "skeindo": median(sk_times),
        "floor": median(fl_times),
        "skeindo_rss": median(sk_rss),
        "floor_rss": median(fl_rss),
    }


def thread_links(programs, base, fmt):
    """Per message number: (reply-to, first reply) as message numbers, read
    with sqdump -T (Squish links hold umsgids, *.MSG links file numbers,
    both mapped to positions here)."""
    out = subprocess.run([programs.sqdump, "-T", base if fmt == "msg" else
                          base + (".JHR" if fmt == "jam" else ".SQD")],
                         check=True, capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()]
    if fmt == "jam":
        return [(int(r[2]), int(r[3])) for r in rows]
    if fmt == "msg":
        position = {0: 0}
        for k, r in enumerate(rows):
            position[int(r[0])] = k + 1
        return [(position.get(int(r[1]), -1), position.get(int(r[2]), -1))
                for r in rows]
    number = {0: 0}
    for r in rows:
        number[int(r[1])] = int(r[0])
    return [(number.get(int(r[3]), -1), number.get(int(r[4]), -1))
            for r in rows]


# A format linked beside Squish on the same messages: its -b in a husky
# configuration, its name in messages, and the folder its copies are linked in.
BESIDE_SQUISH = {"jam": ("Jam", "JAM", "formatrun"),
                 "msg": ("Msg", "*.MSG", "msgrun")}


def bench_beside_squish(programs, work, n, runs, mode, check, other,
                        check_linked=None, count_calls=False):
    """Links the same messages as a Squish and as an area of format other
    ("jam" or "msg"), each named in a husky configuration (-b Squish, -b Jam
    or -b Msg); mode "" or "-m". The areas carry MSGID/REPLY trees (sqgen
    --trees), so -m has kludges to follow. With check, the two linked areas
    must hold the same threads, and check_linked(source, copy), when given,
    checks the linked area of format other further. With count_calls and
    strace on the machine, one run of each is counted by strace -c (the
    row's "calls"). Returns the sources and the result row, the keys of
    format other named after it."""
    backend, name, run_folder = BESIDE_SQUISH[other]
    formats = ("squish", other)
    seed = n % 1000 + 7  # the seed of bench_trees: the same Squish area
    sources = {"squish": os.path.join(work, "trees%d" % n, "AREA"),
               other: os.path.join(work, "%strees%d" % (other, n), "AREA")}
    for fmt, base in sources.items():
        os.makedirs(os.path.dirname(base), exist_ok=True)
        generate(programs, base, n, seed, fmt, trees=True)
    run_dir = os.path.join(work, run_folder)
    os.makedirs(run_dir, exist_ok=True)
    copies = {fmt: os.path.join(run_dir, fmt.upper()) for fmt in sources}
    commands = {}
    for fmt, copy in copies.items():
        config = os.path.join(run_dir, fmt + ".cfg")
        with open(config, "w") as f:
            f.write("EchoArea BENCH %s -b %s\n"
                    % (copy, backend if fmt == other else "Squish"))
        commands[fmt] = [programs.skeindo, "-q", "--fidoconfig=" + config]
        if mode:
            commands[fmt].append(mode)

    def fresh(fmt):
        copy_area(sources[fmt], copies[fmt], fmt)
        settle()

    times = {fmt: [] for fmt in formats}
    rss = {fmt: [] for fmt in formats}
    for _ in range(runs):
        for fmt in formats:
            fresh(fmt)
            t, peak, status, _ = run_timed(commands[fmt])
            if status != 1:
                sys.exit("skeindo %s exit status %d on a fresh %s area "
                         "(expected 1)" % (mode, status, fmt))
            times[fmt].append(t)
            rss[fmt].append(peak)

    # Relink: the copies are linked now; nothing changes.
    relink = {fmt: [] for fmt in formats}
    for _ in range(runs):
        for fmt in formats:
            t, _, status, _ = run_timed(commands[fmt])
            if status != 0:
                sys.exit("skeindo %s changed a %s area it had linked"
                         % (mode, fmt))
            relink[fmt].append(t)

    checked = ""
    if check:
        squish = thread_links(programs, copies["squish"], "squish")
        linked = thread_links(programs, copies[other], other)
        if squish != linked:
            wrong = sum(1 for a, b in zip(squish, linked) if a != b)
            sys.exit("%s: the %s area's threads differ from the Squish "
                     "area's in %d messages" % (mode or "plain", name, wrong))
        if check_linked:
            check_linked(sources[other], copies[other])
        log("  %s: the same threads in both formats (%d messages)"
            % (mode or "plain", len(linked)))
        checked = "checked"

    calls = {}
    if count_calls and shutil.which("strace"):
        for fmt in formats:
            fresh(fmt)
            calls[fmt] = strace_counts(commands[fmt])
    for fmt in copies:
        remove_area(copies[fmt], fmt)
    row = {
        "n": n,
        "mode": mode or "plain",
        "squish_bytes": area_size(sources["squish"]),
        other + "_bytes": area_size(sources[other], other),
        "squish": median(times["squish"]),
        other: median(times[other]),
        "squish_rss": median(rss["squish"]),
        other + "_rss": median(rss[other]),
        "squish_relink": median(relink["squish"]),
        other + "_relink": median(relink[other]),
        "checked": checked,
        "all_squish": times["squish"],
        "all_" + other: times[other],
    }
    if count_calls:
        row["calls"] = calls
    return sources, row


def bench_formats(programs, work, n, runs, mode, check):
    """JAM against Squish (bench_beside_squish); the row also gives the size
    of the JAM header file."""
    sources, row = bench_beside_squish(programs, work, n, runs, mode, check,
                                       "jam")
    row["jam_header_bytes"] = os.path.getsize(sources["jam"] + ".JHR")
    return row


def strace_counts(argv):
    """Runs argv once under strace -c; returns (total calls, {name: calls})."""
    handle, out_file = tempfile.mkstemp(suffix=".strace")
    os.close(handle)
    subprocess.run(["strace", "-c", "-f", "-o", out_file] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    calls = {}
    with open(out_file) as f:
        for line in f:
            fields = line.split()
            # "% time seconds usecs/call calls [errors] syscall"
            if len(fields) >= 5 and re.match(r"^[0-9.]+$", fields[0]) and \
                    fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
    os.remove(out_file)
    return sum(calls.values()), calls


def bench_msg(programs, work, n, runs, mode, check):
    """*.MSG against Squish (bench_beside_squish): the linked *.MSG area is
    also checked file by file against the rule by checklinks --msg, and one
    run of each is counted by strace -c."""
    def checklinks(source, copy):
        argv = [programs.check, "--msg"] + (["-m"] if mode == "-m" else [])
        result = subprocess.run(argv + [source, copy],
                                capture_output=True, text=True)
        log("  " + result.stdout.strip())
        if result.returncode != 0:
            sys.exit("the linked *.MSG area breaks the rule")

    _, row = bench_beside_squish(programs, work, n, runs, mode, check, "msg",
                                 check_linked=checklinks, count_calls=True)
    return row


def report_msg(rows):
    log("")
    log("| n | mode | Squish data | *.MSG data | Squish median | *.MSG median "
        "| *.MSG/Squish | Squish peak RSS | *.MSG peak RSS | relink Squish | "
        "relink *.MSG | relink *.MSG/Squish | threads |")
    log("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        log("| %d | %s | %s | %s | %.3f s | %.3f s | %.2f | %s | %s | "
            "%.3f s | %.3f s | %.2f | %s |" % (
                r["n"], r["mode"], mib(r["squish_bytes"]), mib(r["msg_bytes"]),
                r["squish"], r["msg"], r["msg"] / r["squish"],
                mib(r["squish_rss"]), mib(r["msg_rss"]), r["squish_relink"],
                r["msg_relink"], r["msg_relink"] / r["squish_relink"],
                r["checked"] or "-"))
    for r in rows:
        for fmt in ("squish", "msg"):
            if fmt not in r["calls"]:
                continue
            total, calls = r["calls"][fmt]
            top = sorted(calls.items(), key=lambda kv: -kv[1])[:8]
            log("  strace -c, %d messages, %s, %s: %d system calls (%.1f a "
                "message): %s" % (
                    r["n"], r["mode"], fmt, total, total / r["n"],
                    ", ".join("%s %d" % kv for kv in top)))
    for r in rows:
        log("  runs of %d, %s: Squish %s; *.MSG %s" % (
            r["n"], r["mode"], " ".join("%.3f" % t for t in r["all_squish"]),
            " ".join("%.3f" % t for t in r["all_msg"])))


CONFIG_FILES = 20  # include files the areas are spread over


def write_configs(work, areas):
    """A husky configuration and a Squish-style one declaring the same areas
    over CONFIG_FILES include files each; returns their top-level paths."""
    folder = os.path.join(work, "configs-%d" % areas)
    os.makedirs(folder, exist_ok=True)
    husky = os.path.join(folder, "config")
    squish = os.path.join(folder, "skeindo.cfg")
    per_file = (areas + CONFIG_FILES - 1) // CONFIG_FILES
    with open(husky, "w") as top, open(squish, "w") as top_sq:
        top.write("# husky node\nAddress 2:5020/9999\n"
                  "set msgbase=/var/spool/fido/msgbase/\n"
                  "EchoAreaDefaults -b Squish -a 2:5020/9999 "
                  "-dupeCheck move -dupeHistory 11\n")
        for f in range(CONFIG_FILES):
            name = os.path.join(folder, "areas-%02d" % f)
            top.write("include %s\n" % name)
            top_sq.write("Include %s.cfg\n" % name)
            with open(name, "w") as out, open(name + ".cfg", "w") as out_sq:
                out.write("# areas %d\nif [module]==hpt\n"
                          "set group=F\nendif\n" % f)
                for i in range(f * per_file, min(areas, (f + 1) * per_file)):
                    tag = "FIDO.AREA.%05d" % i
                    out.write("EchoArea %s [msgbase]%s -g [group] -d "
                              "\"Discussion number %d\" -p 30 -$m 2000 "
                              "2:5020/1 2:5020/2 -def 2:5020/3\n"
                              % (tag, tag.lower(), i))
                    out_sq.write("EchoArea %s /var/spool/fido/msgbase/%s\n"
                                 % (tag, tag.lower()))
    return husky, squish


def bench_configs(programs, work, areas, runs):
    husky, squish = write_configs(work, areas)
    empty = os.path.join(work, "empty.cfg")
    open(empty, "w").close()
    # -f with a tag no area has: the configuration is read whole, nothing
    # is linked.
    commands = {
        "husky": [programs.skeindo, "-q", "--fidoconfig=" + husky, "-fNONE"],
        "squish": [programs.skeindo, "-q", "-c" + squish, "-fNONE"],
        "empty": [programs.skeindo, "-q", "-c" + empty, "-fNONE"],
    }
    times = {k: [] for k in commands}
    for _ in range(runs):
        for key, argv in commands.items():
            seconds, _, status, _ = run_timed(argv)
            if status != 0:
                sys.exit("%s exited with %d" % (" ".join(argv), status))
            times[key].append(seconds)
    folder = os.path.dirname(husky)
    sizes = {name: os.path.getsize(os.path.join(folder, name))
             for name in os.listdir(folder)}
    return {"areas": areas,
            "bytes": sum(v for k, v in sizes.items() if not k.endswith(".cfg")),
            "squish_bytes": sum(v for k, v in sizes.items()
                                if k.endswith(".cfg")),
            "husky": median(times["husky"]), "squish": median(times["squish"]),
            "empty": median(times["empty"])}


def report_formats(rows):
    log("")
    log("| n | mode | Squish data | JAM data (.JHR) | Squish median | "
        "JAM median | JAM/Squish | Squish peak RSS | JAM peak RSS | "
        "relink Squish | relink JAM | relink JAM/Squish | threads |")
    log("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        log("| %d | %s | %s | %s (%s) | %.3f s | %.3f s | %.2f | %s | %s | "
            "%.3f s | %.3f s | %.2f | %s |" % (
                r["n"], r["mode"], mib(r["squish_bytes"]),
                mib(r["jam_bytes"]), mib(r["jam_header_bytes"]),
                r["squish"], r["jam"], r["jam"] / r["squish"],
                mib(r["squish_rss"]), mib(r["jam_rss"]), r["squish_relink"],
                r["jam_relink"], r["jam_relink"] / r["squish_relink"],
                r["checked"] or "-"))
    log("")
    log("JAM targets:")
    for r in rows:
        ratio = r["jam"] / r["squish"]
        log("  %d messages, %s: JAM %.2f x the Squish run (limit 1.0): %s" % (
            r["n"], r["mode"], ratio, verdict(ratio <= 1.0)))
    for r in rows:
        log("  runs of %d, %s: Squish %s; JAM %s" % (
            r["n"], r["mode"], " ".join("%.3f" % t for t in r["all_squish"]),
            " ".join("%.3f" % t for t in r["all_jam"])))


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
    return "%s, %d cores, %.0f GB RAM, Linux %s" % (
        model, os.cpu_count(), mem / 1e9, platform.release())


def mib(value):
    return "%.1f MiB" % (value / MB)


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="folder of the programs")
    parser.add_argument("--work", required=True, help="folder for the areas")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--node", default="2000x500",
                        help="AREASxMESSAGES, or 'none'")
    parser.add_argument("--jam", default="",
                        help="sizes of the JAM against Squish comparison "
                             "(e.g. 10000,100000,1000000); none by default")
    parser.add_argument("--fidoconfig", default="20000",
                        help="areas of the configuration reading "
                             "comparison, or 'none'")
    parser.add_argument("--jam-modes", default="plain,-m",
                        help="linking modes of the JAM comparison")
    parser.add_argument("--msg", default="",
                        help="sizes of the *.MSG against Squish comparison "
                             "(e.g. 1000,10000,50000); none by default")
    parser.add_argument("--msg-modes", default="plain,-m",
                        help="linking modes of the *.MSG comparison")
    parser.add_argument("--trees", action="store_true",
                        help="compare -m with subject linking instead")
    parser.add_argument("--score", default="",
                        help="sizes at which to measure the true parents "
                             "-m finds without REPLY, instead of timing")
    args = parser.parse_args()

    programs = Programs(args.bin)
    jam_sizes = [int(x) for x in args.jam.split(",") if x]
    jam_modes = ["" if m == "plain" else m
                 for m in args.jam_modes.split(",") if m]
    msg_sizes = [int(x) for x in args.msg.split(",") if x]
    msg_modes = ["" if m == "plain" else m
                 for m in args.msg_modes.split(",") if m]
    os.makedirs(args.work, exist_ok=True)
    sizes = [int(s) for s in args.sizes.split(",") if s]

    log("machine: " + machine())
    log("load average at start: %.2f %.2f %.2f" % os.getloadavg())
    if args.score:
        rows = []
        for n in (int(x) for x in args.score.split(",") if x):
            log("true parents found by -m without REPLY, %d messages" % n)
            rows += score_trees(programs, args.work, n)
        report_scores(rows)
        return
    if args.trees:
        rows = []
        for n in sizes:
            log("area of %d messages with reply trees: %d runs each"
                % (n, args.runs))
            rows.append(bench_trees(programs, args.work, n, args.runs,
                                    check=(n == 10000)))
        log("load average at end: %.2f %.2f %.2f" % os.getloadavg())
        report_trees(rows)
        return
    rows = []
    for n in sizes:
        log("area of %d messages: %d runs each" % (n, args.runs))
        rows.append(bench_area(programs, args.work, n, args.runs,
                               check=(n == 10000)))
    node = None
    if args.node != "none":
        areas, per_area = (int(x) for x in args.node.split("x"))
        log("node of %d areas x %d messages: %d runs each"
            % (areas, per_area, args.runs))
        node = bench_node(programs, args.work, areas, per_area, args.runs)
    jam_rows = []
    for n in jam_sizes:
        for mode in jam_modes:
            log("JAM against Squish, %d messages, %s: %d runs each"
                % (n, mode or "plain", args.runs))
            jam_rows.append(bench_formats(programs, args.work, n, args.runs,
                                          mode, check=(n == 10000)))
    msg_rows = []
    for n in msg_sizes:
        for mode in msg_modes:
            log("*.MSG against Squish, %d messages, %s: %d runs each"
                % (n, mode or "plain", args.runs))
            msg_rows.append(bench_msg(programs, args.work, n, args.runs,
                                      mode, check=(n == 10000)))
    configs = None
    if args.fidoconfig != "none":
        log("configuration of %s areas over %d files: %d runs each"
            % (args.fidoconfig, CONFIG_FILES, args.runs))
        configs = bench_configs(programs, args.work, int(args.fidoconfig),
                                args.runs)
    log("load average at end: %.2f %.2f %.2f" % os.getloadavg())

    if rows:
        log("")
        log("| n | data size | skeindo median | floor median | ratio | "
            "skeindo peak RSS | floor peak RSS | RSS bound | relink skeindo | "
            "relink floor | relink ratio |")
        log("|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        log("| %d | %s | %.3f s | %.3f s | %.2f | %s | %s | %s | %.3f s | "
            "%.3f s | %.2f |" % (
                r["n"], mib(r["bytes"]), r["skeindo"], r["floor"],
                r["skeindo"] / r["floor"], mib(r["skeindo_rss"]),
                mib(r["floor_rss"]), mib(r["rss_bound"]),
                r["skeindo_relink"], r["floor_relink"],
                r["skeindo_relink"] / r["floor_relink"]))
    if node:
        log("")
        log("| node | data size | skeindo median | floor sum median | ratio | "
            "skeindo peak RSS | floor peak RSS |")
        log("|---|---|---|---|---|---|---|")
        log("| %d areas x %d | %s | %.3f s | %.3f s | %.2f | %s | %s |" % (
            node["areas"], node["per_area"], mib(node["bytes"]),
            node["skeindo"], node["floor"], node["skeindo"] / node["floor"],
            mib(node["skeindo_rss"]), mib(node["floor_rss"])))

    if configs:
        c = configs
        log("")
        # No peak RSS here: for a process this small wait4 reports the
        # harness's own pages, which the child had before it started.
        log("| configuration, %d areas over %d files | size | median | "
            "less an empty configuration |" % (c["areas"], CONFIG_FILES))
        log("|---|---|---|---|")
        log("| husky (--fidoconfig) | %s | %.3f s | %.3f s |" % (
            mib(c["bytes"]), c["husky"], c["husky"] - c["empty"]))
        log("| Squish-style (-c) | %s | %.3f s | %.3f s |" % (
            mib(c["squish_bytes"]), c["squish"], c["squish"] - c["empty"]))
        log("| empty (-c) | | %.3f s | |" % c["empty"])

    if rows or node:
        log("")
        log("targets:")
    for r in rows:
        limit = 1.3 if r["n"] >= 1000000 else 1.5
        ratio = r["skeindo"] / r["floor"]
        log("  %d messages: wall %.2f x floor (limit %.1f): %s" % (
            r["n"], ratio, limit, verdict(ratio <= limit)))
        if r["n"] >= 1000000:
            log("  %d messages: peak RSS %s (bound %s): %s" % (
                r["n"], mib(r["skeindo_rss"]), mib(r["rss_bound"]),
                verdict(r["skeindo_rss"] <= r["rss_bound"])))
            relink = r["skeindo_relink"] / r["floor_relink"]
            log("  %d messages: relink %.2f x floor (limit 1.1): %s" % (
                r["n"], relink, verdict(relink <= 1.1)))
    if node:
        ratio = node["skeindo"] / node["floor"]
        log("  node: %.2f x the floor's sum (limit 1.5): %s" % (
            ratio, verdict(ratio <= 1.5)))
    for r in rows:
        log("  runs of %d: skeindo %s; floor %s" % (
            r["n"], " ".join("%.3f" % t for t in r["all_skeindo"]),
            " ".join("%.3f" % t for t in r["all_floor"])))
    if jam_rows:
        report_formats(jam_rows)
    if msg_rows:
        report_msg(msg_rows)


if __name__ == "__main__":
    main()
