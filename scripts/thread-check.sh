#!/usr/bin/env bash
# The lock tests under ThreadSanitizer: the plug-in query's tests that take
# the context's lock from a second thread while a filter runs, run a query
# from inside a filter, and throw while the lock is held; and the playback
# tests, whose queues are shared by the decoding thread and the user
# interface.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --tests
cmake --preset tsan >/dev/null
cmake --build --preset tsan
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
build/tsan/tests/plugin_query_tests
QT_QPA_PLATFORM=offscreen build/tsan/tests/playback_tests
