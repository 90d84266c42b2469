"""The cases of a unittest module, one ``Class.test_name`` a line, exactly as unittest would run
them (a module's ``load_tests`` included): the build registers one CTest test for each.

    python3 -m harness.cases MODULE [CLASS ...]          # in the module's folder; only those classes
    python3 -m harness.cases --check FOLDER CTEST BUILD  # every case still has its CTest test

At configure time the build writes, for every suite it registers, a file into FOLDER: the
interpreter, the suite's folder, module and classes, then each case with the name of its test.
``--check`` lists every suite again and fails, naming them, on a case that has no test (added
since the build last looked) or a test that CTest does not hold.
"""

import importlib
import json
import subprocess
import sys
import unittest
from pathlib import Path
from typing import List, Sequence


def cases(module_name: str, classes: Sequence[str] = ()) -> List[str]:
    module = importlib.import_module(module_name)
    found = []

    def walk(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                walk(test)
            elif isinstance(test, unittest.loader._FailedTest):
                raise SystemExit(f"{module_name}: {test._exception}")
            elif not classes or type(test).__name__ in classes:
                found.append(f"{type(test).__name__}.{test._testMethodName}")

    walk(unittest.defaultTestLoader.loadTestsFromModule(module))
    return found


def check(folder: Path, ctest: str, build: str) -> int:
    shown = subprocess.run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"],
                           check=True, capture_output=True, text=True).stdout
    in_ctest = {test["name"] for test in json.loads(shown)["tests"]}
    faults = []
    for suite in sorted(folder.glob("*.cases")):
        python, where, module, classes, *rows = suite.read_text().splitlines()
        registered = dict(row.split("\t") for row in rows)
        now = subprocess.run([python, "-m", "harness.cases", module, *classes.split()], cwd=where,
                             check=True, capture_output=True, text=True).stdout.split()
        label = f"{where}/{module}.py"
        faults += [f"{label}: {case} has no CTest test (configure again)"
                   for case in now if case not in registered]
        faults += [f"{label}: {case} is registered but no longer in the file"
                   for case in registered if case not in now]
        faults += [f"{label}: {case}: CTest has no test {name}"
                   for case, name in registered.items() if name not in in_ctest]
        print(f"{label}: {len(now)} cases, {len(registered)} tests")
    if not any(folder.glob("*.cases")):
        faults.append(f"no suites registered in {folder}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--check"]:
        sys.exit(check(Path(sys.argv[2]), sys.argv[3], sys.argv[4]))
    print("\n".join(cases(sys.argv[1], sys.argv[2:])))
