#!/bin/bash
# The tool's bash completion: each line of the table is a command line
# being typed (the last word the one completed) and words the completions
# must hold, or "-" for none.
#   bash_completion_test.sh COMPLETION-SCRIPT
set -u
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures" && touch "$work/scan.png" "$work/notes.txt"
cd "$work" || exit 1

failed=0
passed=0
check() {
    local line=$1 expected=$2
    read -r -a COMP_WORDS <<<"$line"
    # A line ending in a space completes a new, empty word.
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zuzuviz
    local got=" ${COMPREPLY[*]-} " word
    for word in $expected; do
        if [[ $word == - ]]; then
            [[ ${#COMPREPLY[@]} -eq 0 ]] || { echo "FAILED: '$line': expected nothing, got$got"; failed=$((failed + 1)); return; }
        elif [[ $got != *" $word "* ]]; then
            echo "FAILED: '$line': no '$word' in$got"
            failed=$((failed + 1))
            return
        fi
    done
    passed=$((passed + 1))
}

check "zuzuviz en" "enhance"
check "zuzuviz " "enhance levels stats demo --version"
check "zuzuviz --version st" "stats"
check "zuzuviz enhance --le" "--level"
check "zuzuviz enhance -" "--help --curve --output --out-dir"
check "zuzuviz enhance --compression d" "deflate"
check "zuzuviz enhance --compression " "none lzw deflate packbits"
check "zuzuviz enhance --out-dir " "pictures"
check "zuzuviz enhance --out-dir s" "-"
check "zuzuviz enhance --curve s" "scan.png"
check "zuzuviz enhance --level " "-"
check "zuzuviz enhance --level 5 sc" "scan.png"
check "zuzuviz flip --o" "--output"
check "zuzuviz nosuch --" "-"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
