#!/usr/bin/env python3
"""Keeps the program's layers pointing one way.

common, model <- toolbox <- reports <- shell: a folder includes its own headers and those
of the folders below it, never one above. Only the toolbox includes Qt, the framework
(src/vexolib, include/vexokit) includes nothing of the program, and each library's CMake
target links only libraries below it, so no cycle can come back through the link line.

The framework's folders keep an order of their own: platform <- transport <- session <-
upload, patch, sync <- api, with the test seams above the transport whose hooks they fill
and the public header reached only by the api that implements it.

The tests keep the program's order: a test folder (tests/reports) includes and links only
what its program folder may, the test helpers of the folders below it included (a test
of the reports never includes or links the shell), and the framework's tests nothing of
the program. The headers of tests/common, which include nothing of the program, are
shared by every test folder.

Run with the source root: include_layers.py ROOT. With --self-test it first checks that
it does catch an upward include (by its full or a relative path), Qt outside the toolbox,
an upward link and an upward include inside the framework, in the program and in its tests.
"""

import argparse
import os
import re
import sys
import tempfile

# What each folder may include (its own name included).
ALLOWED = {
    "marktally/common": {"common"},
    "marktally/model": {"common", "model"},
    "marktally/toolbox": {"common", "toolbox"},
    "marktally/reports": {"common", "model", "toolbox", "reports"},
    "marktally/shell": {"common", "model", "toolbox", "reports", "shell"},
    "src/vexolib": set(),
    "include/vexokit": set(),
}
QT_ALLOWED = {"marktally/toolbox"}
LIBRARY = {"common": "mtcommon", "model": "mtmodel", "toolbox": "mttoolbox",
           "reports": "mtreports", "shell": "mtshell"}
# The libraries each may link, by the same rule.
LINKS = {lib: {LIBRARY[d] for d in ALLOWED["marktally/" + folder] if d != folder}
         for folder, lib in LIBRARY.items()}

# The framework's folders (src/vexolib/<folder>, and the public header's folder) and what
# each may include besides itself. A folder missing here is a fault: a new one takes its
# place in the order first.
FRAMEWORK = "src/vexolib"
FRAMEWORK_PUBLIC = "include/vexokit"
FRAMEWORK_ALLOWED = {
    "platform": set(),
    "transport": {"platform"},
    "seams": {"platform", "transport"},
    "session": {"platform", "transport"},
    "upload": {"platform", "transport", "session"},
    "patch": {"platform", "transport", "session"},
    "sync": {"platform", "transport", "session"},
    "api": {"platform", "transport", "session", "upload", "patch", "sync", "vexokit"},
    "vexokit": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp)$")


def program_folder(root, path):
    """The program folder (common, model, ...) a quoted include names, or None."""
    if path.startswith("marktally/"):
        parts = path.split("/")
        return parts[1] if len(parts) > 2 else None
    return None


def include_faults(root):
    faults = []
    for folder, allowed in ALLOWED.items():
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line_no, (kind, target) in lines_of(text):
                    where = f"{rel}:{line_no}"
                    if kind == "<" and re.match(r"Q[A-Za-z]*(/|$)", target) and \
                            folder not in QT_ALLOWED:
                        faults.append(f"{where}: Qt header <{target}> outside the toolbox")
                        continue
                    if kind != '"':
                        continue
                    # A bare name is the folder's own header.
                    resolved = target
                    if "/" not in target or target.startswith("."):
                        resolved = os.path.normpath(
                            os.path.relpath(os.path.join(dirpath, target), root))
                    used = program_folder(root, resolved)
                    if used is not None and used not in allowed:
                        faults.append(f'{where}: includes "{target}", above {folder}')
    return faults


def lines_of(text):
    for m in INCLUDE.finditer(text):
        # From the quote: the pattern's leading blanks may reach back over an empty line.
        yield text.count("\n", 0, m.start(1)) + 1, (m.group(1), m.group(2))


