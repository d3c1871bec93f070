#!/usr/bin/env bash
# Every program the build puts in bin/ for a person to run answers --help and -h with its usage
# on standard output and 0, still says a wrong command line is one (usage on standard error
# and 2), and the README gives the codes each one ends with.
set -euo pipefail

readme="$1"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$@"; do
    name="$(basename "$program")"
    for word in --help -h; do
        status=0
        "$program" "$word" >"$work/out" 2>"$work/err" </dev/null || status=$?
        [ "$status" -eq 0 ] || fail "$name $word: status $status: $(cat "$work/out" "$work/err")"
        [ ! -s "$work/err" ] || fail "$name $word: said on standard error $(cat "$work/err")"
        grep -q "$name" "$work/out" || fail "$name $word: printed $(cat "$work/out")"
        grep -qi "^use\|^usage" "$work/out" || fail "$name $word: printed no usage: $(cat "$work/out")"
    done
    status=0
    "$program" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" -eq 2 ] || fail "$name without arguments: status $status"
    [ ! -s "$work/out" ] || fail "$name without arguments: printed $(cat "$work/out")"
    [ "$(cat "$work/err")" = "$("$program" --help)" ] || fail "$name without arguments: said $(cat "$work/err")"
    # The sentence that begins with the tool's name and its codes, up to a full stop.
    NAME="$name" perl -ne 'print "$1\n" while /`\Q$ENV{NAME}\E` ends with (.*?)\.(\s|$)/g' "$readme" | grep -qE "(^| )2 for a" \
        || fail "the README gives no codes of $name"
done
echo "tools answer usage: ok"
