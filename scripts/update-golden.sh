#!/usr/bin/env bash
# Writes anew the stored texts of the reports and workbook documents (tests/reports/golden/)
# after an intended change, so that the change shows as their diff in the commit. Texts of
# reports no longer registered go away with it. Needs the tree configured in ./build.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEDOMIR_BUILD_DIR:-$root/build}"
golden="$root/tests/reports/golden"
binary="$build/tests/reports/test_golden_reports"

cd "$root"
flock /tmp/vedomir-build.lock cmake --build "$build" --target test_golden_reports -j2
rm -f "$golden"/*.txt
QT_QPA_PLATFORM=offscreen VEDOMIR_UPDATE_GOLDEN=1 "$binary" --gtest_filter='Registered/Golden.*'
# Then made once more and compared: a text that changes from run to run fails here, not in the
# next person's run.
QT_QPA_PLATFORM=offscreen "$binary"
git status --short -- "$golden"
