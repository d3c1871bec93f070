# The sanitizers' run-time options for the test and fuzz runs, sourced by scripts/test and
# scripts/fuzz: every report of ours ends the run; JUCE's own, and those of the system
# libraries it loads, are suppressed by file in the lists beside this one.
sanitize_lists="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:suppressions=$sanitize_lists/asan.supp}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$sanitize_lists/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$sanitize_lists/ubsan.supp}"
unset sanitize_lists
