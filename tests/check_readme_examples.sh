#!/usr/bin/env bash
# Checks the README's examples against the programs of a build whose example is made
# (cmake --build BUILD --target example zov_tdt):
# - the block after <!-- example-listing ... --> is what `zov_pre -p` prints in
#   BUILD/example, as a terminal shows it (NUL bytes as nothing, tabs expanded);
# - in each block after <!-- example-session ... -->, the lines that begin with "$ "
#   are run one after another by bash in a copy of BUILD/example, with BUILD first on
#   the PATH, and what they print is the block's other lines.
# Usage: tests/check_readme_examples.sh README.md BUILD. Prints a diff and exits 1 on
# any difference.
set -euo pipefail
readme=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the fenced block that follows the marker's nth occurrence (from 1), its
# indentation taken off; nothing when there is none.
marked_block() {
    awk -v marker="<!-- $1" -v wanted="$2" '
        index($0, marker) { seen++; if (seen == wanted) { armed = 1 }; next }
        armed && /^ *```/ { if (inside) exit; inside = 1; indent = index($0, "`") - 1; next }
        inside { print substr($0, indent + 1) }
    ' "$readme"
}

status=0
marked_block example-listing 1 > "$work/listing.expected"
test -s "$work/listing.expected"
(cd "$build/example" && ../zov_pre -p) | tr -d '\0' | expand > "$work/listing.actual"
diff -u "$work/listing.expected" "$work/listing.actual" || status=1

for ((n = 1; ; n++)); do
    marked_block example-session "$n" > "$work/session"
    [ -s "$work/session" ] || break
    rm -rf "$work/run"
    cp -r "$build/example" "$work/run"
    grep -v '^\$ ' "$work/session" > "$work/session.expected" || true
    : > "$work/session.actual"
    while IFS= read -r command; do
        (cd "$work/run" && PATH="$build:$PATH" bash -c "$command") >> "$work/session.actual" ||
            true
    done < <(sed -n 's/^\$ //p' "$work/session")
    diff -u "$work/session.expected" "$work/session.actual" || status=1
done
test "$n" -gt 1
exit "$status"
