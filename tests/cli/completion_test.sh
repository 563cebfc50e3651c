#!/usr/bin/env bash
# Sources the completion script as bash-completion would and completes
# command lines as a user would press Tab after them.
# Usage: completion_test.sh SCRIPT
set -u
source "$1"

# The function that `complete` registered for animidx-cli.
registered=$(complete -p animidx-cli) || { echo "no completion registered for animidx-cli"; exit 1; }
function=$(sed -n 's/.*-F \([^ ]*\).*/\1/p' <<<"$registered")

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch anim.idx anim.bak other.idx
mkdir animations

failed=0
# expect WORDS... : the completions, sorted, blank-separated. The last word
# is the one completed; "" completes an empty word.
expect() {
    local words=() expected
    while [ "$1" != ":" ]; do words+=("$1"); shift; done
    shift
    expected="$*"
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="${words[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" animidx-cli "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    local actual
    actual=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
    if [ "$actual" != "$expected" ]; then
        echo "FAILED: '${words[*]}' completes to '$actual', not '$expected'"
        failed=1
    fi
}

expect animidx-cli c : clear copy
expect animidx-cli "" : clear copy diff extend free info records restore
expect animidx-cli d : diff
expect animidx-cli r : records restore
expect animidx-cli --v : --version
expect animidx-cli - : --help --version
expect animidx-cli free anim.idx --band "" : high human low
expect animidx-cli free --band l : low
expect animidx-cli free anim.idx --band = h : high human
expect animidx-cli free anim.idx --band = : high human low
expect animidx-cli free anim.idx --band=l : --band=low
expect animidx-cli free --b : --band
expect animidx-cli free --l : --list
expect animidx-cli copy -- : --backup --dry-run --help --pairs-from --quiet --suffix
expect animidx-cli restore --f : --from
expect animidx-cli restore anim.idx --from ot : other.idx
expect animidx-cli restore anim.idx --from=ot : --from=other.idx
expect animidx-cli extend --q : --quiet
expect animidx-cli clear --i : --ids-from
expect animidx-cli info - : --help --ids-from
expect animidx-cli records - : --help --ids-from
expect animidx-cli copy anim.idx --pairs-from ot : other.idx
expect animidx-cli copy anim.idx --pairs-from = ot : other.idx
expect animidx-cli copy --pairs-from=ot : --pairs-from=other.idx
expect animidx-cli clear -S "" : ""
expect animidx-cli clear -S .bak ani : anim.bak anim.idx animations
expect animidx-cli copy -b ani : anim.bak anim.idx animations
expect animidx-cli copy ani : anim.bak anim.idx animations
expect animidx-cli free --band low o : other.idx
expect animidx-cli copy --dry-run anim.idx C : ""
expect animidx-cli copy anim.idx -C : ""
expect animidx-cli copy -- anim.idx --d : ""
expect animidx-cli clear anim.idx C8 "" : ""
# --backup's CONTROL words come only after "=", whole or split by bash.
expect animidx-cli copy --backup= : --backup=existing --backup=never --backup=nil --backup=none --backup=numbered --backup=off --backup=simple --backup=t
expect animidx-cli copy --backup=n : --backup=never --backup=nil --backup=none --backup=numbered
expect animidx-cli clear --backup = "" : existing never nil none numbered off simple t
expect animidx-cli clear anim.idx --backup = s : simple
expect animidx-cli copy --backup ani : anim.bak anim.idx animations
expect animidx-cli copy --backup = t ani : anim.bak anim.idx animations
expect animidx-cli copy --backup = t anim.idx ot : ""
expect animidx-cli copy -b = ani : ""
# diff takes two files, then IDs.
expect animidx-cli diff ani : anim.bak anim.idx animations
expect animidx-cli diff anim.bak ani : anim.bak anim.idx animations
expect animidx-cli diff anim.bak anim.idx "" : ""
expect animidx-cli diff -- : --help --ids-from
expect animidx-cli diff anim.bak --ids-from ot : other.idx
expect animidx-cli diff anim.bak --ids-from ot ani : anim.bak anim.idx animations
# A word of "-" and hexadecimal digits is an ID, unless each is an option's letter.
expect animidx-cli clear anim.idx -cb "" : ""
expect animidx-cli clear -b ani : anim.bak anim.idx animations
expect animidx-cli clear -bb ani : anim.bak anim.idx animations
expect animidx-cli clear -c8 ani : ""
exit $failed
