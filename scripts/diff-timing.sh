#!/usr/bin/env bash
# Times ktran diff and --explain against ktran pair on generated files of
# N records per side (default 100000): about 90% of B's records pair (half
# of them with a changed phone), the rest are new and miss their twin by
# one compared field, which gives --explain work to do.
#
#   scripts/diff-timing.sh [KTRAN] [N] [RUNS]
#
# Prints the median wall time of each command over RUNS runs (default 5),
# run in alternation so that a busy machine slows them alike, and the
# ratio to pair.
set -euo pipefail

ktran=${1:-build/default/tools/ktran/ktran}
n=${2:-100000}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/schema.json" <<'JSON'
{
  "application_type": 1,
  "exclusion": true,
  "fields": [
    { "id": "name", "type": "string", "code": 100 },
    { "id": "email", "type": "string", "code": 102 },
    { "id": "phone", "type": "string", "code": 101, "flags": ["no_compare"] },
    { "id": "modified", "type": "datetime", "code": 7 }
  ]
}
JSON

awk -v n="$n" 'BEGIN {
    print "_id,name,email,phone,modified" > "/dev/stdout"
    for (i = 1; i <= n; ++i)
        printf "a%d,Person %d,person%d@example.com,555 %07d,2026-12-01 09:00:00\n", i, i, i, i
}' >"$work/a.csv"
# B in another order than A; every tenth record has a changed e-mail.
awk -v n="$n" 'BEGIN {
    print "_id,name,email,phone,modified"
    for (k = 1; k <= n; ++k) {
        i = (k * 7919) % n + 1
        email = (k % 10 == 0) ? sprintf("other%d@example.com", i) : sprintf("PERSON%d@example.com", i)
        phone = (k % 2 == 0) ? sprintf("555 %07d", i) : sprintf("556 %07d", i)
        printf "b%d,person %d,%s,%s,2026-12-20 18:45:00\n", k, i, email, phone
    }
}' >"$work/b.csv"

names=("pair" "pair --explain" "diff" "diff --explain")
commands=("pair" "pair --explain" "diff --format tsv" "diff --format tsv --explain")
declare -A times
for ((r = 0; r < runs; ++r)); do
    for i in "${!commands[@]}"; do
        start=$(date +%s.%N)
        # shellcheck disable=SC2086
        "$ktran" ${commands[$i]} --schema "$work/schema.json" "$work/a.csv" "$work/b.csv" >/dev/null 2>&1
        end=$(date +%s.%N)
        times[$i]+="$(echo "$end - $start" | bc) "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
base=$(echo "${times[0]}" | median)
printf "%-16s %10s %8s   (%d records per side, median of %d runs)\n" command seconds ratio "$n" "$runs"
for i in "${!commands[@]}"; do
    t=$(echo "${times[$i]}" | median)
    printf "%-16s %10.3f %8.2f\n" "${names[$i]}" "$t" "$(echo "$t / $base" | bc -l)"
done
