#!/bin/bash
# The dictionaries' source check (tools/dictionary_builder/check_sources.cmake)
# against a package list of digests made here: a whole file passes, a cut or
# damaged one and a missing one stop the build with the file's name, a file no
# package lists passes.
set -u
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/info"
printf 'SET UTF-8\nSFX A Y 1\nSFX A 0 s .\n' > "$dir/x+y.aff"
(cd / && md5sum "${dir#/}/x+y.aff") > "$dir/info/hunspell-xx.md5sums"
check() {  # expected result, expected words of the message, files
  local expected=$1 words=$2
  shift 2
  local out
  out=$(cmake -DFILES="$(IFS='|'; echo "$*")" -DDPKG_INFO="$dir/info" -P "$script" 2>&1)
  local result=$?
  if { [ "$expected" = pass ] && [ $result -ne 0 ]; } || { [ "$expected" = fail ] && [ $result -eq 0 ]; } ||
     ! grep -q -- "$words" <<< "$(tr '\n' ' ' <<< "$out" | tr -s ' ')"; then
    echo "FAILED: $expected $*: $out"
    exit 1
  fi
}
printf 'unlisted\n' > "$dir/unlisted.txt"
check pass "" "$dir/x+y.aff" "$dir/unlisted.txt"
cp "$dir/x+y.aff" "$dir/whole"
head -c 20 "$dir/whole" > "$dir/x+y.aff"
check fail "is cut or damaged" "$dir/x+y.aff"
sed 's/SFX/SFY/' "$dir/whole" > "$dir/x+y.aff"
check fail "install hunspell-xx again" "$dir/x+y.aff"
check fail "is missing" "$dir/unlisted.txt" "$dir/none.dic"
echo "passed"
