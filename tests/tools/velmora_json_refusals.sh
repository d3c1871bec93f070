#!/usr/bin/env bash
# velmora-json refuses a file it could not write back as it read it, with one sentence and
# status 1, and writes nothing to standard output.
set -euo pipefail

tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

expect_refusal() {
    local name="$1" file="$2" sentence="$3" status=0
    "$tool" "$file" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "$name: status $status"
    [ ! -s "$work/out" ] || fail "$name: wrote $(cat "$work/out")"
    [ "$(cat "$work/err")" = "velmora-json: $file: $sentence" ] || fail "$name: said $(cat "$work/err")"
}

printf '["\xe9\t"]' >"$work/latin1.json"
expect_refusal "a byte that is not UTF-8" "$work/latin1.json" "The file is not UTF-8 text."

printf '["\\udc00"]' >"$work/lone.json"
expect_refusal "a lone surrogate escape" "$work/lone.json" \
    "The text holds half of a surrogate pair, which cannot be written as UTF-8."

printf '["abc' >"$work/open.json"
expect_refusal "a text never closed" "$work/open.json" \
    "The file is not valid JSON: the text that starts at line 1, column 2 is never closed."

printf '[1,\n 2 3]' >"$work/comma.json"
expect_refusal "a comma missing" "$work/comma.json" \
    "The file is not valid JSON: a comma or a closing bracket is missing at line 2, column 4."

printf '{"a": [1, "\xc3\xa9"]}' >"$work/good.json"
[ "$("$tool" "$work/good.json")" = "$(printf '{"a": [1, "\xc3\xa9"]}')" ] || fail "a good file is not written back"
echo "velmora-json refusals: ok"