def link_faults(root):
    faults = []
    call = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)
    for folder, lib in LIBRARY.items():
        path = os.path.join(root, "marktally", folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in call.finditer(text):
            if m.group(1) != lib:
                continue
            for other in re.findall(r"\bmt\w+", m.group(2)):
                if other in LIBRARY.values() and other not in LINKS[lib]:
                    faults.append(f"marktally/{folder}/CMakeLists.txt: {lib} links {other}")
    return faults


# Each test folder and the program folder whose rule it keeps.
TEST_FOLDERS = {
    "tests/common": "marktally/common",
    "tests/model": "marktally/model",
    "tests/toolbox": "marktally/toolbox",
    "tests/reports": "marktally/reports",
    "tests/shell": "marktally/shell",
    "tests/vexolib": "src/vexolib",
}
# Tests that read what the program uses or wrote with Qt as the outside tool (the MIME
# database, the printed font's own file).
TEST_QT_READERS = {"tests/shell/desktop_files_test.cpp", "tests/shell/printed_font.h"}
TEST_LINK = re.compile(r"(?:target_link_libraries|mt_add_test)\(([^)]*)\)", re.S)
# The headers of tests/common are the helpers every test folder shares, the framework's
# too: they include nothing of the program.
SHARED_TEST_HELPERS = ["tests", "common"]


def test_faults(root):
    """Includes and links of tests/<folder> by the rule of its program folder."""
    faults = []
    for tests, program in TEST_FOLDERS.items():
        allowed = ALLOWED[program]
        base = os.path.join(root, tests)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                if name == "CMakeLists.txt":
                    faults += test_link_faults(path, rel, tests, allowed)
                    continue
                if not SOURCE.search(name):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line_no, (kind, target) in lines_of(text):
                    where = f"{rel}:{line_no}"
                    if kind == "<" and re.match(r"Q[A-Za-z]*(/|$)", target) and \
                            program not in QT_ALLOWED and rel not in TEST_QT_READERS:
                        faults.append(f"{where}: Qt header <{target}> outside the toolbox")
                        continue
                    if kind != '"':
                        continue
                    # A bare name or a relative path is resolved from the test's folder,
                    # as the compiler first looks for it.
                    named = target
                    if "/" not in target or target.startswith("."):
                        named = os.path.relpath(
                            os.path.normpath(os.path.join(dirpath, target)), root)
                    parts = named.replace(os.sep, "/").split("/")
                    used = None
                    if len(parts) > 2 and parts[0] in ("marktally", "tests"):
                        used = parts[1]
                    shared = parts[:2] == SHARED_TEST_HELPERS and named.endswith(".h")
                    if used in LIBRARY and used not in allowed and not shared:
                        faults.append(f'{where}: includes "{target}", above {tests}')
                    if tests == "/".join(SHARED_TEST_HELPERS) and name.endswith(".h") and \
                            parts[0] == "marktally":
                        faults.append(f'{where}: a shared test helper includes "{target}"')
    return faults


def test_link_faults(path, rel, tests, allowed):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults = []
    for m in TEST_LINK.finditer(text):
        for lib in re.findall(r"\bmt\w+", m.group(1)):
            folder = next((d for d, l in LIBRARY.items() if l == lib), None)
            if folder is not None and folder not in allowed:
                faults.append(f"{rel}: a test of {tests} links {lib}")
    return faults


def framework_folder(path):
    """The framework folder an include names ("vexolib/session/Session.h", "vexokit/x.h"), or
    None for anything else."""
    parts = path.split("/")
    if len(parts) >= 3 and parts[0] == "vexolib":
        return parts[1]
    if len(parts) >= 2 and parts[0] == "vexokit":
        return "vexokit"
    return None


def framework_faults(root):
    """Includes inside the framework that point up its order, or leave it."""
    faults = []
    tops = [(os.path.join(root, FRAMEWORK), None), (os.path.join(root, FRAMEWORK_PUBLIC),
                                                     "vexokit")]
    for base, fixed in tops:
        for dirpath, _, files in os.walk(base):
            rel_dir = os.path.relpath(dirpath, base)
            folder = fixed or (None if rel_dir == "." else rel_dir.split(os.sep)[0])
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                if folder not in FRAMEWORK_ALLOWED:
                    faults.append(f"{rel}: outside the framework's order of folders")
                    continue
                allowed = FRAMEWORK_ALLOWED[folder] | {folder}
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line_no, (_, target) in lines_of(text):
                    used = framework_folder(target)
                    if target.startswith("."):
                        # A relative path is resolved and named as the framework names it.
                        resolved = os.path.relpath(
                            os.path.normpath(os.path.join(dirpath, target)),
                            os.path.join(root, "src"))
                        used = framework_folder(resolved.replace(os.sep, "/"))
                    if used is not None and used not in allowed:
                        faults.append(f'{rel}:{line_no}: includes "{target}", above {folder}')
    return faults


def check(root):
    return include_faults(root) + framework_faults(root) + link_faults(root) + \
        test_faults(root)


# The same rows for the tests: a file written into an empty tree, and whether it faults.
TEST_ROWS = [
    ("tests/reports/a_test.cpp", '#include "marktally/shell/window/window.h"\n', True),
    ("tests/reports/a_test.cpp", '#include "tests/shell/dialog_fixture.h"\n', True),
    ("tests/reports/a_test.cpp", '#include "tests/model/model_fixture.h"\n', False),
    ("tests/reports/a_test.cpp", '#include "../shell/dialog_fixture.h"\n', True),
    ("tests/reports/a_test.cpp", '#include "../model/model_fixture.h"\n', False),
    ("tests/vexolib/api/a_test.cpp", '#include "../../../marktally/common/str.h"\n', True),
    ("tests/vexolib/api/a_test.cpp", '#include "../sandbox.h"\n', False),
    ("tests/shell/a_test.cpp", '#include "tests/reports/smtp_server.h"\n', False),
    ("tests/model/a_test.cpp", '#include "tests/toolbox/toolbox_fixture.h"\n', True),
    ("tests/model/a_test.cpp", "#include <QWidget>\n", True),
    ("tests/toolbox/a_test.cpp", "#include <QWidget>\n", False),
    ("tests/vexolib/a_test.cpp", '#include "marktally/common/str.h"\n', True),
    ("tests/vexolib/a_test.cpp", '#include "tests/vexolib/sandbox.h"\n', False),
    ("tests/vexolib/a_test.cpp", '#include "tests/common/run_command.h"\n', False),
    ("tests/vexolib/upload/a_test.cpp", '#include "../../common/temp_folder.h"\n', False),
    ("tests/vexolib/a_test.cpp", '#include "../common/str_test.cpp"\n', True),
    ("tests/common/a.h", '#include "marktally/common/str.h"\n', True),
    ("tests/common/a_test.cpp", '#include "marktally/common/str.h"\n', False),
    ("tests/reports/CMakeLists.txt",
     "mt_add_test(reports_a SOURCES a.cpp LIBS mtreports mtshell LABELS x)\n", True),
    ("tests/reports/CMakeLists.txt", "target_link_libraries(reports_a PRIVATE mtshell)\n", True),
    ("tests/reports/CMakeLists.txt",
     "mt_add_test(reports_a SOURCES a.cpp LIBS mtreports LABELS x)\n", False),
    ("tests/vexolib/CMakeLists.txt", "target_link_libraries(vexolib_a PRIVATE mtcommon)\n", True),
]


# The framework's order, for the self-test: file, text, whether the check must fail.
FRAMEWORK_ROWS = [
    ("src/vexolib/platform/a.h", '#include "vexolib/transport/ConnectionDef.h"\n', True),
    ("src/vexolib/platform/a.cpp", '#include "../transport/CurlTransceiver.h"\n', True),
    ("src/vexolib/platform/a.cpp", '#include "vexolib/platform/platform.h"\n', False),
    ("src/vexolib/transport/a.cpp", '#include "vexolib/platform/platform_net.h"\n', False),
    ("src/vexolib/transport/a.cpp", '#include "vexolib/seams/transport_detail.h"\n', True),
    ("src/vexolib/session/a.cpp", '#include "vexolib/upload/Uploader.h"\n', True),
    ("src/vexolib/upload/a.cpp", '#include "vexolib/patch/PatchPlan.h"\n', True),
    ("src/vexolib/sync/a.cpp", '#include "vexolib/session/Session.h"\n', False),
    ("src/vexolib/api/a.cpp", '#include "vexolib/sync/DirSync.h"\n', False),
    ("src/vexolib/api/a.cpp", "#include <vexokit/vexokit.h>\n", False),
    ("src/vexolib/upload/a.cpp", "#include <vexokit/vexokit.h>\n", True),
    ("include/vexokit/a.h", '#include "vexolib/platform/platform.h"\n', True),
    ("src/vexolib/extra/a.cpp", '#include "vexolib/platform/platform.h"\n', True),
]


def self_test():
    """Each row: a file written into an empty tree, and whether the check must fail."""
    rows = [
        ("marktally/reports/a.cpp", '#include "marktally/shell/window/window.h"\n', True),
        ("marktally/reports/a.h", '#include "marktally/model/tables.h"\n', False),
        ("marktally/model/a.cpp", '#include "marktally/toolbox/quickdraw.h"\n', True),
        ("marktally/model/a.h", '#include "tables.h"\n', False),
        ("marktally/toolbox/a.cpp", '#include "marktally/model/tables.h"\n', True),
        ("marktally/toolbox/a.cpp", "#include <QWidget>\n", False),
        ("marktally/reports/a.cpp", "#include <QtGui/QPainter>\n", True),
        ("marktally/common/a.cpp", '  #  include "marktally/reports/x.h"\n', True),
        ("src/vexolib/a.cpp", '#include "marktally/common/str.h"\n', True),
        ("marktally/shell/a.cpp", '#include "marktally/reports/pagination.h"\n', False),
        ("marktally/reports/CMakeLists.txt",
         "target_link_libraries(mtreports PUBLIC mtshell mttoolbox)\n", True),
        ("marktally/shell/CMakeLists.txt",
         "target_link_libraries(mtshell PUBLIC mtreports mttoolbox mtmodel)\n", False),
    ]
    failures = 0
    for path, text, must_fail in rows + FRAMEWORK_ROWS + TEST_ROWS:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
            found = check(root)
        if bool(found) != must_fail:
            failures += 1
            print(f"self-test: {path} {text.strip()!r}: expected "
                  f"{'a fault' if must_fail else 'none'}, got {found}", file=sys.stderr)
    return failures == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test and not self_test():
        return 1
    faults = check(args.root)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
